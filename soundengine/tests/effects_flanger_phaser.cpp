// Flanger and phaser, measured on what they return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;
using Fx::Phaser;
using Fx::Swell;

namespace {

// Positions in the effect selector; Item(k, 7) turns them into the parameter value that picks one
// of its seven entries.
constexpr int kFlanger = 1, kPhaser = 2;

// Only the sample rate, depth and resonance vary between the tests. A resonance of 0.5 means no
// feedback, and values below it give negative feedback.
std::unique_ptr<EffectChain> FlangerChain(float rate, float depth, float resonance)
{
    // "FlangRate" 0 is 0.0025 Hz, below the 0.005 Hz threshold: the sweep stands still.
    return MakeChain(rate, {{Fx::kParamFxType, Item(kFlanger, 7)},
                            {Fx::kParamFlanger, 1.0f},
                            {Fx::kParamFlangRate, 0.0f},
                            {Fx::kParamFlangDepth, depth},
                            {Fx::kParamFlangRes, resonance},
                            {Fx::kParamFlangDelay, 0.0f}});
}

} // namespace

TEST(EffectsFlanger, StoppedSweepWithoutFeedbackHasExactlyTwoTaps)
{
    const float in = Swell::GainFor(1.0f); // the impulse after the open swell
    // 0.64 and 0.84 for a flanger level of 0.6. The outputs are compared bit for bit, so the order
    // of these operations matters: a rewritten formula may round differently and fail the test.
    const float dry = 1.0f - 0.6f * 0.6f, wet = 2.0f * 0.6f - 0.6f * 0.6f;
    // The delay grows with the square of the depth, up to 2000 samples at 48 kHz: depth 0.25 gives
    // 0.0625 * 2000 = 125. All four are whole numbers, so the tap falls on a single sample.
    const struct {
        float depth;
        size_t delay;
    } cases[] = {{0.25f, 125}, {0.5f, 500}, {0.75f, 1125}, {1.0f, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        auto chain = FlangerChain(48000.0f, c.depth, 0.5f);
        EXPECT_EQ(chain->GetFlanger().Feedback(), 0.0f);
        // 4096 samples leave room for the longest tap at 2000. With blocks of 100 each tap lands
        // in a later block than the impulse, so the delay line must carry over between calls.
        const Stereo out = RunChain(*chain, Impulse(4096), 100);
        for (size_t i = 0; i < out.left.size(); ++i) {
            // The delayed tap comes back inverted, and every other sample must be exactly 0, not
            // just small.
            const float expected = i == 0 ? dry * in : i == c.delay ? -wet * in : 0.0f;
            ASSERT_EQ(out.left[i], expected) << i;
            ASSERT_EQ(out.right[i], expected) << i;
        }
    }
    // Depth 0: the read returns the sample just written, one tap.
    auto chain = FlangerChain(48000.0f, 0.0f, 0.5f);
    const Stereo out = RunChain(*chain, Impulse(64));
    // Both taps fall on sample 0 and partly cancel: 0.64 - 0.84 leaves about -0.2 of the input.
    EXPECT_EQ(out.left[0], dry * in - wet * in);
    EXPECT_EQ(Energy(out.left, 1), 0.0);
}

TEST(EffectsFlanger, ResonanceRepeatsTheTapWithItsFeedback)
{
    // Feedback 0.95, -0.95 and 0.57: both ends of the range and one value between them.
    for (float resonance : {1.0f, 0.0f, 0.8f}) {
        SCOPED_TRACE(resonance);
        auto chain = FlangerChain(48000.0f, 0.25f, resonance);
        const float k = chain->GetFlanger().Feedback();
        EXPECT_NEAR(k, 1.9f * resonance - 0.95f, 1e-6f);
        // The loop feeds back the previous sample's read: one sample longer than the tap.
        const Stereo out = RunChain(*chain, Impulse(1024));
        // Depth 0.25 puts the tap at 125 and the loop takes 126 samples, so the repeats come at
        // 251 and 377. Dividing one repeat by the one before cancels the swell and wet gains and
        // leaves the feedback alone.
        EXPECT_NEAR(out.left[251] / out.left[125], k, 1e-5f);
        EXPECT_NEAR(out.left[377] / out.left[251], k, 1e-5f);
        // The neighbours pin down the loop length: with a loop of 125 samples the first repeat
        // would land on 250, and a read between two samples would spill into 126.
        EXPECT_EQ(out.left[126], 0.0f);
        EXPECT_EQ(out.left[250], 0.0f);
    }
}

TEST(EffectsPhaser, WithoutDepthAndFeedbackKeepsTheEnergyOfWhiteNoise)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(kPhaser, 7)},
                                      {Fx::kParamPhaser, 1.0f},
                                      {Fx::kParamPhaserDepth, 0.0f},
                                      {Fx::kParamPhaserFeedback, 0.0f},
                                      {Fx::kParamPhaserRate, 0.7f},
                                      {Fx::kParamPhaserStereo, 0.3f}});
        const std::vector<float> input = Noise(static_cast<size_t>(rate));
        const Stereo out = RunChain(*chain, input, 100);
        const double g = Swell::GainFor(1.0f);
        // The swell scales the samples by g, so the energy scales by g squared.
        const double in = Energy(input) * g * g;
        // An all-pass changes the phase of a signal but not its energy. The run ends while the
        // filters still hold a little of it, so the ratio is close to 1 rather than exact.
        EXPECT_NEAR(Energy(out.left) / in, 1.0, 0.001);
        EXPECT_NEAR(Energy(out.right) / in, 1.0, 0.001);
        // A phaser that did nothing would pass the energy checks too, so the output must also
        // differ from that of a chain with no effect set.
        EXPECT_NE(out.left, RunChain(*MakeChain(rate), input).left) << "the all-pass chain changes the phase";
        // With depth 0 the centre stays at its middle value although the oscillator is running.
        EXPECT_FLOAT_EQ(chain->GetPhaser().CentreLeft(), 520.0f);
    }
}

