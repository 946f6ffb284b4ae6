// The installed program as a user starts it: its own process, its command line, JACK's dummy
// backend as the sound card, and its window read back from the X server.
#include "jack_support.h"

#include "x_screenshot.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace StandaloneTest;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program running in a child process with the given arguments. Its standard output goes to
// program<n>.out in the data folder, its standard error to program<n>.err.
class Program {
public:
    struct Options {
        // Environment variables unset in the child only (DISPLAY: a run without a screen).
        std::vector<std::string> unset;
    };
    explicit Program(std::vector<std::string> args) : Program(std::move(args), Options{}) {}
    Program(std::vector<std::string> args, const Options& options)
    {
        const std::string data = getenv("TESSOLY_DATA_DIR");
        static int runs = 0;
        const std::string run = std::to_string(++runs);
        mOut = data + "program" + run + ".out";
        mErr = data + "program" + run + ".err";
        mPid = ::fork();
        if (mPid == 0) {
            const int out = ::open(mOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(mErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            for (const std::string& name : options.unset)
                ::unsetenv(name.c_str());
            std::vector<char*> argv;
            static std::string exe = ZEM_STANDALONE_EXE;
            argv.push_back(exe.data());
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Program()
    {
        if (mPid > 0 && !mDone) {
            ::kill(mPid, SIGKILL);
            ::waitpid(mPid, nullptr, 0);
        }
    }
    // The exit status, or -1 when it did not end within the time.
    int Wait(int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mDone = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(20000);
        }
        return -1;
    }
    void Signal(int sig) { ::kill(mPid, sig); }
    pid_t Pid() const { return mPid; }
    std::string Output() const { return ReadAll(mOut); }
    std::string Errors() const { return ReadAll(mErr); }

private:
    pid_t mPid = -1;
    bool mDone = false;
    std::string mOut, mErr;
};

// The lines of a text that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The program's main window once it is on the screen, or 0.
Window WaitForWindow(Display* display, const char* name, pid_t pid, int timeoutMs = 10000)
{
    Window window = 0;
    for (int waited = 0; waited < timeoutMs && window == 0; waited += 10) {
        ::usleep(10000);
        window = FindWindowNamed(display, DefaultRootWindow(display), name, static_cast<unsigned long>(pid));
    }
    return window;
}

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BundleBuilt())
            GTEST_SKIP() << "the plug-in bundle is not built";
        if (!HaveJackd())
            GTEST_SKIP() << "jackd is not installed";
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        UsePrivateDataFolder();
        IgnoreXErrors();
        mJack = std::make_unique<DummyJackServer>();
        ASSERT_TRUE(mJack->WaitUntilRunning());
        WriteDevicePreferences("JACK", "system", kJackRate, kJackPeriod);
    }
    std::string StateFile(const char* name) const { return StateFolder() + name; }

    std::unique_ptr<DummyJackServer> mJack;
};

} // namespace

