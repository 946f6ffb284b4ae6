// The built bundle's editor opened through JUCE's own VST3 hosting, as JUCE-based hosts open it,
// with a given layout: a private bundle of links, and the check that the editor has the layout's
// size and paints inside a host window of the host's JUCE.
#pragma once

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
#include <string>

namespace JuceHostedEditor {

namespace fs = std::filesystem;

// Removed when the program ends.
inline std::string MakeFolder(const std::string& tag)
{
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_juce_editor_" + tag + "_");
    if (made.empty())
        throw std::runtime_error("no temporary folder for " + tag);
    return made;
}

// The bundle with `layout` as its layout description, in a private folder. The libraries and
// the images are links: the module alone is some 100 MB.
inline std::string PrivateBundle(const fs::path& layout)
{
    const fs::path bundle = fs::path(MakeFolder("bundle")) / "Zem V.vst3";
    const fs::path binary = bundle / "Contents" / "x86_64-linux";
    fs::create_directories(binary);
    for (const char* f : {"Zem V.so", "ZemProcessor.so"})
        if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
            fs::create_symlink(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
    for (const char* f : {"Zem V.xml", "plugin.prefmidi.xml"})
        if (fs::exists(fs::path(ZEM_BUNDLE_DIR) / f))
            fs::copy_file(fs::path(ZEM_BUNDLE_DIR) / f, binary / f);
    fs::copy_file(layout, binary / "Zem V_gui.xml");
    const fs::path resources = fs::path(ZEM_BUNDLE_DIR).parent_path() / "resources";
    if (fs::exists(resources))
        fs::create_directory_symlink(resources, binary.parent_path() / "resources");
    return bundle.string();
}

inline int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Pixels of an X window that are not `background`, read back from the X server.
inline size_t PaintedPixels(::Window window, uint32_t background, int& width, int& height)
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

// Opens the bundle's editor with `layout` and checks it is `layoutWidth` x `layoutHeight` and
// paints at least half of that inside a black host window.
inline void ExpectEditorOpensWithTheLayoutSizeAndPaints(const fs::path& layout, int layoutWidth, int layoutHeight)
{
    setenv("TESSOLY_DATA_DIR", (MakeFolder("data") + "/").c_str(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler(&IgnoreXError); // no window manager under Xvfb: some atoms are missing

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, PrivateBundle(layout));
    ASSERT_EQ(found.size(), 1);
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), layoutWidth);
    EXPECT_EQ(editor->getHeight(), layoutHeight);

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
    EXPECT_GE(width, layoutWidth);
    EXPECT_GT(painted, static_cast<size_t>(layoutWidth * layoutHeight / 2)) << "the editor does not paint";

    window.clearContentComponent();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    plugin.reset();
}

} // namespace JuceHostedEditor
