// The installed standalone program as a user starts it, from the installed files only: it runs to
// its deadline with its editor drawn (every piece of the art found somewhere in its window) and
// exits with status 0. ZEM_CHECK_STANDALONE names the program; ZEM_CHECK_BUNDLE, when set, is
// given as its plug-in path.
#include "tools/installcheck/InstalledCheck.h"

#include "standalonevst3/tests/gui/x_screenshot.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kDeadlineSeconds = 2;
constexpr int kWindowWaitMs = 15000;
constexpr int kExitWaitMs = 20000;

// The picture of `image` (0xRRGGBB).
EditorSnapshot::Picture PictureOf(const juce::Image& image)
{
    EditorSnapshot::Picture picture;
    if (!image.isValid())
        return picture;
    picture.width = image.getWidth();
    picture.height = image.getHeight();
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.rgb.push_back(image.getPixelAt(x, y).getARGB() & 0xffffffu);
    return picture;
}

// True when the whole art shows with the editor's origin somewhere in the picture.
bool ShowsTheArt(const EditorSnapshot::Picture& picture)
{
    for (int oy = 0; oy < picture.height; ++oy)
        for (int ox = 0; ox < picture.width; ++ox)
            if (EditorSnapshot::ArtShowsAt(picture, ox, oy))
                return true;
    return false;
}

// The exit status, or -1 when the program did not end within the time.
int WaitForExit(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(InstalledCopy, TheStandaloneRunsToItsDeadlineWithItsEditorDrawn)
{
    const std::string exe = InstalledCheck::Setting("ZEM_CHECK_STANDALONE");
    if (exe.empty())
        GTEST_SKIP() << "ZEM_CHECK_STANDALONE names no program";
    std::vector<std::string> args = {exe, "--dead-line", std::to_string(kDeadlineSeconds)};
    if (!InstalledCheck::Bundle().empty()) {
        args.push_back("--plugin-path");
        args.push_back(InstalledCheck::Bundle());
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }

    StandaloneTest::IgnoreXErrors();
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    bool drawn = false;
    EditorSnapshot::Picture last;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowWaitMs);
    while (!drawn && std::chrono::steady_clock::now() < end && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Window window = StandaloneTest::FindWindowNamed(display, DefaultRootWindow(display), "Zem V",
                                                              static_cast<unsigned long>(pid));
        if (window == 0)
            continue;
        XRaiseWindow(display, window);
        XSync(display, False);
        last = PictureOf(StandaloneTest::CaptureWindow(display, window));
        drawn = ShowsTheArt(last);
    }
    XCloseDisplay(display);
    if (!drawn && last.Valid()) {
        const std::string out = InstalledCheck::Setting("ZEM_CHECK_SNAPSHOT");
        if (!out.empty())
            EditorSnapshot::WritePpm(out, last);
    }
    EXPECT_TRUE(drawn) << (last.Valid() ? "its window does not show the editor's art"
                                        : "no window of the program appeared");
    EXPECT_EQ(WaitForExit(pid, kExitWaitMs), 0);
}

} // namespace