TEST_F(ProgramRun, DeadlineRunShowsTheEditorPlaysAndRewritesItsStateIdentically)
{
    const auto started = std::chrono::steady_clock::now();
    // Long enough for a loaded machine to show the window before the deadline.
    constexpr int kDeadline = 4;
    Program program({"--dead-line", std::to_string(kDeadline), "--plugin-path", ZEM_BUNDLE_PATH});

    // While it runs: its JACK ports are live and its window is on the screen.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window window = 0;
    for (int i = 0; i < 1000 && window == 0; ++i) {
        ::usleep(10000);
        window =
            FindWindowNamed(display, DefaultRootWindow(display), "Zem V", static_cast<unsigned long>(program.Pid()));
    }
    ASSERT_NE(window, 0u) << "the main window appears";
    ::usleep(300000);
    JackRecorder recorder;
    EXPECT_TRUE(recorder.Connect("JUCEJack:out_1")) << "the program plays into JACK";
    // Other tests may open windows on the same screen: bring ours to the top for the capture.
    juce::Image shot;
    for (int attempt = 0; attempt < 30 && !HasContent(shot); ++attempt) {
        if (attempt > 0)
            window = FindWindowNamed(display, DefaultRootWindow(display), "Zem V",
                                     static_cast<unsigned long>(program.Pid()));
        XRaiseWindow(display, window);
        XSync(display, False);
        ::usleep(100000);
        shot = CaptureWindow(display, window);
    }
    XCloseDisplay(display);
    ASSERT_TRUE(shot.isValid());
    EXPECT_TRUE(WritePng(shot, std::string(ZEM_TEST_OUTPUT_DIR) + "/main_window.png"));
    EXPECT_TRUE(HasContent(shot));

    EXPECT_EQ(program.Wait(10000), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_GT(seconds, kDeadline - 0.1);
    EXPECT_LT(seconds, kDeadline + 8.0);
    const std::string p = ReadAll(StateFile("lastpresetp.pref")), c = ReadAll(StateFile("lastpresetc.pref"));
    ASSERT_FALSE(p.empty());
    ASSERT_FALSE(c.empty());

    // A second run without changes writes the same bytes back.
    Program again({"--dead-line", "1", "--plugin-path", ZEM_BUNDLE_PATH});
    EXPECT_EQ(again.Wait(10000), 0);
    EXPECT_EQ(ReadAll(StateFile("lastpresetp.pref")), p);
    EXPECT_EQ(ReadAll(StateFile("lastpresetc.pref")), c);
}

TEST_F(ProgramRun, ValgrindTestAndSignalsRunTheFullShutdown)
{
    {
        Program program({"--valgrind-test", "--plugin-path", ZEM_BUNDLE_PATH});
        EXPECT_EQ(program.Wait(10000), 0);
        EXPECT_TRUE(std::filesystem::exists(StateFile("lastpresetc.pref"))) << "the states were saved";
    }
    std::filesystem::remove(StateFile("lastpresetc.pref"));
    // SIGHUP: a closed terminal or a logout.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Program program({"--plugin-path", ZEM_BUNDLE_PATH});
        ::usleep(1500000);
        program.Signal(sig);
        EXPECT_EQ(program.Wait(10000), 0) << "signal " << sig;
        EXPECT_TRUE(std::filesystem::exists(StateFile("lastpresetc.pref"))) << "signal " << sig;
        EXPECT_TRUE(std::filesystem::exists(StateFile("lastpresetp.pref"))) << "signal " << sig;
        std::filesystem::remove(StateFile("lastpresetc.pref"));
    }
}

TEST_F(ProgramRun, AMissingModuleEndsTheProgramWithAFailure)
{
    // With a screen: the reason on stderr and in a message box; the program ends once it is read.
    const std::string missing = MakeTempFolder("none") + "/Zem V.vst3";
    Program program({"--plugin-path", missing});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window box = WaitForWindow(display, "Zem V cannot start", program.Pid());
    EXPECT_NE(box, 0u) << "a message box says why";
    EXPECT_EQ(program.Wait(300), -1) << "the program waits for the box to be read";
    // Return on the box's button; again if another test's window took the focus meanwhile.
    int status = -1;
    for (int attempt = 0; attempt < 10 && box != 0 && status < 0; ++attempt) {
        XRaiseWindow(display, box);
        XSetInputFocus(display, box, RevertToParent, CurrentTime);
        XSync(display, False);
        ::usleep(200000);
        const KeyCode enter = XKeysymToKeycode(display, XK_Return);
        XTestFakeKeyEvent(display, enter, True, 0);
        XTestFakeKeyEvent(display, enter, False, 0);
        XSync(display, False);
        status = program.Wait(1000);
    }
    XCloseDisplay(display);
    if (status < 0)
        status = program.Wait(5000);
    EXPECT_EQ(status, 1);
    const auto lines = LinesStartingWith(program.Errors(), "Zem V: ");
    ASSERT_EQ(lines.size(), 1u) << program.Errors();
    EXPECT_NE(lines[0].find(missing), std::string::npos) << lines[0];
}

TEST_F(ProgramRun, ACommandLineItCannotUseIsOneLineOnStderrAndAFailure)
{
    // Without a screen, so no box waits. Nothing is written into the data folder either way.
    const std::string folder = MakeTempFolder("modules");
    const std::string image = ReadAll(std::string(ZEM_BUNDLE_PATH) + "/Contents/x86_64-linux/ZemProcessor.so");
    ASSERT_GT(image.size(), 100000u);
    const std::string cut = folder + "/Cut.vst3/Contents/x86_64-linux/Cut.so";
    std::filesystem::create_directories(std::filesystem::path(cut).parent_path());
    // The headers whole, the segments they name cut off.
    std::ofstream(cut, std::ios::binary) << image.substr(0, 8192);
    const std::string text = folder + "/text.so";
    std::ofstream(text) << "not a library, just text long enough to pass for a header at a glance\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--dead-line", "abc"}, 2, "--dead-line needs a whole number of seconds, not \"abc\""},
        {{"--dead-line", "1e1"}, 2, "not \"1e1\""},
        {{"--dead-line", "-3", "--plugin-path", ZEM_BUNDLE_PATH}, 2, "not \"-3\""},
        {{"--dead-line"}, 2, "--dead-line needs a whole number"},
        {{"--dead-line", "2", "--plugin-path", folder + "/none.vst3"}, 1, folder + "/none.vst3"},
        {{"--dead-line", "2", "--plugin-path", folder + "/Cut.vst3"}, 1, "is cut short"},
        {{"--dead-line", "2", "--plugin-path", text}, 1, "is not an ELF file"},
        {{"--dead-line", "2", "--plugin-path"}, 1, "--plugin-path was given no path"},
    };
    std::filesystem::remove_all(StateFolder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        Program program(c.args, {{"DISPLAY"}});
        EXPECT_EQ(program.Wait(10000), c.status);
        const auto lines = LinesStartingWith(program.Errors(), "Zem V: ");
        ASSERT_EQ(lines.size(), 1u) << program.Errors();
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_EQ(program.Output().find("ERROR : "), std::string::npos) << program.Output();
        for (const char* name : {"lastpresetp.pref", "lastpresetc.pref", "standalone.pref"})
            EXPECT_FALSE(std::filesystem::exists(StateFolder() + name)) << name;
    }
}

