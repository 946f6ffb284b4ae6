#include "EditorBundle.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Steinberg;

namespace EditorTest {

const std::string& DataFolder()
{
    return TestSupport::PrivateDataFolder();
}

const std::string& ModulePath(const std::string& layout)
{
    static const std::string path = [&] {
        DataFolder();
        const fs::path root = TestSupport::MakeTempFolder("editor_bundle");
        const fs::path binary = root / "Zem V.vst3" / "Contents" / "x86_64-linux";
        fs::create_directories(binary);
        for (const char* f : {"Zem V.so", "ZemProcessor.so", "Zem V.xml", "plugin.prefmidi.xml"})
            if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
                fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
        fs::copy_file(fs::path(ZEM_TEST_FIXTURES) / layout, binary / "Zem V_gui.xml");
        // Images the layout names lie below the resources folder (the module's folder).
        const fs::path images = fs::path(ZEM_BUNDLE_DIR) / "bitmap";
        if (fs::exists(images))
            fs::copy(images, binary / "bitmap", fs::copy_options::recursive);
        return (binary / "Zem V.so").string();
    }();
    return path;
}

IPluginFactory* CreateFactory(std::string& error)
{
    // Loaded once and kept: the module's process-wide state lives as long as in a host.
    static Tessoly::Vst3::Host::ModuleLoader* loader = [&] {
        auto* l = new Tessoly::Vst3::Host::ModuleLoader();
        if (!l->Load(ModulePath(), error)) {
            delete l;
            return static_cast<Tessoly::Vst3::Host::ModuleLoader*>(nullptr);
        }
        return l;
    }();
    return loader != nullptr ? loader->CreateFactory() : nullptr;
}

EditorInstance::EditorInstance(IPluginFactory* factory, int width, int height)
    : mInstance(factory != nullptr ? std::make_unique<TestHost::Instance>(factory, &mHost) : nullptr),
      mWindow(width, height)
{
}

EditorInstance::~EditorInstance()
{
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
    mView->setFrame(&mFrame);
    const tresult result = mView->attached(mWindow.Handle(), kPlatformTypeX11EmbedWindowID);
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

} // namespace EditorTest
