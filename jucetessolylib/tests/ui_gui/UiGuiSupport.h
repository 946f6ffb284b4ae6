#pragma once
// Test helper for the look's drawing tests: starts JUCE's GUI once per test program, points the
// resource search at the build tree's bundle (generated images, copied fonts) and a private data
// folder, installs TLookAndFeel as JUCE's default before any window exists and takes it down
// again (default reset first) at the end. Also pixel and snapshot helpers.
#include "jucetessolylib/src/TLookAndFeel.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include "basictools/Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <string>

// Last: its macros (None, Bool, ...) must not reach the headers above.
#include <X11/Xlib.h>

namespace Tessoly::JuceTessolyLib::Testing {

class UiGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char folder[] = "/tmp/zem_ui_gui_XXXXXX";
        if (::mkdtemp(folder) != nullptr)
            sDataFolder = std::string(folder) + "/";
        ::setenv("TESSOLY_DATA_DIR", sDataFolder.c_str(), 1);
        juce::File(juce::String(ProductResourcesFolder())).createDirectory();
        Resources::GetInstance()->InitSearchFolders(std::string(ZEM_BUNDLE_BINARY_DIR) + "/Zem V.so", sDataFolder);
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // Xvfb runs no window manager, so some atoms JUCE names do not exist; Xlib's default
        // handler would end the process on the first such error.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // The real pointer far away, so every pointer event a test sees is one it sent.
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        juce::Desktop::setMousePosition(area.getBottomRight() - juce::Point<int>(1, 1));
        TLookAndFeel::InstallAsDefault();
    }
    void TearDown() override
    {
        TLookAndFeel::ReleaseInstance();
        TessolyImageManager::ReleaseInstance();
        mJuce.reset();
        juce::File(juce::String(sDataFolder)).deleteRecursively();
    }

    // A resources folder of this test program alone, searched after the build tree's.
    static std::string ProductResourcesFolder() { return sDataFolder + "Zem V/resources/"; }

private:
    inline static std::string sDataFolder;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

inline ::testing::Environment* const kUiGuiEnvironment = ::testing::AddGlobalTestEnvironment(new UiGuiEnvironment);

// The component drawn in software as it would be on screen (transparent where nothing paints).
inline juce::Image Snapshot(juce::Component& component)
{
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

// Writes `image` as "snapshots/<name>.png" below the test's working folder (the build tree).
inline juce::File SaveSnapshot(const juce::Image& image, const std::string& name)
{
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile("snapshots");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(juce::String(name) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat().writeImageToStream(image, stream);
    return file;
}

// Colours equal within `tolerance` per channel (antialiasing, gradients).
inline bool Near(juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(actual.getAlpha(), expected.getAlpha()) && close(actual.getRed(), expected.getRed()) &&
           close(actual.getGreen(), expected.getGreen()) && close(actual.getBlue(), expected.getBlue());
}

// Pixels of `image` inside `area` for which `test` holds.
template <class Test>
int CountPixels(const juce::Image& image, juce::Rectangle<int> area, Test test)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

inline bool IsWhitish(juce::Colour c)
{
    return c.getAlpha() > 128 && c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
}

// Sends one real mouse event through the peer of `component`'s top-level window, at a
// position in `component`'s own coordinates.
inline void SendMouse(juce::Component& component, juce::Point<int> position, juce::ModifierKeys modifiers)
{
    juce::ComponentPeer* peer = component.getPeer();
    if (peer == nullptr)
        return;
    const juce::Point<float> local = peer->getComponent().getLocalPoint(&component, position.toFloat());
    static juce::int64 time = 1000;
    time += 50;
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local, modifiers,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

inline void MoveMouse(juce::Component& c, juce::Point<int> p) { SendMouse(c, p, juce::ModifierKeys()); }
inline void PressMouse(juce::Component& c, juce::Point<int> p)
{
    SendMouse(c, p, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier));
}
inline void ReleaseMouse(juce::Component& c, juce::Point<int> p) { SendMouse(c, p, juce::ModifierKeys()); }

// Runs the message loop for a little while (asynchronous updates, popup windows).
inline void PumpMessages(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

} // namespace Tessoly::JuceTessolyLib::Testing