namespace {

// A press and release of the first button at a point of a window, through XTest.
void ClickAt(Display* display, Window window, int x, int y)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    ::usleep(100000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    ::usleep(50000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

bool HasOurHeader(const std::string& bytes) { return bytes.size() > 32 && bytes.compare(0, 8, "ZemVHost") == 0; }

// Where, in the main window, the first percussion switch is: a click toggles it.
constexpr int kSwitchX = 74;
constexpr int kSwitchY = 537;

} // namespace

TEST_F(ProgramRun, AnEditSurvivesKillNineAfterAFewSeconds)
{
    Program program({"--plugin-path", ZEM_BUNDLE_PATH});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = WaitForWindow(display, "Zem V", program.Pid());
    ASSERT_NE(window, 0u);
    // Nothing changed: nothing is written, however long it runs.
    ::usleep(4500000);
    EXPECT_FALSE(std::filesystem::exists(StateFile("lastpresetp.pref"))) << "saved with no edit";
    XRaiseWindow(display, window);
    ClickAt(display, window, kSwitchX, kSwitchY);
    XCloseDisplay(display);
    // The save follows a few seconds after the edit, with the program still running.
    for (int i = 0; i < 80 && !std::filesystem::exists(StateFile("lastpresetc.pref")); ++i)
        ::usleep(100000);
    ::usleep(500000);
    program.Signal(SIGKILL);
    EXPECT_EQ(program.Wait(5000), 128 + SIGKILL);
    const std::string p = ReadAll(StateFile("lastpresetp.pref")), c = ReadAll(StateFile("lastpresetc.pref"));
    EXPECT_TRUE(HasOurHeader(p)) << p.size();
    EXPECT_TRUE(HasOurHeader(c)) << c.size();
    EXPECT_FALSE(std::filesystem::exists(StateFile("lastpresetp.pref.new"))) << "no half-written file is left";

    // The next start takes the edit: what it writes back is the same state.
    Program again({"--dead-line", "1", "--plugin-path", ZEM_BUNDLE_PATH});
    EXPECT_EQ(again.Wait(10000), 0);
    EXPECT_EQ(ReadAll(StateFile("lastpresetp.pref")), p);
}

TEST_F(ProgramRun, ASecondCopySaysSoAndWritesNothing)
{
    Program first({"--dead-line", "9", "--plugin-path", ZEM_BUNDLE_PATH});
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(WaitForWindow(display, "Zem V", first.Pid()), 0u);
    // The preferences the set-up wrote; the first copy has no reason to write them.
    const std::string prefs = StateFile("standalone.pref");
    struct stat before {};
    ASSERT_EQ(::stat(prefs.c_str(), &before), 0);
    Program second({"--dead-line", "2", "--plugin-path", ZEM_BUNDLE_PATH});
    const Window secondWindow = WaitForWindow(display, "Zem V", second.Pid());
    EXPECT_NE(secondWindow, 0u) << "the second copy runs";
    XCloseDisplay(display);
    EXPECT_EQ(second.Wait(15000), 0);
    EXPECT_NE(second.Errors().find("another copy of the program is running"), std::string::npos) << second.Errors();
    for (const char* name : {"lastpresetp.pref", "lastpresetc.pref"})
        EXPECT_FALSE(std::filesystem::exists(StateFile(name))) << name << ": written by a copy that must not save";
    struct stat after {};
    ASSERT_EQ(::stat(prefs.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The first copy saves at its end as always.
    EXPECT_EQ(first.Wait(15000), 0);
    EXPECT_TRUE(HasOurHeader(ReadAll(StateFile("lastpresetp.pref"))));
    EXPECT_TRUE(first.Errors().find("another copy") == std::string::npos);
}
