#pragma once
// What the smart-component drawing and interaction tests share: JUCE's GUI started once per
// program, software rendering of a component, PNG snapshots in the build tree, and pixel checks.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>

namespace smarttest {

// Xvfb runs no window manager, so some atoms JUCE names do not exist, and Xlib's default error
// handler would end the process; JUCE installs its forgiving one only in applications. The
// handler is set through the libX11 that JUCE loaded, as a host would have it.
inline void IgnoreXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr)
        return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
        set([](void*, void*) { return 0; });
    dlclose(x11);
}

// JUCE's GUI for the whole test program, on the main thread (the message thread). Windows are
// created only after the pointer is parked in a far corner, so the X server sends them no
// pointer events of its own.
class JuceGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
        IgnoreXErrors();
        juce::Desktop::setMousePosition(area.getBottomRight() - juce::Point<int>(1, 1));
    }
    void TearDown() override { mJuce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

// Runs the message loop for a moment, so window creation and repaints are handled.
inline void PumpMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// The component drawn in software into a transparent ARGB image of its size.
inline juce::Image Render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, component.getWidth()), juce::jmax(1, component.getHeight()),
                      true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Writes `image` as "snapshots/smart_component/<name>.png" below the working folder (the
// test's build folder), for a person to look at.
inline void SaveSnapshot(const juce::Image& image, const juce::String& name)
{
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile("snapshots/smart_component");
    folder.createDirectory();
    const juce::File file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream(image, out);
}

// Number of pixels in `area` that satisfy `test`.
inline int CountPixels(const juce::Image& image, juce::Rectangle<int> area,
                       const std::function<bool(juce::Colour)>& test)
{
    int count = 0;
    const juce::Rectangle<int> clipped = area.getIntersection(image.getBounds());
    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            count += test(image.getPixelAt(x, y)) ? 1 : 0;
    return count;
}

inline bool IsTransparent(juce::Colour c) { return c.getAlpha() == 0; }
inline bool IsOpaque(juce::Colour c) { return c.getAlpha() == 255; }

// Equal within `tolerance` on every channel (blending rounds).
inline bool Near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

inline juce::Image SolidImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return image;
}

} // namespace smarttest
