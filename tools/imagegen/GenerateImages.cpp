// Draws every image the editor's core and its tests need and writes them as PNG files below a
// resources folder. Each family of images has one drawing function; the table in ImageTable()
// lists every output file with its size and drawing. JUCE's software renderer needs no display.
//
// Usage: GenerateImages <resources folder> <layout description>   (the instrument's art takes its
// sizes and shared colours from the layout's constants)
#include "tools/imagegen/ImageCodes.h"
#include "tools/imagegen/InstrumentArt.h"
#include "tools/imagegen/LayoutTable.h"
#include "tools/imagegen/WidgetArt.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Draw = std::function<void(juce::Graphics&, int width, int height)>;

// One output image: its path below the resources folder, its size in pixels and its drawing.
struct ImageJob {
    std::string path;
    int width;
    int height;
    Draw draw;
};

// ---- close button: a cross in a round plate ------------------------------------------------

enum class CrossState { Inactive, Hover, Pressed };

void DrawCrossButton(juce::Graphics& g, int width, int height, CrossState state)
{
    const juce::Rectangle<float> area = juce::Rectangle<float>(0.0f, 0.0f, (float)width, (float)height).reduced(1.0f);
    const juce::Colour plate = state == CrossState::Inactive ? juce::Colour(0xff3a3a3a)
                               : state == CrossState::Hover  ? juce::Colour(0xffc0392b)
                                                             : juce::Colour(0xff7b241c);
    const juce::Colour cross = state == CrossState::Inactive ? juce::Colour(0xffb0b0b0) : juce::Colours::white;
    g.setColour(plate);
    g.fillEllipse(area);
    g.setColour(plate.darker(0.6f));
    g.drawEllipse(area, 1.0f);
    const juce::Rectangle<float> arms = area.reduced(area.getWidth() * 0.3f);
    g.setColour(cross);
    const float thickness = juce::jmax(1.5f, area.getWidth() * 0.12f);
    g.drawLine(arms.getX(), arms.getY(), arms.getRight(), arms.getBottom(), thickness);
    g.drawLine(arms.getRight(), arms.getY(), arms.getX(), arms.getBottom(), thickness);
}

// ---- test images: flat colour codes a test can read back -----------------------------------

void DrawSolid(juce::Graphics& g, int width, int height, uint32_t argb)
{
    g.setColour(juce::Colour(argb));
    g.fillRect(0, 0, width, height);
}

// Frames of FrameColour(i) one after another, down (vertical) or across.
void DrawTestFilmStrip(juce::Graphics& g, int frames, int side, bool vertical)
{
    for (int i = 0; i < frames; ++i) {
        g.setColour(juce::Colour(Tessoly::ImageGen::FrameColour(i)));
        g.fillRect(vertical ? 0 : i * side, vertical ? i * side : 0, side, side);
    }
}

// ---- the table -----------------------------------------------------------------------------

void AddCrossButtons(std::vector<ImageJob>& jobs)
{
    constexpr int side = 18;
    const std::pair<const char*, CrossState> states[] = {
        {"bitmap/predefined/CrossBtn_Pressed.png", CrossState::Pressed},
        {"bitmap/predefined/CrossBtn_Hover.png", CrossState::Hover},
        {"bitmap/predefined/CrossBtn_Inactive.png", CrossState::Inactive},
    };
    for (const auto& [path, state] : states)
        jobs.push_back(
            {path, side, side, [state = state](juce::Graphics& g, int w, int h) { DrawCrossButton(g, w, h, state); }});
}

void AddTestImages(std::vector<ImageJob>& jobs)
{
    using namespace Tessoly::ImageGen;
    constexpr int panel = 24;
    const auto solid = [](uint32_t argb) {
        return [argb](juce::Graphics& g, int w, int h) { DrawSolid(g, w, h, argb); };
    };

    jobs.push_back(
        {std::string("bitmap/test/") + kTestSkinRed + "/panel.png", panel, panel, solid(kTestSkinRedColour)});
    jobs.push_back(
        {std::string("bitmap/test/") + kTestSkinBlue + "/panel.png", panel, panel, solid(kTestSkinBlueColour)});

    jobs.push_back({"bitmap/test/button_off.png", panel, panel, solid(kTestButtonOffColour)});
    jobs.push_back({"bitmap/test/button_on.png", panel, panel, solid(kTestButtonOnColour)});
    jobs.push_back({"bitmap/test/button_hover.png", panel, panel, solid(kTestButtonHoverColour)});

    // Animation frames are numbered from 1, as the animation asks for them.
    for (int i = 1; i <= kTestAnimationFrames; ++i)
        jobs.push_back(
            {"bitmap/test/anim/fade_" + std::to_string(i) + ".png", panel, panel, solid(FrameColour(i - 1))});

    constexpr int frames = kTestStripFrames;
    constexpr int side = kTestStripFrameSide;
    jobs.push_back({"bitmap/test/strip_vertical.png", side, side * frames,
                    [](juce::Graphics& g, int, int) { DrawTestFilmStrip(g, frames, side, true); }});
    jobs.push_back({"bitmap/test/strip_horizontal.png", side * frames, side,
                    [](juce::Graphics& g, int, int) { DrawTestFilmStrip(g, frames, side, false); }});
}

std::vector<ImageJob> ImageTable(const Tessoly::ImageGen::LayoutTable& layout)
{
    std::vector<ImageJob> jobs;
    AddCrossButtons(jobs);
    AddTestImages(jobs);
    for (Tessoly::ImageGen::ArtJob& art : Tessoly::ImageGen::InstrumentArtTable(juce::File(ZEM_FONT_DIR), layout))
        jobs.push_back({art.path, art.width, art.height, std::move(art.draw)});
    for (Tessoly::ImageGen::ArtJob& art : Tessoly::ImageGen::WidgetArtTable())
        jobs.push_back({art.path, art.width, art.height, std::move(art.draw)});
    return jobs;
}

bool WriteImage(const juce::File& root, const ImageJob& job)
{
    juce::Image image(juce::Image::ARGB, job.width, job.height, true);
    {
        juce::Graphics g(image);
        job.draw(g, job.width, job.height);
    }
    const juce::File file = root.getChildFile(job.path);
    if (!file.getParentDirectory().createDirectory())
        return false;
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <resources folder> <layout description>\n", argv[0]);
        return 2;
    }
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File root = cwd.getChildFile(juce::String::fromUTF8(argv[1]));
    std::vector<ImageJob> jobs;
    try {
        jobs = ImageTable(Tessoly::ImageGen::LayoutTable::Read(cwd.getChildFile(juce::String::fromUTF8(argv[2]))));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot draw the images: %s\n", e.what());
        return 1;
    }
    int failures = 0;
    for (const ImageJob& job : jobs) {
        if (!WriteImage(root, job)) {
            std::fprintf(stderr, "cannot write %s\n", job.path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
