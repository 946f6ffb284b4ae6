#pragma once
// The instrument's editor view in process for the MIDI-learn tests: a private bundle made of
// links to the build tree's files (nothing copied, removed when the program ends), a real edit
// controller whose createView makes the editor view from the real layout "Zem V_gui.xml", the
// view's root shown in a test window and driven by real peer events, and a host's MIDI input
// (control changes through the controller's MIDI mapping, as a host delivers them).
#include "jucedwrapperlib/src/JucedBaseView.h"
#include "jucedwrapperlib/src/JucedUIBuilder.h"
#include "jucedwrapperlib/src/JucedViewComponent.h"
#include "jucedwrapperlib/src/ParamMidiAssignDialog.h"

#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"

#include "basictools/Resources.h"
#include "platform/vst3/host/ComponentHandler.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace MidiLearnTest {

namespace fs = std::filesystem;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::JucedWrapperLib::ParamMidiAssignDialog;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Tessoly::JuceTessolyLib::Testing::InputDriver;
using Tessoly::JuceTessolyLib::Testing::TestWindow;
using Tessoly::WrapperLib::BaseController;
using Tessoly::WrapperLib::MidiAssignmentConfig;
namespace Ids = Tessoly::WrapperLib::InternalParamIds;

// Links to the built bundle's files; the controller's own "tmp" folder lands in it.
class PrivateBundle {
public:
    PrivateBundle()
    {
        std::string pattern = "/tmp/zem_midi_learn_XXXXXX";
        const char* made = mkdtemp(pattern.data());
        mRoot = made != nullptr ? fs::path(made) : fs::path("/tmp/zem_midi_learn");
        const fs::path data = mRoot / "data";
        fs::create_directories(data);
        setenv("TESSOLY_DATA_DIR", (data.string() + "/").c_str(), 1);
        std::ofstream(data / "log.conf") << "gui error\nmidi error\nview error\ndescription error\nOutputFile "
                                         << (data / "editor.log").string() << "\n";
        mContents = mRoot / "Zem V.vst3" / "Contents";
        const fs::path binary = mContents / "x86_64-linux";
        fs::create_directories(binary);
        for (const char* f : {"Zem V.xml", "Zem V_gui.xml", "plugin.prefmidi.xml"})
            fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
        fs::create_directory_symlink(fs::path(ZEM_BUNDLE_DIR).parent_path() / "resources", mContents / "resources");
        Tessoly::Resources::GetInstance()->InitSearchFolders((binary / "Zem V.so").string(), data.string() + "/");
        mContent = (binary / "Zem V.xml").string();
        mLayout = (binary / "Zem V_gui.xml").string();
    }
    ~PrivateBundle()
    {
        std::error_code ec;
        fs::remove_all(mRoot, ec);
    }

    // A scratch folder of the test's own inside the bundle's root.
    fs::path Scratch(const std::string& name) const
    {
        const fs::path folder = mRoot / "scratch" / name;
        fs::create_directories(folder);
        return folder;
    }
    // The controller's saved user configurations: removed so every test starts from the factory file.
    void ForgetUserFiles() const
    {
        std::error_code ec;
        fs::remove_all(mContents / "tmp", ec);
    }

    const std::string& Content() const { return mContent; }
    const std::string& Layout() const { return mLayout; }

private:
    fs::path mRoot;
    fs::path mContents;
    std::string mContent;
    std::string mLayout;
};

inline const PrivateBundle& Bundle()
{
    static const PrivateBundle bundle;
    return bundle;
}

inline Tessoly::WrapperLib::IBaseView* CreateView(BaseController& controller, const Steinberg::ViewRect& rect,
                                                  const std::string&)
{
    return JucedBaseView::Create(&controller, rect, Bundle().Layout());
}

inline uint32_t ParamId(const std::string& name)
{
    uint32_t id = 0xFFFFFFFFu;
    Tessoly::WrapperLib::ParameterDescriptors::GetInstance()->FindParamId(name, id);
    return id;
}

