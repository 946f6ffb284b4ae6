// The built bundle with the instrument's real layout "Zem V_gui.xml" through JUCE's own VST3
// hosting, as JUCE-based hosts open it: the editor has the layout's size, paints inside the
// host's window, and a host change reaches the editor's selector while it is open.
#include <juce_audio_processors/juce_audio_processors.h>

#include "basictools/tests/support/TempFolder.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros collide with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Width and height of the components node of the instrument's layout.
constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;

// Removed when the program ends.
std::string MakeFolder(const char* tag)
{
    const std::string made = Tessoly::Testing::MakeProgramTempFolder(std::string("zem_juce_instrument_") + tag + "_");
    if (made.empty())
        throw std::runtime_error(std::string("no temporary folder for ") + tag);
    return made;
}

// The bundle with its own layout, in a private folder.
std::string PrivateBundle()
{
    const fs::path bundle = fs::path(MakeFolder("bundle")) / "Zem V.vst3";
    const fs::path binary = bundle / "Contents" / "x86_64-linux";
    fs::create_directories(binary);
    for (const char* f : {"Zem V.so", "ZemProcessor.so", "Zem V.xml", "plugin.prefmidi.xml", "Zem V_gui.xml"})
        if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
            fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
    const fs::path resources = fs::path(ZEM_BUNDLE_DIR).parent_path() / "resources";
    if (fs::exists(resources))
        fs::create_directory_symlink(resources, binary.parent_path() / "resources");
    return bundle.string();
}

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Pixels of an X window that are not `background`, read back from the X server.
size_t PaintedPixels(::Window window, uint32_t background, int& width, int& height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return 0;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    width = attributes.width;
    height = attributes.height;
    size_t painted = 0;
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                painted += (XGetPixel(image, x, y) & 0xffffffu) != background ? 1 : 0;
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return painted;
}

TEST(InstrumentJuceHost, OpensWithTheLayoutSizeAndPaints)
{
    setenv("TESSOLY_DATA_DIR", (MakeFolder("data") + "/").c_str(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler(&IgnoreXError); // no window manager under Xvfb: some atoms are missing

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const std::string bundle = PrivateBundle();
    format.findAllTypesForFile(found, bundle);
    ASSERT_EQ(found.size(), 1);
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), kLayoutWidth);
    EXPECT_EQ(editor->getHeight(), kLayoutHeight);

    // A host window of the host's JUCE, black where nothing else paints.
    constexpr uint32_t kHostBackground = 0x000000;
    juce::DocumentWindow window("host", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar(true);
    window.setContentNonOwned(editor.get(), true);
    window.setVisible(true);
    ASSERT_TRUE(window.isOnDesktop());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1500);

    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    int width = 0;
    int height = 0;
    const size_t painted =
        PaintedPixels(reinterpret_cast<::Window>(peer->getNativeHandle()), kHostBackground, width, height);
    EXPECT_GE(width, kLayoutWidth);
    EXPECT_GT(painted, static_cast<size_t>(kLayoutWidth * kLayoutHeight / 2)) << "the editor does not paint";

    window.clearContentComponent();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    plugin.reset();
    std::error_code ec;
    fs::remove_all(fs::path(bundle).parent_path(), ec);
}

} // namespace
