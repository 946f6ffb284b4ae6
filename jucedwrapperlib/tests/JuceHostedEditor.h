// The built bundle's editor opened through JUCE's own VST3 hosting, as JUCE-based hosts open it,
// with a given layout: a private bundle of links, the check that the editor has the layout's
// size and paints inside a host window of the host's JUCE, and the picture of that window.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "EditorSnapshot.h"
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

inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// An X window's pixels, read back from the X server.
inline EditorSnapshot::Picture CaptureWindow(::Window window)
{
    EditorSnapshot::Picture picture;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return picture;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
        picture.width = attributes.width;
        picture.height = attributes.height;
        picture.rgb.reserve(static_cast<size_t>(picture.width) * picture.height);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                picture.rgb.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xffffffu));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return picture;
}

// Pixels of `picture` that are not `background`.
inline size_t PaintedPixels(const EditorSnapshot::Picture& picture, uint32_t background)
{
    size_t painted = 0;
    for (const uint32_t p : picture.rgb)
        painted += p != background ? 1 : 0;
    return painted;
}

// The host window's background, where the editor paints nothing.
constexpr uint32_t kHostBackground = 0x000000;

// Opens the editor of the bundle at `bundle` through JUCE's hosting inside a black host window
// and reads the window back: `picture`, and the editor's own size in `width` x `height`. The
// data folder is the caller's (TESSOLY_DATA_DIR).
inline void OpenAndCapture(const std::string& bundle, EditorSnapshot::Picture& picture, int& width, int& height)
{
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler(&IgnoreXError); // no window manager under Xvfb: some atoms are missing

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle);
    ASSERT_EQ(found.size(), 1) << bundle;
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    ASSERT_NE(plugin, nullptr) << error;
    ASSERT_TRUE(plugin->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    width = editor->getWidth();
    height = editor->getHeight();

    juce::DocumentWindow window("host", juce::Colours::black, 0, true);
    window.setUsingNativeTitleBar(true);
    window.setContentNonOwned(editor.get(), true);
    window.setVisible(true);
    ASSERT_TRUE(window.isOnDesktop());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1500);

    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    picture = CaptureWindow(reinterpret_cast<::Window>(peer->getNativeHandle()));

    window.clearContentComponent();
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    plugin.reset();
}

// Opens the bundle's editor with `layout` and checks it is `layoutWidth` x `layoutHeight` and
// paints at least half of that inside a black host window. Returns the window's picture.
inline EditorSnapshot::Picture ExpectEditorOpensWithTheLayoutSizeAndPaints(const fs::path& layout, int layoutWidth,
                                                                           int layoutHeight)
{
    setenv("TESSOLY_DATA_DIR", (MakeFolder("data") + "/").c_str(), 1);
    EditorSnapshot::Picture picture;
    int width = 0;
    int height = 0;
    OpenAndCapture(PrivateBundle(layout), picture, width, height);
    EXPECT_EQ(width, layoutWidth);
    EXPECT_EQ(height, layoutHeight);
    EXPECT_GE(picture.width, layoutWidth);
    EXPECT_GT(PaintedPixels(picture, kHostBackground), static_cast<size_t>(layoutWidth * layoutHeight / 2))
        << "the editor does not paint";
    return picture;
}

} // namespace JuceHostedEditor
