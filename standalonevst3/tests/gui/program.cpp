// The installed program as a user starts it: its own process, its command line, JACK's dummy
// backend as the sound card, and its window read back from the X server.
#include "jack_support.h"

#include "x_screenshot.h"

#include <chrono>
#include <fstream>
#include <sys/wait.h>

using namespace StandaloneTest;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program running in a child process with the given arguments.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        mPid = ::fork();
        if (mPid == 0) {
            const std::string log = std::string(getenv("TESSOLY_DATA_DIR")) + "program.out";
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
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

private:
    pid_t mPid = -1;
    bool mDone = false;
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(std::string(ZEM_BUNDLE_PATH) + "/Contents/x86_64-linux/Zem V.so"))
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
        window = FindWindowNamed(display, DefaultRootWindow(display), "Zem V", static_cast<unsigned long>(program.Pid()));
    }
    ASSERT_NE(window, 0u) << "the main window appears";
    ::usleep(300000);
    JackRecorder recorder;
    EXPECT_TRUE(recorder.Connect("JUCEJack:out_1")) << "the program plays into JACK";
    // Other tests may open windows on the same screen: bring ours to the top for the capture.
    juce::Image shot;
    for (int attempt = 0; attempt < 30 && !HasContent(shot); ++attempt) {
        if (attempt > 0)
            window = FindWindowNamed(display, DefaultRootWindow(display), "Zem V", static_cast<unsigned long>(program.Pid()));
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
    for (int sig : {SIGTERM, SIGINT}) {
        Program program({"--plugin-path", ZEM_BUNDLE_PATH});
        ::usleep(1500000);
        program.Signal(sig);
        EXPECT_EQ(program.Wait(10000), 0) << "signal " << sig;
        EXPECT_TRUE(std::filesystem::exists(StateFile("lastpresetc.pref"))) << "signal " << sig;
        std::filesystem::remove(StateFile("lastpresetc.pref"));
    }
}

TEST_F(ProgramRun, AMissingModuleEndsTheProgramWithAFailure)
{
    Program program({"--plugin-path", MakeTempFolder("none") + "/Zem V.vst3"});
    EXPECT_EQ(program.Wait(10000), 1);
}
