#pragma once
// Images for widget tests, drawn at test time: film strips whose frames each have a colour of
// their own and button state images of four distinct colours, so one pixel read back tells
// which frame or state a widget drew. Nothing is stored in the repository.
#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

enum class ImageShape {
    kFull, // every pixel opaque
    kDisc  // an opaque disc touching the edges; the corners are transparent
};

// Frame k (0..255) is filled with red k, green 0x80, blue 255 - k.
juce::Colour FrameColour(int frame);
// The frame a pixel of FrameColour shows, -1 for any other colour.
int FrameOfColour(juce::Colour colour);
// `frames` frames of width x frameHeight stacked vertically, the first at the top.
juce::Image MakeFilmStrip(int frames, int width, int frameHeight, ImageShape shape = ImageShape::kFull);

enum class ButtonState { kOn, kHoverOn, kOff, kHoverOff };
juce::Colour StateColour(ButtonState state);
// The state a pixel shows, or -1 (as int) when it is none of the four colours.
int StateOfColour(juce::Colour colour);
juce::Image MakeStateImage(ButtonState state, int width, int height, ImageShape shape = ImageShape::kFull);

// Instrument-like images for panels that a person looks at: a knob strip whose pointer turns
// through 300 degrees, a drawbar handle, a round lamp, and a combo box's body.
juce::Image MakeKnobStrip(int frames, int side);
juce::Image MakeHandleImage(int width, int height, juce::Colour colour);
juce::Image MakeLampImage(int side, bool on, bool hover);
juce::Image MakeSelectorImage(int width, int height);

// Writes `image` as PNG; returns the full path.
std::string WritePng(const juce::Image& image, const juce::File& folder, const std::string& fileName);
// A fresh folder below the system's temporary folder, removed when the test program ends.
juce::File MakeTempFolder(const std::string& tag);

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
