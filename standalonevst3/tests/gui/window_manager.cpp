// The program under a real window manager (openbox) on an X server of the test's own: edits with
// the pointer, then the window closed with Alt+F4 through the manager, again and again, while it
// plays into a JACK dummy server (when jackd is installed). Each run must end with status 0 and a
// state pair on disk. A few cycles in every run; hundreds by hand (ZEM_CLOSE_CYCLES=300, in a
// sanitizer build), which print one line per cycle.
#include "jack_support.h"

#include "x_screenshot.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <poll.h>
#include <sys/wait.h>

using namespace StandaloneTest;

namespace {

bool Have(const char* program)
{
    return ::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& display, const std::string& log)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (!display.empty())
            ::setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// -1 when it did not end in time.
int WaitFor(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        ::usleep(20000);
    }
    return -1;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    if (WaitFor(pid, 3000) < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Xvfb on a display number of its own, and openbox on it.
class ManagedScreen {
public:
    explicit ManagedScreen(const std::string& log)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        mServer = ::fork();
        if (mServer == 0) {
            ::close(fds[0]);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The server writes its display number and a line end once it listens.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd wait{fds[0], POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            char c = 0;
            const ssize_t n = ::read(fds[0], &c, 1);
            if (n == 0)
                break;
            if (n == 1)
                number += c;
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos)
            return;
        mName = ":" + number.substr(0, number.find('\n'));
        mManager = Spawn({"openbox", "--sm-disable"}, mName, log);
        // The manager is up once it owns the screen's selection.
        for (int i = 0; i < 200; ++i) {
            if (Display* d = XOpenDisplay(mName.c_str())) {
                const Atom selection = XInternAtom(d, "WM_S0", False);
                const bool owned = XGetSelectionOwner(d, selection) != 0;
                XCloseDisplay(d);
                if (owned)
                    return;
            }
            ::usleep(50000);
        }
        mName.clear();
    }
    ~ManagedScreen()
    {
        Stop(mManager);
        Stop(mServer);
    }
    const std::string& Name() const { return mName; }

private:
    pid_t mServer = -1;
    pid_t mManager = -1;
    std::string mName;
};

void Drag(Display* display, Window window, int x, int y, int toY)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    ::usleep(80000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int step = 1; step <= 10; ++step) {
        XTestFakeMotionEvent(display, -1, rootX, rootY + (toY - y) * step / 10, CurrentTime);
        XSync(display, False);
        ::usleep(20000);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void AltF4(Display* display)
{
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L), f4 = XKeysymToKeycode(display, XK_F4);
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XTestFakeKeyEvent(display, f4, True, CurrentTime);
    XTestFakeKeyEvent(display, f4, False, CurrentTime);
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    XSync(display, False);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two drawbars of the upper manual, in the main window.
struct DrawbarDrag {
    int x, y, toY;
};
constexpr DrawbarDrag kDrags[] = {{66, 240, 360}, {110, 240, 330}};

} // namespace

TEST(WindowManager, EditThenAltF4EndsCleanlyAndSavesEveryTime)
{
    if (!BundleBuilt())
        GTEST_SKIP() << "the plug-in bundle is not built";
    if (!Have("openbox") || !Have("Xvfb"))
        GTEST_SKIP() << "openbox or Xvfb is not installed (scripts/setup.sh)";
    UsePrivateDataFolder();
    IgnoreXErrors();
    const std::string log = std::string(getenv("TESSOLY_DATA_DIR")) + "screen.log";
    ManagedScreen screen(log);
    ASSERT_FALSE(screen.Name().empty()) << ReadAll(log);
    WriteDevicePreferences("JACK", "system", kJackRate, kJackPeriod);
    // The audio thread runs through the edits and the quit, as it does for a user.
    std::unique_ptr<DummyJackServer> jack;
    if (HaveJackd()) {
        jack = std::make_unique<DummyJackServer>();
        ASSERT_TRUE(jack->WaitUntilRunning());
    }
    const char* env = getenv("ZEM_CLOSE_CYCLES");
    const int cycles = env != nullptr ? std::max(1, std::atoi(env)) : 3;
    const std::string p = StateFolder() + "lastpresetp.pref";
    int failures = 0;
    for (int i = 0; i < cycles && failures < 3; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        const std::string out = std::string(getenv("TESSOLY_DATA_DIR")) + "program.out";
        std::filesystem::remove(out);
        const pid_t program = Spawn({ZEM_STANDALONE_EXE, "--plugin-path", ZEM_BUNDLE_PATH}, screen.Name(), out);
        Display* display = XOpenDisplay(screen.Name().c_str());
        ASSERT_NE(display, nullptr);
        Window window = 0;
        for (int t = 0; t < 1500 && window == 0; ++t) {
            ::usleep(10000);
            window = FindWindowNamed(display, DefaultRootWindow(display), "Zem V", static_cast<unsigned long>(program));
        }
        if (window == 0) {
            XCloseDisplay(display);
            const int ended = WaitFor(program, 0);
            Stop(program);
            ADD_FAILURE() << "no window (status " << ended << "): " << ReadAll(out);
            ++failures;
            continue;
        }
        std::unique_ptr<JackRecorder> listener;
        if (jack != nullptr) {
            listener = std::make_unique<JackRecorder>();
            EXPECT_TRUE(listener->Connect("JUCEJack:out_1")) << "the program plays into JACK";
        }
        ::usleep(500000);
        const std::string before = ReadAll(p);
        for (const DrawbarDrag& d : kDrags)
            Drag(display, window, d.x, d.y + (i % 2) * 20, d.toY - (i % 3) * 15);
        ::usleep(100000);
        // The manager closes the window that has the focus; on a loaded machine the first press
        // may come before it gave ours the focus.
        int status = -1;
        for (int press = 0; press < 5 && status < 0; ++press) {
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
            XSync(display, False);
            ::usleep(100000);
            AltF4(display);
            status = WaitFor(program, 4000);
        }
        XCloseDisplay(display);
        if (status < 0)
            Stop(program);
        EXPECT_EQ(status, 0) << ReadAll(out);
        failures += status != 0 ? 1 : 0;
        if (env != nullptr) {
            std::printf("cycle %d: status %d\n", i, status);
            std::fflush(stdout);
        }
        const std::string after = ReadAll(p);
        EXPECT_TRUE(after.size() > 32 && after.compare(0, 8, "ZemVHost") == 0);
        if (i == 0) {
            EXPECT_NE(after, before) << "the drags changed the saved sound";
        }
    }
}
