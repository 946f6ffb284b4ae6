// How a smart component draws itself, read back from software renderings: the layers in their
// order, border, text box and case, the offscreen buffer, the debug look and skin reloads.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "jucetessolylib/tests/ui/smart_test_support.h"
#include "jucetessolylib/tests/ui_gui/smart_gui_support.h"

#include <gtest/gtest.h>

namespace {

using smarttest::CountPixels;
using smarttest::IsOpaque;
using smarttest::IsTransparent;
using smarttest::Near;
using smarttest::Render;
using smarttest::SaveSnapshot;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

const juce::Colour kRed(0xffff0000u);
const juce::Colour kGreen(0xff00ff00u);
const juce::Colour kBlue(0xff0000ffu);

class SmartComponentPaint : public ::testing::Test {
protected:
    smarttest::LogCapture mLog;
};

TEST_F(SmartComponentPaint, ANewComponentDrawsNothingVisible)
{
    SmartComponent c("Blank");
    c.setSize(40, 20);
    const juce::Image image = Render(c);
    // Render starts from a transparent image, so all 800 pixels staying at alpha 0 means that
    // nothing was painted.
    EXPECT_EQ(CountPixels(image, image.getBounds(), IsTransparent), 40 * 20);
}

// Background colour, then the image stretched over the whole component, then the foreground
// colour over everything.
TEST_F(SmartComponentPaint, LayersAreDrawnBackgroundImageForeground)
{
    SmartComponent c("Layers");
    c.setSize(60, 30);
    c.SetBackgroundColour(kRed);
    juce::Image image = Render(c);
    EXPECT_EQ(CountPixels(image, image.getBounds(), [](juce::Colour p) { return Near(p, kRed); }), 60 * 30);

    // A 2x1 image, green on the left, transparent on the right: stretched to the whole width.
    juce::Image half(juce::Image::ARGB, 2, 1, true);
    // The image was created cleared, so its right pixel stays transparent and lets the red layer
    // show.
    half.setPixelAt(0, 0, kGreen);
    c.GetBackgroundImage() = half;
    image = Render(c);
    // Both samples lie far from x 30, where stretching may blend the two source pixels.
    EXPECT_TRUE(Near(image.getPixelAt(5, 15), kGreen));
    EXPECT_TRUE(Near(image.getPixelAt(55, 15), kRed));

    c.SetForegroundColour(kBlue.withAlpha(0.5f));
    image = Render(c);
    SaveSnapshot(image, "layers");
    // Half alpha is not a whole number in eight bits, so blending may round differently from
    // interpolatedWith; hence a tolerance of 3 instead of the default 2.
    EXPECT_TRUE(Near(image.getPixelAt(5, 15), kGreen.interpolatedWith(kBlue, 0.5f), 3));
    EXPECT_TRUE(Near(image.getPixelAt(55, 15), kRed.interpolatedWith(kBlue, 0.5f), 3));
}

TEST_F(SmartComponentPaint, TheBorderIsAOnePixelBlackFrame)
{
    SmartComponent c("Framed");
    c.setSize(30, 20);
    c.SetBorder(true);
    const juce::Image image = Render(c);
    SaveSnapshot(image, "border");
    const auto black = [](juce::Colour p) { return Near(p, juce::Colours::black); };
    // Two rows and two columns make the frame, with the corners counted in both; as no background
    // is set, the 28 by 18 inside must stay empty.
    EXPECT_EQ(CountPixels(image, {0, 0, 30, 1}, black), 30);
    EXPECT_EQ(CountPixels(image, {0, 19, 30, 1}, black), 30);
    EXPECT_EQ(CountPixels(image, {0, 0, 1, 20}, black), 20);
    EXPECT_EQ(CountPixels(image, {29, 0, 1, 20}, black), 20);
    EXPECT_EQ(CountPixels(image, {1, 1, 28, 18}, IsTransparent), 28 * 18);
}

TEST_F(SmartComponentPaint, TextIsDrawnInItsBoxAndColour)
{
    SmartComponent c("Caption");
    c.setSize(120, 30);
    c.SetText("Drawbar");
    c.SetTextColour(kBlue);
    c.SetTextX(60);
    const juce::Image image = Render(c);
    SaveSnapshot(image, "text_box");
    EXPECT_EQ(CountPixels(image, {0, 0, 60, 30}, IsTransparent), 60 * 30);
    // Alpha above 128 skips the faint edges of the glyphs, and the low bound of 20 leaves room for
    // different fonts.
    const int inked = CountPixels(image, {60, 0, 60, 30}, [](juce::Colour p) { return p.getAlpha() > 128; });
    EXPECT_GT(inked, 20);
    // Edge pixels are blue at partial alpha, so the colour is checked wherever there is any ink; a
    // red or green part above 8 would mean another colour.
    EXPECT_EQ(CountPixels(image, image.getBounds(),
                          [](juce::Colour p) { return p.getAlpha() > 0 && (p.getRed() > 8 || p.getGreen() > 8); }),
              0);

    c.SetTextDisplay(false);
    const juce::Image hidden = Render(c);
    EXPECT_EQ(CountPixels(hidden, hidden.getBounds(), IsTransparent), 120 * 30);
}

TEST_F(SmartComponentPaint, UpperCaseDrawsCapitalsAndKeepsTheStoredText)
{
    SmartComponent lower("Lower");
    lower.setSize(100, 24);
    lower.SetText("Percussion");
    lower.SetTextCase(SmartComponent::kTextCaseUpper);
    SmartComponent upper("Upper");
    upper.setSize(100, 24);
    upper.SetText("PERCUSSION");
    const juce::Image drawn = Render(lower);
    const juce::Image expected = Render(upper);
    SaveSnapshot(drawn, "upper_case");
    EXPECT_EQ(lower.GetText(), "Percussion");
    // Apart from their names the components differ only in stored text and case setting, so equal
    // pixels show that the capitals are made while drawing.
    int differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            differing += drawn.getPixelAt(x, y) == expected.getPixelAt(x, y) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    // Two blank images would also have no differing pixels, so this makes sure that text was
    // drawn.
    EXPECT_GT(CountPixels(drawn, drawn.getBounds(), [](juce::Colour p) { return p.getAlpha() > 128; }), 30);
}

// While the buffer exists only it is drawn; each request starts from a clear buffer; releasing
// it brings the normal look back.
TEST_F(SmartComponentPaint, TheOffscreenBufferReplacesTheNormalLook)
{
    SmartComponent c("Animated");
    c.setSize(20, 10);
    c.SetBackgroundColour(kBlue);
    c.SetBorder(true);
    // Asking for the graphics is what creates the buffer; the red fill must then hide both the
    // blue background and the border, on all 200 pixels.
    c.GetBufferGraphics()->fillAll(kRed);
    juce::Image image = Render(c);
    EXPECT_EQ(CountPixels(image, image.getBounds(), [](juce::Colour p) { return Near(p, kRed); }), 200);

    // Nothing is drawn this time: the request alone clears the red of the previous frame.
    c.GetBufferGraphics();
    image = Render(c);
    EXPECT_EQ(CountPixels(image, image.getBounds(), IsTransparent), 200);

    c.ReleaseBufferImage();
    EXPECT_FALSE(c.HasBufferImage());
    image = Render(c);
    EXPECT_TRUE(Near(image.getPixelAt(10, 5), kBlue));
}

TEST_F(SmartComponentPaint, TheDebugLookOutlinesAndNamesOnlyTheRootWindow)
{
    // Both components are set up alike, so a difference in the result comes from the name.
    for (const char* name : {"RootWindow", "Other"}) {
        SmartComponent c(name);
        c.setSize(120, 40);
        c.SetDebugFlags(SmartComponent::kDebugLook);
        const juce::Image image = Render(c);
        const int inked = CountPixels(image, image.getBounds(), IsOpaque);
        if (std::string(name) == "RootWindow") {
            SaveSnapshot(image, "debug_root_window");
            EXPECT_EQ(CountPixels(image, {0, 0, 120, 1}, IsOpaque), 120);
            // The area leaves out two pixels on each side to skip the outline, so what is counted
            // here is the text.
            EXPECT_GT(CountPixels(image, {2, 2, 116, 36}, [](juce::Colour p) { return p.getAlpha() > 0; }), 20);
        } else {
            EXPECT_EQ(inked, 0);
        }
    }
}

// A skin change loads the other skin's file and keeps the size the first image had.
TEST_F(SmartComponentPaint, ReloadSkinSwapsImagesAndKeepsTheirSize)
{
    smarttest::TempDir dir;
    const auto write = [&](const std::string& file, const juce::Image& image) {
        juce::FileOutputStream out{juce::File(dir.File(file))};
        // A failed assertion here ends only the lambda, not the test. The stream closes when the
        // lambda returns, so the file is complete before it is loaded.
        ASSERT_TRUE(out.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, out);
    };
    write("panel_red.png", smarttest::SolidImage(4, 4, kRed));
    write("panel_blue.png", smarttest::SolidImage(8, 2, kBlue));

    SmartComponent c("Skinned");
    c.setSize(16, 16);
    // __SKIN__ is replaced by the skin name: panel___SKIN__.png with red becomes panel_red.png.
    c.SetBackgroundImagePath(dir.File("panel___SKIN__.png"), "red");
    ASSERT_TRUE(c.GetBackgroundImage().isValid());
    EXPECT_EQ(c.GetBackgroundImage().getBounds(), juce::Rectangle<int>(0, 0, 4, 4));

    c.ReloadSkin("blue");
    // The blue file is 8 by 2 but takes the 4 by 4 of the first image; the centre pixel then shows
    // that the picture itself changed.
    EXPECT_EQ(c.GetBackgroundImage().getBounds(), juce::Rectangle<int>(0, 0, 4, 4));
    EXPECT_TRUE(Near(Render(c).getPixelAt(8, 8), kBlue));

    // No path: the image stays for a named skin and goes for an empty one.
    const std::string noPath;
    SmartComponent plain("Plain");
    plain.GetBackgroundImage() = smarttest::SolidImage(2, 2, kGreen);
    plain.ReloadSkin("blue");
    EXPECT_TRUE(plain.GetBackgroundImage().isValid());
    plain.ReloadSkin(noPath);
    EXPECT_FALSE(plain.GetBackgroundImage().isValid());
}

} // namespace

// Registering the environment before the run starts JUCE's GUI ahead of the first test and shuts
// it down after the last.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new smarttest::JuceGuiEnvironment);
    return RUN_ALL_TESTS();
}
