#pragma once
// The instrument's real editor in process, without a host: a private copy of the built bundle
// (content description, layout description "Zem V_gui.xml", drawn images and fonts), the resource
// search pointed at it, a real edit controller and the plug-in UI builder over a root component.
// Shared by the instrument layout tests, the snapshot program and the editor benchmark; it
// needs no test framework. ZEM_BUNDLE_DIR is the build tree's bundle folder of the module.
#include "jucedwrapperlib/src/JucedUIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/TLookAndFeel.h"
#include "jucetessolylib/src/widgets/TabbedGroup.h"

#include "basictools/Resources.h"
#include "platform/vst3/host/ComponentHandler.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace InstrumentLayout {

namespace fs = std::filesystem;

// Files of the built bundle the editor reads.
constexpr const char* kContentFile = "Zem V.xml";
constexpr const char* kLayoutFile = "Zem V_gui.xml";
constexpr const char* kMidiFile = "plugin.prefmidi.xml";

// The folders this program made, removed when it ends (a forked child leaves them to its parent).
class MadeFolders {
public:
    ~MadeFolders()
    {
        if (getpid() != mOwner)
            return;
        std::error_code ignored;
        for (const std::string& folder : mFolders)
            fs::remove_all(folder, ignored);
    }
    void Add(const std::string& folder) { mFolders.push_back(folder); }

private:
    pid_t mOwner = getpid();
    std::vector<std::string> mFolders;
};

inline std::string MakeFolder(const std::string& tag)
{
    static MadeFolders folders;
    std::string pattern = (fs::temp_directory_path() / ("zem_instrument_" + tag + "_XXXXXX")).string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        return fs::temp_directory_path().string();
    folders.Add(made);
    return made;
}

// The private data folder, with a "log.conf" that sends the editor's errors to "editor.log".
inline const std::string& DataFolder()
{
    static const std::string folder = [] {
        const std::string f = MakeFolder("data");
        setenv("TESSOLY_DATA_DIR", (f + "/").c_str(), 1);
        std::ofstream(f + "/log.conf") << "gui warning\ndescription warning\nview error\nOutputFile " << f
                                       << "/editor.log\n";
        return f;
    }();
    return folder;
}

// The private bundle's module folder, made once per process; the resource search starts there.
inline const std::string& BundleBinary()
{
    static const std::string binary = [] {
        DataFolder();
        const fs::path folder = fs::path(MakeFolder("bundle")) / "Zem V.vst3" / "Contents" / "x86_64-linux";
        fs::create_directories(folder);
        for (const char* f : {kContentFile, kLayoutFile, kMidiFile})
            if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
                fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, folder / f);
        for (const char* shipped : {"resources", "preset"}) {
            const fs::path from = fs::path(ZEM_BUNDLE_DIR).parent_path() / shipped;
            if (fs::exists(from))
                fs::copy(from, folder.parent_path() / shipped, fs::copy_options::recursive);
        }
        Tessoly::Resources::GetInstance()->InitSearchFolders((folder / "Zem V.so").string(), DataFolder() + "/");
        return folder.string();
    }();
    return binary;
}

inline std::string LayoutPath() { return (fs::path(BundleBinary()) / kLayoutFile).string(); }

// A real edit controller, the plug-in UI builder and the built tree. Needs JUCE's GUI running.
// With `withPresets` the preset toolbar works on the controller's preset manager; without, it
// has none (as a layout without presets).
class Editor {
public:
    using SmartComponent = Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
    using Builder = Tessoly::JucedWrapperLib::DeclarativeUI::JucedUIBuilder;

    explicit Editor(bool withPresets = false)
    {
        BundleBinary();
        juce::LookAndFeel::setDefaultLookAndFeel(Tessoly::JuceTessolyLib::TLookAndFeel::GetInstance());
        mController =
            new Tessoly::WrapperLib::BaseController((fs::path(BundleBinary()) / kContentFile).string(), std::string());
        mInitialised = mController->initialize(&mHost) == Steinberg::kResultOk;
        mController->setComponentHandler(&mHandler);
        mRoot = std::make_unique<SmartComponent>("Root");
        Tessoly::JuceTessolyLib::IPresetManager* presets = withPresets ? mController->GetPresetManager() : nullptr;
        mBuilder =
            std::make_unique<Builder>(presets, mRoot.get(), mController, mController->GetMidiAssignmentManager());
        // The editor view's flags: strict parameter names.
        mBuilder->SetDebugFlags(2);
    }
    ~Editor()
    {
        mBuilder.reset();
        mRoot.reset();
        mController->setComponentHandler(nullptr);
        mController->terminate();
        mController->release();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        Tessoly::JuceTessolyLib::TLookAndFeel::ReleaseInstance();
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    bool Initialised() const { return mInitialised; }
    bool Build(const std::string& layout = LayoutPath()) { return mBuilder->BuildUI(layout); }

    SmartComponent& Root() { return *mRoot; }
    Builder& GetBuilder() { return *mBuilder; }
    Tessoly::WrapperLib::BaseController& Controller() { return *mController; }
    Tessoly::Vst3::Host::ComponentHandler& Handler() { return mHandler; }

    SmartComponent* Find(const std::string& name) { return mBuilder->GetComponent(name); }
    // The tab group of that title (the builder keeps its action objects untyped).
    Tessoly::JuceTessolyLib::TabbedGroup* Group(const std::string& title)
    {
        return static_cast<Tessoly::JuceTessolyLib::TabbedGroup*>(mBuilder->GetComponentListener(title));
    }
    // A host's change of a host-visible parameter, then the posted refreshes delivered.
    void SetFromHost(uint32_t id, double normalized)
    {
        mController->setParamNormalized(id, normalized);
        Dispatch();
    }
    static void Dispatch(int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    // The tree painted into an image, as the screen would show it.
    juce::Image Snapshot() { return mRoot->createComponentSnapshot(mRoot->getLocalBounds(), true, 1.0f); }

private:
    Steinberg::Vst::HostApplication mHost;
    Tessoly::Vst3::Host::ComponentHandler mHandler;
    Tessoly::WrapperLib::BaseController* mController = nullptr;
    bool mInitialised = false;
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<Builder> mBuilder;
};

// The main pages and the pages of the two parameter-bound groups, in the order of their items.
struct PageGroup {
    const char* group;
    std::vector<const char*> pages;
};

inline const std::vector<PageGroup>& Pages()
{
    static const std::vector<PageGroup> pages = {
        {"MainPages", {"OrganPage", "EffectsPage", "SetupPage"}},
        {"EffectPages",
         {"FxPageOff", "FxPageFlanger", "FxPagePhaser", "FxPageChorus", "FxPageDelay", "FxPageOverdrive", "FxPageWah"}},
        {"SpeakerPages", {"SpeakerPageOff", "SpeakerPageRotary", "SpeakerPageAmp"}},
    };
    return pages;
}

} // namespace InstrumentLayout
