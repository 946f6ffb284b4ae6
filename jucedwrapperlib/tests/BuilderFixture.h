#pragma once
// The layout builder and the parameter controllers in process: a real edit controller over a
// private copy of the content description, a parameter manager that counts the listeners
// registered through it, layouts written on the fly, and JUCE's GUI for the components.
#include "jucedwrapperlib/src/JucedUIBuilder.h"

#include "jucetessolylib/src/TLookAndFeel.h"

#include "platform/vst3/host/ComponentHandler.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/tests/TestSupport.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace BuilderTest {

namespace fs = std::filesystem;
using Tessoly::JucedWrapperLib::DeclarativeUI::JucedUIBuilder;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Tessoly::WrapperLib::BaseController;
using Tessoly::WrapperLib::IMidiAssignmentManager;
using Tessoly::WrapperLib::IParamListener;
using Tessoly::WrapperLib::IParamManager;
using Tessoly::WrapperLib::ParamInterface;
using Tessoly::WrapperLib::ParamValue;

// Parameter ids of the content description.
constexpr uint32_t kSwell = 68;    // continuous, unit "%"
constexpr uint32_t kFxType = 69;   // 7 items, "Off" .. "Wah"
constexpr uint32_t kPercLong = 51; // 2 items

// The content description and the build's resources, copied once into a private bundle.
inline const std::string& ContentDescription()
{
    static const std::string path = [] {
        TestSupport::PrivateDataFolder();
        const fs::path binary =
            fs::path(TestSupport::MakeTempFolder("builder")) / "Zem V.vst3" / "Contents" / "x86_64-linux";
        fs::create_directories(binary);
        for (const char* f : {"Zem V.xml", "plugin.prefmidi.xml"})
            fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
        const fs::path resources = fs::path(ZEM_BUNDLE_DIR).parent_path() / "resources";
        if (fs::exists(resources))
            fs::copy(resources, binary.parent_path() / "resources", fs::copy_options::recursive);
        return (binary / "Zem V.xml").string();
    }();
    return path;
}

// The build's test images, by absolute path: in process the resource search starts from the
// test program, not from a module beside the resources.
inline std::string ImagesFolder()
{
    return (fs::path(ContentDescription()).parent_path().parent_path() / "resources" / "bitmap" / "test").string();
}

// A "constants" node with the macro IMAGES naming that folder.
inline std::string ImageConstants()
{
    return "<constants><string name=\"IMAGES\" value=\"" + ImagesFolder() + "\"/></constants>";
}

// Forwards to the edit controller and counts the listeners registered through it.
class CountingParamManager : public IParamManager {
public:
    explicit CountingParamManager(BaseController& controller) : mController(controller) {}
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return mController.GetMidiAssignmentManager(); }
    void BeginEdit(int32_t notifyType, uint32_t id) override { mController.BeginEdit(notifyType, id); }
    void EndEdit(int32_t notifyType, uint32_t id) override { mController.EndEdit(notifyType, id); }
    bool SetParamValue(int32_t notifyType, uint32_t id, const ParamValue& value) override
    {
        return mController.SetParamValue(notifyType, id, value);
    }
    void StartGroupEdit() override {}
    void FinishGroupEdit() override {}
    uint32_t AddParamListener(uint32_t id, IParamListener* listener, void* context) override
    {
        ++mRegistered;
        return mController.AddParamListener(id, listener, context);
    }
    void RemoveParamListener(uint32_t id, IParamListener* listener) override
    {
        ++mUnregistered;
        mController.RemoveParamListener(id, listener);
    }
    ParamInterface* GetParamInterface(uint32_t id) override { return mController.GetParamInterface(id); }

    int mRegistered = 0;
    int mUnregistered = 0;

private:
    BaseController& mController;
};

class BuilderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel(Tessoly::JuceTessolyLib::TLookAndFeel::GetInstance());
        mController = new BaseController(ContentDescription(), std::string());
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        mManager = std::make_unique<CountingParamManager>(*mController);
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<JucedUIBuilder>(nullptr, mRoot.get(), mManager.get(),
                                                    mController->GetMidiAssignmentManager());
        mBuilder->SetDebugFlags(2);
    }
    void TearDown() override
    {
        mBuilder.reset();
        mRoot.reset();
        mManager.reset();
        mController->setComponentHandler(nullptr);
        mController->terminate();
        mController->release();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        Tessoly::JuceTessolyLib::TLookAndFeel::ReleaseInstance();
    }

    // Builds `components` (the inside of the "components" node) and the other top-level nodes.
    bool Build(const std::string& components, const std::string& topLevel = std::string(),
               const std::string& after = std::string())
    {
        const std::string text = "<rootnode>" + topLevel + "<components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" +
                                 components + "</components>" + after + "</rootnode>";
        const std::string path = TestSupport::WriteFile(TestSupport::MakeTempFolder("layout"), "layout.xml", text);
        return mBuilder->BuildUI(path);
    }

    // Runs JUCE's message loop for a moment: posted notifications are delivered.
    static void Dispatch(int ms = 50) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

    juce::ScopedJuceInitialiser_GUI mJuce;
    Steinberg::Vst::HostApplication mHost;
    Tessoly::Vst3::Host::ComponentHandler mHandler;
    BaseController* mController = nullptr;
    std::unique_ptr<CountingParamManager> mManager;
    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<JucedUIBuilder> mBuilder;
};

} // namespace BuilderTest
