// An installed bundle from the installed files only, in our X11 host: its editor with every piece
// of its art and the same picture as the build tree's; and its VST2 entry, as a VST2 host loads it.
#include "tools/installcheck/InstalledCheck.h"

#include "jucedwrapperlib/tests/harness/EditorBundle.h"
#include "platform/tests/vst2_test_host.h"
#include "platform/vst2/Vst2Abi.h"

#include <dlfcn.h>

using namespace Steinberg;

namespace {

// Width and height of the components node of the instrument's layout.
constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;

// The Linux VST3 layout keeps the shared library under Contents/x86_64-linux. Both tests open this
// same file, one through the VST3 module loader and the other with plain dlopen.
std::string InstalledModule() { return InstalledCheck::Bundle() + "/Contents/x86_64-linux/Zem V.so"; }

// A skip raised in SetUp keeps the test body from running, so the bodies can build paths from
// Bundle() without checking it for empty again.
class InstalledModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (InstalledCheck::Bundle().empty())
            GTEST_SKIP() << "ZEM_CHECK_BUNDLE names no bundle";
    }
};

TEST_F(InstalledModuleTest, OurHostShowsTheWholeEditor)
{
    std::string error;
    static Tessoly::Vst3::Host::ModuleLoader* loader = TestHost::LoadModuleForGood(InstalledModule(), error);
    ASSERT_NE(loader, nullptr) << error;
    IPluginFactory* factory = loader->CreateFactory();
    ASSERT_NE(factory, nullptr);
    {
        // The inner scope destroys the editor, and with it whatever it took from the factory,
        // before the factory itself is released below.
        EditorTest::EditorInstance editor(factory, kLayoutWidth, kLayoutHeight);
        ASSERT_TRUE(editor.Ok());
        ASSERT_EQ(editor.OpenEditor(), kResultOk);
        editor.Frame().Pump(1000);
        EditorSnapshot::Picture picture;
        // Capture writes the size into the picture as it returns the pixels, so validity is
        // asserted before the size and the art are looked at.
        picture.rgb = editor.Window().Capture(picture.width, picture.height);
        ASSERT_TRUE(picture.Valid());
        EXPECT_EQ(picture.width, kLayoutWidth);
        EXPECT_EQ(picture.height, kLayoutHeight);
        EXPECT_EQ(EditorSnapshot::MissingArt(picture), "");
        InstalledCheck::ExpectTheReferencePicture(picture);
    }
    factory->release();
}

TEST_F(InstalledModuleTest, TheVst2EntryMakesAnInstrument)
{
    // RTLD_NOW resolves the module's functions at load, so a missing dependency fails here with
    // dlerror's text and not later in the middle of a call.
    void* handle = dlopen(InstalledModule().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto main = reinterpret_cast<Tessoly::Vst2::Vst2PluginMainProc>(dlsym(handle, "VSTPluginMain"));
    ASSERT_NE(main, nullptr) << "no VSTPluginMain";
    Tessoly::Vst2::Testing::RecordingHost host;
    Tessoly::Vst2::AEffect* effect = main(&Tessoly::Vst2::Testing::RecordingHost::Callback);
    ASSERT_NE(effect, nullptr) << "the module could not make its instrument (its content description?)";
    EXPECT_EQ(effect->magic, Tessoly::Vst2::kEffectMagic);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_GT(effect->numParams, 0);
    // The effect is opened before it is asked anything. effClose comes last because a VST2 effect
    // is gone after it and the pointer must not be used again.
    effect->dispatcher(effect, Tessoly::Vst2::effOpen, 0, 0, nullptr, 0.f);
    // Zeroed, so an effect that writes no name gives a plain mismatch with an empty string instead
    // of a read of uninitialised bytes.
    char name[256] = {};
    effect->dispatcher(effect, Tessoly::Vst2::effGetEffectName, 0, 0, name, 0.f);
    EXPECT_STREQ(name, "Zem V");
    effect->dispatcher(effect, Tessoly::Vst2::effClose, 0, 0, nullptr, 0.f);
}

} // namespace
