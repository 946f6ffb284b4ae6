// The level meter's dB scale, its peak fall and the timer that runs only while it falls, the
// part of the image it reveals, when it may call itself opaque; the load meter's text and bars.
#include "jucetessolylib/src/widgets/CpuMeter.h"
#include "jucetessolylib/src/widgets/VuMeter.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr uint32_t kParam = 2;
// The meter image is filled with this one colour, so a pixel equal to it was revealed and any
// other was not.
const juce::Colour kBar = juce::Colours::red;

// A uniform ARGB image makes the tests independent of which part of it is drawn: they look at
// where the colour ends.
juce::Image Solid(int w, int h)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), kBar);
    return image;
}

// The parameter starts at 0 in each test. Meters are locals of the tests, so they are destroyed
// before the generator.
class MetersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        generator.DefineContinuous(kParam, 0.0f);
    }
    // Pumps after the change so that the meter's level can be read on the next line.
    void Push(float value)
    {
        generator.PushChange(kParam, value);
        PumpMessages();
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

// The expected values fit a cube root scale from -120 dB to +6 dB. For 0.5, about -6.02 dB, the
// cube roots are 4.932 for 120, 1.819 for 6.02 and 1.817 for 6, and (4.932 - 1.819) / (4.932 +
// 1.817) = 0.4612. Values beyond the range are limited to 0 or 1, and zero, negative numbers and
// NAN give 0.
TEST_F(MetersTest, ScaleIsCubeRootOfDecibels)
{
    const struct {
        float value, fraction;
    } cases[] = {{1.0f, 0.7308f}, {0.5f, 0.4612f}, {0.1f, 0.3286f}, {0.01f, 0.2241f}, {1.0e-6f, 0.0f},
                 {0.0f, 0.0f},    {-3.0f, 0.0f},   {NAN, 0.0f},     {2.0f, 1.0f},     {50.0f, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(VuMeter::ScaleLevel(c.value), c.fraction, 1e-4) << c.value;
}

// The fall is linear: each step takes a tenth of the peak, not a tenth of what is left, so it ends
// at zero after ten steps.
TEST_F(MetersTest, PeakFallsInTenStepsThenTheTimerStops)
{
    VuMeter meter("Vu", &generator, kParam, Solid(10, 100), true, true);
    EXPECT_FALSE(meter.isTimerRunning()) << "an idle meter runs no timer";
    Push(1.0f);
    const float peak = VuMeter::ScaleLevel(1.0f);
    // The first of the ten steps is taken when the peak arrives, so the level reads 0.9 of it
    // before the timer has fired.
    EXPECT_NEAR(meter.GetLevel(), 0.9f * peak, 1e-5);
    EXPECT_TRUE(meter.isTimerRunning());
    EXPECT_EQ(meter.getTimerInterval(), VuMeter::kDecayPeriodMs);

    Push(0.5f); // scaled 0.4612, below the level
    EXPECT_NEAR(meter.GetLevel(), 0.9f * peak, 1e-5) << "a smaller value does not disturb the fall";
    // Calls the callback directly to avoid waiting. The count limits the loop should the timer
    // stay on, and the running check ends it once the level has settled.
    for (int tick = 1; tick <= 10 && meter.isTimerRunning(); ++tick) {
        meter.timerCallback();
        if (tick < 9)
            EXPECT_NEAR(meter.GetLevel(), (0.9f - 0.1f * tick) * peak, 1e-5) << tick;
    }
    // Compared exactly: subtracting tenths in floats can leave a small remainder, and the level
    // has to end at a true zero for the meter to rest.
    EXPECT_EQ(meter.GetLevel(), 0.0f);
    EXPECT_FALSE(meter.isTimerRunning()) << "a settled meter costs no CPU";

    // A new peak restarts the fall, and the real timer brings it to rest within 400 ms.
    Push(0.5f);
    EXPECT_NEAR(meter.GetLevel(), 0.9f * VuMeter::ScaleLevel(0.5f), 1e-5);
    // This time the message loop drives the timer. The 2000 ms are an upper bound for slow
    // machines, not the expected duration.
    EXPECT_TRUE(PumpUntil([&] { return !meter.isTimerRunning(); }, 2000));
    EXPECT_EQ(meter.GetLevel(), 0.0f);
}

// With the last argument false the level is the pushed value itself, 0.5 and not the scaled
// 0.4612, and a smaller value replaces it at once.
TEST_F(MetersTest, RawMeterShowsTheValueWithoutTimer)
{
    VuMeter meter("Vu", &generator, kParam, Solid(10, 100), true, false);
    Push(0.5f);
    EXPECT_EQ(meter.GetLevel(), 0.5f);
    EXPECT_FALSE(meter.isTimerRunning());
    Push(0.2f);
    EXPECT_EQ(meter.GetLevel(), 0.2f);
}

// Vertical meters fill from the bottom: 0.5 of 100 rows reveals rows 50 to 99. Horizontal ones
// fill from the left: 0.25 of 200 columns reveals columns 0 to 49. The two points of a case lie on
// either side of that edge.
TEST_F(MetersTest, RevealsThePartOfTheImageOfItsLevel)
{
    const struct {
        bool vertical;
        float level;
        int w, h;
        juce::Point<int> lastLit, firstDark; // (-1, -1): none
    } cases[] = {
        {true, 0.5f, 10, 100, {5, 50}, {5, 49}},
        {false, 0.25f, 200, 10, {49, 5}, {50, 5}},
        {true, 1.5f, 10, 100, {5, 0}, {-1, -1}}, // a raw value above 1 shows the image whole, no more
        {false, 0.0f, 200, 10, {-1, -1}, {0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vertical ? "vertical " : "horizontal ") + std::to_string(c.level));
        // Raw mode keeps the arithmetic plain, as the scale and the fall would both shift the
        // edge. The image has the size of the meter, so no stretching blurs it.
        VuMeter meter("Vu", &generator, kParam, Solid(c.w, c.h), c.vertical, false);
        meter.setSize(c.w, c.h);
        Push(c.level);
        const juce::Image shot = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
        if (c.lastLit.x >= 0)
            EXPECT_EQ(shot.getPixelAt(c.lastLit.x, c.lastLit.y), kBar);
        if (c.firstDark.x >= 0)
            EXPECT_NE(shot.getPixelAt(c.firstDark.x, c.firstDark.y), kBar);
        // The parameter is shared by all cases, so it goes back to 0 before the next meter is
        // made.
        Push(0.0f);
    }
}

// An opaque JUCE component promises to paint all its pixels, and what lies behind it is not drawn.
// A translucent background therefore has to withdraw the flag, after a colour change as well as at
// build time.
TEST_F(MetersTest, OpaqueOnlyWhenTheBackgroundFillsEveryPixel)
{
    VuMeter meter("Vu", &generator, kParam, Solid(10, 100), true, true);
    EXPECT_FALSE(meter.isOpaque()) << "the default background is not opaque";
    meter.SetBackgroundColour(juce::Colours::black);
    meter.InitAfterChildrenBuilt();
    EXPECT_TRUE(meter.isOpaque());
    meter.SetBackgroundColour(juce::Colours::black.withAlpha(0.5f));
    meter.UpdateOnColorChanged();
    EXPECT_FALSE(meter.isOpaque());
}

// The text shows the load unlimited, even 130 or -50, while the bar stays between 0 and 22 pixels:
// 0.4234 * 22 = 9.3 lights 9, and 1.3 stops at 22. NAN counts as 0 for both.
TEST_F(MetersTest, LoadMeterTextAndBars)
{
    const struct {
        float value;
        int percent, bar;
    } cases[] = {{0.4234f, 42, 9}, {1.3f, 130, 22}, {0.0f, 0, 0}, {-0.5f, -50, 0}, {NAN, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CpuMeter meter("Cpu", &generator, kParam);
        meter.setSize(50, 30);
        Push(c.value);
        EXPECT_EQ(meter.GetPercent(), c.percent);
        const juce::Image shot = meter.createComponentSnapshot(meter.getLocalBounds(), true, 1.0f);
        // Counts the painted pixels of one column through the first bar. Unlit parts are
        // transparent there, so the count is the height of the bar.
        int lit = 0;
        for (int y = 0; y < 30; ++y)
            lit += shot.getPixelAt(34, y).getAlpha() > 0 ? 1 : 0;
        EXPECT_EQ(lit, c.bar);
        // The second bar is tested at the row just above its base, which is lit as soon as the bar
        // has any height.
        if (c.bar > 0)
            EXPECT_GT(shot.getPixelAt(39, CpuMeter::kBarBase - 1).getAlpha(), 0) << "the second bar";
        Push(0.0f);
    }
}
