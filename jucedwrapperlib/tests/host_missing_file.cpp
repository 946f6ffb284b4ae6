// A bundle with one of its files missing or unreadable, in our X11 host: the host stays up, the
// plug-in either opens its editor with what it has or refuses to start, and its log or stderr
// names the file. Each case runs in a child process of its own: a module keeps its descriptions
// and images for as long as it is loaded.
#include "harness/EditorBundle.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace {

// How the child's host ended.
enum Outcome : int {
    kEditorOpen = 0,
    kRefusedToStart = 10,
    kNoEditor = 11,
    kHostFailed = 12,
};

const char* OutcomeName(int code)
{
    switch (code) {
    case kEditorOpen: return "editor open";
    case kRefusedToStart: return "refused to start";
    case kNoEditor: return "started without an editor";
    default: return "host failed";
    }
}

constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;
// Longer than the module's log thread's pause between writes.
constexpr int kLogSettleMs = 600;
constexpr int kChildTimeoutMs = 60000;

// The build's bundle copied into `root` (the libraries as links), so one file can go.
fs::path CopyOfTheBundle(const fs::path& root)
{
    const fs::path built = fs::path(ZEM_BUNDLE_DIR).parent_path().parent_path();
    const fs::path bundle = root / "Zem V.vst3";
    fs::create_directories(bundle / "Contents" / "x86_64-linux");
    for (const auto& entry : fs::directory_iterator(built / "Contents" / "x86_64-linux"))
        TestSupport::PlaceBundleFile(entry.path(), bundle / "Contents" / "x86_64-linux" / entry.path().filename());
    for (const char* folder : {"resources", "preset"})
        if (fs::exists(built / "Contents" / folder))
            fs::copy(built / "Contents" / folder, bundle / "Contents" / folder, fs::copy_options::recursive);
    return bundle;
}

// In the child: the host's part, ended by _exit with its outcome.
[[noreturn]] void RunHost(const fs::path& bundle)
{
    int outcome = kHostFailed;
    {
        std::string error;
        Tessoly::Vst3::Host::ModuleLoader* loader =
            TestHost::LoadModuleForGood((bundle / "Contents" / "x86_64-linux" / "Zem V.so").string(), error);
        IPluginFactory* factory = loader != nullptr ? loader->CreateFactory() : nullptr;
        if (factory != nullptr) {
            EditorTest::EditorInstance editor(factory, kLayoutWidth, kLayoutHeight);
            if (!editor.Plugin().Ok()) {
                outcome = kRefusedToStart;
            } else {
                const tresult opened = editor.OpenEditor();
                if (editor.View() == nullptr)
                    outcome = kNoEditor;
                else if (opened == kResultOk)
                    outcome = kEditorOpen;
                editor.Frame().Pump(500);
            }
        }
        if (factory != nullptr)
            factory->release();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogSettleMs));
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(outcome);
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Case {
    const char* what;
    const char* file; // below the bundle's "Contents"
    bool unreadable;  // left in place without read permission (a folder of its name for root)
    int outcome;
    const char* told; // a line of the child's output that names the file
};

TEST(MissingBundleFile, TheHostStaysUpAndTheFileIsNamed)
{
    const Case cases[] = {
        {"an image", "resources/bitmap/zemv/background.png", false, kEditorOpen,
         "image was not found : bitmap/zemv/background.png"},
        {"an unreadable image", "resources/bitmap/zemv/panel_manual.png", true, kEditorOpen,
         "image was not found : bitmap/zemv/panel_manual.png"},
        // An editor without its layout: the bare root, and the reason told.
        {"the layout description", "x86_64-linux/Zem V_gui.xml", false, kEditorOpen,
         "the layout description \"Zem V_gui.xml\" was not found"},
        {"the content description", "x86_64-linux/Zem V.xml", false, kRefusedToStart,
         "the content description \"Zem V.xml\" was not found"},
        {"an unreadable content description", "x86_64-linux/Zem V.xml", true, kRefusedToStart,
         "the content description \"Zem V.xml\" was not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path root = TestSupport::MakeTempFolder("missing");
        const fs::path bundle = CopyOfTheBundle(root);
        const fs::path file = bundle / "Contents" / c.file;
        ASSERT_TRUE(fs::exists(file)) << file;
        if (c.unreadable && ::geteuid() != 0) {
            ASSERT_FALSE(fs::is_symlink(file)) << "the build's own file";
            ASSERT_EQ(::chmod(file.c_str(), 0), 0);
        } else if (c.unreadable) {
            // Root reads every file: a folder in its place cannot be read as one either.
            ASSERT_TRUE(fs::remove(file));
            ASSERT_TRUE(fs::create_directory(file));
        } else {
            ASSERT_TRUE(fs::remove(file));
        }
        const fs::path data = root / "data";
        fs::create_directories(data);
        const fs::path output = root / "output.txt";

        std::cout.flush();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("TESSOLY_DATA_DIR", (data.string() + "/").c_str(), 1);
            std::FILE* out = std::fopen(output.c_str(), "w");
            if (out == nullptr)
                ::_exit(kHostFailed);
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
            RunHost(bundle);
        }
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                ADD_FAILURE() << "the host hung";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::string text = ReadAll(output);
        ASSERT_TRUE(WIFEXITED(status)) << "the host ended by signal " << WTERMSIG(status) << "\n"
                                       << text.substr(0, 4000);
        EXPECT_STREQ(OutcomeName(WEXITSTATUS(status)), OutcomeName(c.outcome));
        EXPECT_NE(text.find(c.told), std::string::npos) << "nothing says \"" << c.told << "\"";
        if (c.unreadable && ::geteuid() != 0)
            ::chmod(file.c_str(), 0644);
    }
}

} // namespace
