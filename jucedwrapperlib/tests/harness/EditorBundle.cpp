/*
 * Prepares a private copy of the built bundle and runs plug-in editors from it. Function-local
 * statics tie the steps together: the first ModulePath call has the data folder write its
 * log.conf, then builds the bundle copy, and CreateFactory loads the module from there. That first
 * call fixes the folders and the layout for the rest of the process. EditorInstance pairs a
 * plug-in instance with a window and a frame, while the log and /proc helpers let tests compare
 * the process before and after an action.
 */
#include "EditorBundle.h"

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace EditorTest {

namespace {

// Longer than the log thread's pause between writes.
constexpr int kLogSettleMs = 500;

int CountEntries(const char* folder)
{
    int n = 0;
    if (DIR* d = opendir(folder)) {
        // Skipping names with a leading dot drops "." and "..". For /proc/self/fd the count
        // includes the descriptor opendir itself holds, the same extra one on every call, so
        // differences between two counts stay exact.
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

} // namespace

const std::string& DataFolder()
{
    static const std::string folder = [] {
        const std::string f = TestSupport::PrivateDataFolder();
        TestSupport::WriteFile(f, "log.conf",
                               "gui notice\nview error\ndescription error\nOutputFile " + f + "/editor.log\n");
        return f;
    }();
    return folder;
}

const std::string& LogFile()
{
    static const std::string path = DataFolder() + "/editor.log";
    return path;
}

size_t LogSize()
{
    // Without the wait, lines logged just before the call could be written after the size is taken
    // and be counted as part of the next action.
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogSettleMs));
    std::error_code ec;
    const auto size = fs::file_size(LogFile(), ec);
    // A log that does not exist yet counts as 0, so a later ReadLog from that offset returns all
    // of it.
    return ec ? 0 : static_cast<size_t>(size);
}

std::string ReadLog(size_t offset)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogSettleMs));
    std::ifstream in(LogFile(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    return offset < all.size() ? all.substr(offset) : std::string();
}

size_t Count(const std::string& log, const std::string& text)
{
    size_t n = 0;
    // The search resumes behind each match, so overlaps are not counted: "aa" occurs twice in
    // "aaaa". The text must not be empty, or the search would not advance.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
        ++n;
    return n;
}

int ThreadCount() { return CountEntries("/proc/self/task"); }

int OpenDescriptorCount() { return CountEntries("/proc/self/fd"); }

const std::string& ModulePath(const std::string& layout)
{
    static const std::string path = [&] {
        // Called for its effect: log.conf is on disk before a caller can load the module from the
        // returned path.
        DataFolder();
        const fs::path root = TestSupport::MakeTempFolder("editor_bundle");
        const fs::path binary = root / "Zem V.vst3" / "Contents" / "x86_64-linux";
        fs::create_directories(binary);
        for (const char* f : {"Zem V.so", "ZemProcessor.so", "Zem V.xml", "plugin.prefmidi.xml"})
            if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
                TestSupport::PlaceBundleFile(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
        // With operator/ an absolute right side replaces the left one, so a full path to a layout
        // works here as well as a bare fixture name.
        fs::copy_file(fs::path(ZEM_TEST_FIXTURES) / layout, binary / "Zem V_gui.xml");
        // The images and fonts the build draws lie in the bundle's resources folder.
        const fs::path resources = fs::path(ZEM_BUNDLE_DIR).parent_path() / "resources";
        if (fs::exists(resources))
            fs::copy(resources, binary.parent_path() / "resources", fs::copy_options::recursive);
        return (binary / "Zem V.so").string();
    }();
    return path;
}

IPluginFactory* CreateFactory(std::string& error)
{
    // Loaded once and kept: the module's process-wide state lives as long as in a host.
    static Tessoly::Vst3::Host::ModuleLoader* loader = TestHost::LoadModuleForGood(ModulePath(), error);
    // The load is tried once per process; a null loader is kept too, and later calls return null
    // without another try.
    return loader != nullptr ? loader->CreateFactory() : nullptr;
}

EditorInstance::EditorInstance(IPluginFactory* factory, int width, int height)
    : mInstance(factory != nullptr ? std::make_unique<TestHost::Instance>(factory, &mHost) : nullptr),
      mWindow(width, height)
{}

EditorInstance::~EditorInstance()
{
    // The view has to go while its controller, window and frame still exist. The instance is then
    // reset by hand because members are destroyed in reverse order, which would end the frame and
    // window before it.
    CloseEditor();
    mInstance.reset();
}

tresult EditorInstance::OpenEditor()
{
    if (!Ok())
        return kResultFalse;
    mView = mInstance->mController->createView(Vst::ViewType::kEditor);
    if (mView == nullptr)
        return kResultFalse;
    // The frame comes before attached() so that the view can ask it for the run loop while
    // attaching.
    mView->setFrame(&mFrame);
    const tresult result = mView->attached(mWindow.Handle(), kPlatformTypeX11EmbedWindowID);
    // After a failed attach the view is kept, and CloseEditor releases it without calling
    // removed().
    mAttached = result == kResultOk;
    return result;
}

void EditorInstance::CloseEditor()
{
    if (mView == nullptr)
        return;
    if (mAttached)
        mView->removed();
    mAttached = false;
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
}

std::string InstrumentLayout() { return (fs::path(ZEM_BUNDLE_DIR) / "Zem V_gui.xml").string(); }

void InstrumentEditorTest::SetUp()
{
    FactoryTest::SetUp();
    // A fatal assertion in the base set-up only leaves that function, so the failure must be
    // checked before mFactory is used.
    if (HasFatalFailure())
        return;
    mEditor = std::make_unique<EditorInstance>(mFactory, kLayoutWidth, kLayoutHeight);
    ASSERT_TRUE(mEditor->Ok());
    ASSERT_EQ(mEditor->OpenEditor(), kResultOk);
    mEditor->Frame().Pump(500);
}

void InstrumentEditorTest::TearDown()
{
    mEditor.reset();
    FactoryTest::TearDown();
}

Vst::ParamID InstrumentEditorTest::IdOf(const std::string& title) const
{
    for (int32 i = 0; i < Controller()->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        Controller()->getParameterInfo(i, info);
        std::string name;
        // Titles are UTF-16 in a fixed array of 128; each unit is cut to one char, so only ASCII
        // titles compare reliably.
        for (int k = 0; k < 128 && info.title[k] != 0; ++k)
            name.push_back(static_cast<char>(info.title[k]));
        if (name == title)
            return info.id;
    }
    ADD_FAILURE() << "no parameter " << title;
    return Vst::kNoParamId;
}

void InstrumentEditorTest::Click(Point at, int settleMs)
{
    HostWindow& window = mEditor->Window();
    window.MovePointer(at.x, at.y);
    // The plug-in sees input only while the frame is pumped, so each step gets its own run of the
    // loop; the button acts wherever the pointer was left.
    mEditor->Frame().Pump(50);
    window.PressButton(true);
    mEditor->Frame().Pump(50);
    window.PressButton(false);
    mEditor->Frame().Pump(settleMs);
}

} // namespace EditorTest
