#include "jucetessolylib/tests/harness/TestImages.h"

#include <cstdlib>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
constexpr juce::uint8 kFrameGreen = 0x80;
constexpr int kTolerance = 2; // resampling at frame edges may shift a channel by a step

bool Near(int a, int b) { return std::abs(a - b) <= kTolerance; }

void FillShape(juce::Graphics& g, juce::Rectangle<int> area, ImageShape shape) {
    if (shape == ImageShape::kDisc)
        g.fillEllipse(area.toFloat());
    else
        g.fillRect(area);
}

const juce::Colour kStateColours[] = {
    juce::Colour(0xff20c020), // on
    juce::Colour(0xff90ff90), // hover on
    juce::Colour(0xffc02020), // off
    juce::Colour(0xffff9090), // hover off
};
} // namespace

juce::Colour FrameColour(int frame) {
    const auto k = static_cast<juce::uint8>(juce::jlimit(0, 255, frame));
    return juce::Colour(k, kFrameGreen, static_cast<juce::uint8>(255 - k));
}

int FrameOfColour(juce::Colour colour) {
    if (colour.getAlpha() < 0xf0 || !Near(colour.getGreen(), kFrameGreen) || !Near(colour.getRed() + colour.getBlue(), 255))
        return -1;
    return colour.getRed();
}

juce::Image MakeFilmStrip(int frames, int width, int frameHeight, ImageShape shape) {
    juce::Image strip(juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int k = 0; k < frames; ++k) {
        g.setColour(FrameColour(k));
        FillShape(g, {0, k * frameHeight, width, frameHeight}, shape);
    }
    return strip;
}

juce::Colour StateColour(ButtonState state) { return kStateColours[static_cast<int>(state)]; }

int StateOfColour(juce::Colour colour) {
    for (int i = 0; i < 4; ++i) {
        const auto c = kStateColours[i];
        if (Near(colour.getRed(), c.getRed()) && Near(colour.getGreen(), c.getGreen())
            && Near(colour.getBlue(), c.getBlue()))
            return i;
    }
    return -1;
}

juce::Image MakeStateImage(ButtonState state, int width, int height, ImageShape shape) {
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.setColour(StateColour(state));
    FillShape(g, {0, 0, width, height}, shape);
    return image;
}

std::string WritePng(const juce::Image& image, const juce::File& folder, const std::string& fileName) {
    const auto file = folder.getChildFile(fileName);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return file.getFullPathName().toStdString();
}

juce::File MakeTempFolder(const std::string& tag) {
    std::string pattern = "/tmp/zem_widgets_" + tag + "_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    return juce::File(made != nullptr ? juce::String(made) : juce::String("/tmp"));
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
