/*
 * Draws test images whose pixels can be decoded back to the frame or state they belong to, and
 * more lifelike ones for viewing. Strips and state images take their colours from FrameColour and
 * StateColour, which FrameOfColour and StateOfColour reverse within a small tolerance. Drawing
 * starts from a cleared ARGB image, so whatever a shape leaves uncovered stays transparent.
 */
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/tests/support/TempFolder.h"

#include <cmath>
#include <cstdlib>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
// The same green in every frame marks a pixel as part of a strip; red and blue carry the frame
// number.
constexpr juce::uint8 kFrameGreen = 0x80;
constexpr int kTolerance = 2; // resampling at frame edges may shift a channel by a step

bool Near(int a, int b) { return std::abs(a - b) <= kTolerance; }

void FillShape(juce::Graphics& g, juce::Rectangle<int> area, ImageShape shape)
{
    if (shape == ImageShape::kDisc)
        g.fillEllipse(area.toFloat());
    else
        g.fillRect(area);
}

// Indexed by ButtonState, so the order must match the enum. The colours lie much further apart
// than kTolerance, so a pixel can match only one of them.
const juce::Colour kStateColours[] = {
    juce::Colour(0xff20c020), // on
    juce::Colour(0xff90ff90), // hover on
    juce::Colour(0xffc02020), // off
    juce::Colour(0xffff9090), // hover off
};
} // namespace

juce::Colour FrameColour(int frame)
{
    // Numbers outside 0..255 are clamped, so frame 300 gets the colour of frame 255 and the two
    // cannot be told apart.
    const auto k = static_cast<juce::uint8>(juce::jlimit(0, 255, frame));
    return juce::Colour(k, kFrameGreen, static_cast<juce::uint8>(255 - k));
}

int FrameOfColour(juce::Colour colour)
{
    // Red and blue must add up to about 255: red 10 with blue 245 is frame 10, red 10 with blue
    // 200 gives -1. The alpha limit rejects transparent corners and see-through edge pixels.
    if (colour.getAlpha() < 0xf0 || !Near(colour.getGreen(), kFrameGreen) ||
        !Near(colour.getRed() + colour.getBlue(), 255))
        return -1;
    return colour.getRed();
}

juce::Image MakeFilmStrip(int frames, int width, int frameHeight, ImageShape shape)
{
    juce::Image strip(juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int k = 0; k < frames; ++k) {
        g.setColour(FrameColour(k));
        // With a frameHeight of 20, frame 3 covers rows 60 to 79.
        FillShape(g, {0, k * frameHeight, width, frameHeight}, shape);
    }
    return strip;
}

juce::Colour StateColour(ButtonState state) { return kStateColours[static_cast<int>(state)]; }

int StateOfColour(juce::Colour colour)
{
    // Alpha is not looked at; a cleared pixel still gives -1, because black is none of the four
    // colours.
    for (int i = 0; i < 4; ++i) {
        const auto c = kStateColours[i];
        if (Near(colour.getRed(), c.getRed()) && Near(colour.getGreen(), c.getGreen()) &&
            Near(colour.getBlue(), c.getBlue()))
            return i;
    }
    return -1;
}

juce::Image MakeStateImage(ButtonState state, int width, int height, ImageShape shape)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(StateColour(state));
    FillShape(g, {0, 0, width, height}, shape);
    return image;
}

juce::Image MakeKnobStrip(int frames, int side)
{
    constexpr float kSweep = juce::MathConstants<float>::pi * 300.0f / 180.0f;
    juce::Image strip(juce::Image::ARGB, side, side * frames, true);
    juce::Graphics g(strip);
    for (int k = 0; k < frames; ++k) {
        // The inset of two pixels keeps the 1.5 pixel outline inside its own frame, so nothing
        // spills into the neighbouring frames.
        const auto area = juce::Rectangle<float>(0.0f, static_cast<float>(k * side), static_cast<float>(side),
                                                 static_cast<float>(side))
                              .reduced(2.0f);
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5a5a60), area.getTopLeft(), juce::Colour(0xff1c1c20),
                                               area.getBottomRight(), false));
        g.fillEllipse(area);
        g.setColour(juce::Colour(0xff0c0c0e));
        g.drawEllipse(area, 1.5f);
        // The pointer runs from -150 to +150 degrees, 0 being straight up: with 5 frames a step is
        // 75 degrees and frame 2 points up. jmax avoids a division by zero for a single frame,
        // which then shows -150 degrees.
        const float angle =
            -kSweep / 2.0f + kSweep * static_cast<float>(k) / static_cast<float>(juce::jmax(1, frames - 1));
        const auto centre = area.getCentre();
        const float radius = area.getWidth() * 0.42f;
        g.setColour(juce::Colour(0xfff2e6c8));
        // y grows downwards, so the cosine is subtracted; growing angles then turn clockwise.
        g.drawLine(centre.x, centre.y, centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle), 3.0f);
    }
    return strip;
}

juce::Image MakeHandleImage(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat().reduced(1.0f);
    g.setColour(colour);
    g.fillRoundedRectangle(area, 3.0f);
    g.setColour(colour.darker(0.6f));
    g.drawRoundedRectangle(area, 3.0f, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.fillRect(area.withHeight(area.getHeight() * 0.3f).reduced(3.0f, 1.0f));
    return image;
}

juce::Image MakeLampImage(int side, bool on, bool hover)
{
    juce::Image image(juce::Image::ARGB, side, side, true);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat().reduced(3.0f);
    juce::Colour lamp = on ? juce::Colour(0xffff5a2a) : juce::Colour(0xff4a2620);
    if (hover)
        lamp = lamp.brighter(0.3f);
    // The last argument makes the gradient radial: brightest slightly up and left of the middle,
    // darkest at the distance of the bottom right corner.
    g.setGradientFill(juce::ColourGradient(lamp.brighter(0.5f), area.getCentre().translated(-3.0f, -3.0f),
                                           lamp.darker(0.4f), area.getBottomRight(), true));
    g.fillEllipse(area);
    g.setColour(juce::Colour(0xff101010));
    g.drawEllipse(area, 2.0f);
    return image;
}

juce::Image MakeSelectorImage(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    const auto area = image.getBounds().toFloat().reduced(1.0f);
    g.setColour(juce::Colour(0xff2a2a2e));
    g.fillRoundedRectangle(area, 4.0f);
    g.setColour(juce::Colour(0xff8a8a90));
    g.drawRoundedRectangle(area, 4.0f, 1.0f);
    juce::Path arrow;
    // The arrow is 8 pixels wide, so starting 14 before the edge leaves 6 free on its right.
    const float x = area.getRight() - 14.0f;
    const float y = area.getCentreY();
    arrow.addTriangle(x, y - 3.0f, x + 8.0f, y - 3.0f, x + 4.0f, y + 3.0f);
    g.setColour(juce::Colour(0xffd0d0d0));
    g.fillPath(arrow);
    return image;
}

std::string WritePng(const juce::Image& image, const juce::File& folder, const std::string& fileName)
{
    const auto file = folder.getChildFile(fileName);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so an older image has to go first or the new
    // data would land behind it.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

juce::File MakeTempFolder(const std::string& tag)
{
    // With an empty name the images go straight into /tmp.
    const std::string made = Tessoly::Testing::MakeProgramTempFolder("zem_widgets_" + tag + "_");
    return juce::File(!made.empty() ? juce::String(made) : juce::String("/tmp"));
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