// Full depth sweeps the centre over +-100 semitones into both limits; the upper limit stays
// below what keeps the all-pass stable, so even at 22.05 kHz with full feedback the output
// stays bounded.
TEST(EffectsPhaser, SweepHitsItsLimitsAndStaysStableAtLowRates)
{
    for (float rate : {22050.0f, 32000.0f, 44100.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(kPhaser, 7)},
                                      {Fx::kParamPhaser, 1.0f},
                                      {Fx::kParamPhaserDepth, 1.0f},
                                      {Fx::kParamPhaserFeedback, 1.0f},
                                      {Fx::kParamPhaserRate, 0.6f}});
        // Rounded down to whole blocks of 32 so that the copy below never reads past the end:
        // 22050 Hz gives 689 * 32 * 2 = 44096 samples, just under two seconds.
        const std::vector<float> input = Noise(static_cast<size_t>(rate / 32) * 32 * 2, 1.0f);
        float low = 1e9f, high = 0.0f, peak = 0.0f;
        std::vector<float> left(32), right(32);
        for (size_t done = 0; done < input.size(); done += 32) {
            std::copy(input.begin() + static_cast<long>(done), input.begin() + static_cast<long>(done) + 32,
                      left.begin());
            // The centre can only be read between calls, so short blocks are needed to follow the
            // sweep closely.
            chain->Process(left.data(), right.data(), 32);
            low = std::min(low, chain->GetPhaser().CentreLeft());
            high = std::max(high, chain->GetPhaser().CentreLeft());
            for (int i = 0; i < 32; ++i)
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        // Unlimited, the sweep would run from about 1.6 Hz to about 168 kHz. Both ends are
        // clamped, which is why the limits can be compared exactly.
        EXPECT_EQ(low, 10.0f);
        EXPECT_EQ(high, Phaser::MaxCentre(rate));
        EXPECT_LT(peak, 4.0f);
    }
    // The ceiling is 16 kHz at 44.1 kHz, but at a low enough sample rate it drops below that.
    EXPECT_EQ(Phaser::MaxCentre(44100.0f), 16000.0f);
    EXPECT_LT(Phaser::MaxCentre(40000.0f), 16000.0f);
}

TEST(EffectsPhaser, StereoPutsTheRightOscillatorHalfACycleAhead)
{
    auto chain = MakeChain(48000.0f, {{Fx::kParamFxType, Item(kPhaser, 7)},
                                      {Fx::kParamPhaser, 1.0f},
                                      {Fx::kParamPhaserDepth, 0.1f},
                                      {Fx::kParamPhaserRate, 0.8f},
                                      {Fx::kParamPhaserStereo, 1.0f}});
    // The buffers start silent and are never filled: this test looks at the oscillators, not at
    // the sound.
    std::vector<float> left(32), right(32);
    float spread = 0.0f;
    for (int chunk = 0; chunk < 3000; ++chunk) {
        chain->Process(left.data(), right.data(), 32);
        const Phaser& p = chain->GetPhaser();
        // Depth 0.1 swings each side by 10 semitones. With left at +10 and right at -10 they are
        // 20 apart, a ratio of 2^(20/12), about 3.17.
        spread = std::max(spread, p.CentreLeft() / p.CentreRight());
        // Opposite sines give reciprocal ratios around 520 Hz.
        ASSERT_NEAR(p.CentreLeft() * p.CentreRight() / (520.0f * 520.0f), 1.0f, 2e-3f) << chunk;
    }
    EXPECT_NEAR(spread, std::pow(2.0f, 20.0f / 12.0f), 0.05f);
}

TEST(EffectsPhaser, SemitonesToRatioInterpolatesItsTable)
{
    // Outside -120 to 192 semitones the ratio stays at that of the nearer end, and NaN counts as
    // no shift. Half a semitone down gives the mean of the two neighbouring table entries.
    const struct {
        float semitones;
        float ratio;
    } cases[] = {
        {-120.0f, 0.000976563f},
        {0.0f, 1.0f},
        {1.0f, 1.059463f},
        {12.0f, 2.0f},
        {192.0f, 65536.0f},
        {250.0f, 65536.0f},
        {-200.0f, 0.000976563f},
        {-0.5f, (1.0f + 0.9438743f) / 2.0f},
        {NAN, 1.0f},
    };
    // The ratios run from about 0.001 to 65536, so the error is checked relative to the expected
    // value.
    for (const auto& c : cases)
        EXPECT_NEAR(Phaser::SemitonesToRatio(c.semitones) / c.ratio, 1.0f, 5e-4f) << c.semitones;
}