inline void Pump(int ms = 60) { Tessoly::JuceTessolyLib::Testing::PumpMessages(ms); }

// The text of the MIDI CC label a widget's parameter controller put on it ("" when none).
inline std::string MidiLabelOf(const juce::Component& widget)
{
    for (juce::Component* child : widget.getChildren())
        if (child->getName() == "MidiCCLabel")
            if (auto* label = dynamic_cast<SmartComponent*>(child))
                return label->GetText();
    return std::string();
}

class EditorFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Bundle();
        BaseController::SetViewFactory(&CreateView);
        // One view lives for the whole program, so the GUI runtime never ends between tests.
        static Tessoly::WrapperLib::IBaseView* keepAlive =
            JucedBaseView::Create(nullptr, Steinberg::ViewRect(0, 0, 1, 1), "no_layout.xml");
        (void)keepAlive;
    }

    void SetUp() override
    {
        Bundle().ForgetUserFiles();
        mController = new BaseController(Bundle().Content(), Bundle().Layout());
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        Steinberg::IPlugView* view = mController->createView(Steinberg::Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        mView = static_cast<JucedBaseView*>(static_cast<Tessoly::WrapperLib::IBaseView*>(view));
        ASSERT_TRUE(mView->BuildSucceeded());
        mWindow = std::make_unique<TestWindow>(*mView->GetRootComponent());
        mDriver = std::make_unique<InputDriver>(*mWindow);
        // What attaching to a host window does.
        mController->NotifyAllVstParams();
        mController->NotifyAllInternalParams();
        Pump();
    }

    void TearDown() override
    {
        mDriver.reset();
        mWindow.reset();
        if (mView != nullptr)
            mView->release();
        if (mController != nullptr) {
            mController->setComponentHandler(nullptr);
            mController->terminate();
            mController->release();
        }
    }

    SmartComponent& Widget(const std::string& title)
    {
        SmartComponent* widget = mView->GetBuilder()->GetComponent(title);
        if (widget == nullptr)
            throw std::runtime_error("no widget " + title);
        return *widget;
    }
    ParamMidiAssignDialog& Dialog() { return *mView->GetViewComponent()->GetMidiAssignDialog(); }
    void Click(const juce::Component& component)
    {
        mDriver->Click(mDriver->CentreOf(component));
        mDriver->Pause();
        Pump();
    }
    // Where `component` lies in the editor's root.
    juce::Rectangle<int> InRoot(const juce::Component& component)
    {
        return mView->GetRootComponent()->getLocalArea(component.getParentComponent(), component.getBounds());
    }

    // The host's MIDI input: a control change becomes the change of the parameter the
    // controller maps it to, delivered on the host's UI thread.
    bool SendControlChange(int channel, int controller, int value)
    {
        Steinberg::Vst::ParamID id = Steinberg::Vst::kNoParamId;
        if (mController->getMidiControllerAssignment(0, static_cast<Steinberg::int16>(channel),
                                                     static_cast<Steinberg::Vst::CtrlNumber>(controller),
                                                     id) != Steinberg::kResultOk)
            return false;
        const bool ok = mController->setParamNormalized(id, value / 127.0) == Steinberg::kResultOk;
        Pump();
        return ok;
    }

    void LearnOn()
    {
        Click(Widget("Toolbar_MidiConfig_AssignOn"));
        ASSERT_TRUE(mController->IsMidiAssignOn());
    }

    Steinberg::Vst::HostApplication mHost;
    Tessoly::Vst3::Host::ComponentHandler mHandler;
    BaseController* mController = nullptr;
    JucedBaseView* mView = nullptr;
    std::unique_ptr<TestWindow> mWindow;
    std::unique_ptr<InputDriver> mDriver;
};

} // namespace MidiLearnTest
