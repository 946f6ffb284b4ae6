// Overdrive and wah pedal, measured on what they return.
#include <gtest/gtest.h>

#include <cmath>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;
using Fx::Swell;

namespace {

constexpr int kOverdrive = 5, kWah = 6;

// For amplitudes, not powers: a ratio of 2 is about 6 dB.
double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace

// The level match keeps the loudness while the shaping adds harmonics as the drive rises.
TEST(EffectsOverdrive, KeepsTheLevelWhileDistortionRisesWithDrive)
{
    const float rate = 48000.0f;
    // The first half second is left out of every measurement, so the start of the sound does not
    // count. Whole periods keep the harmonics from leaking into the 200 Hz reading.
    const size_t second = static_cast<size_t>(rate), from = second / 2; // 100 whole periods of 200 Hz
    for (float level : {1.0f, 0.2f}) {
        SCOPED_TRACE(level);
        const std::vector<float> input = Sine(200.0, rate, second, level);
        // The chain applies the swell before the effect, so the reference level has to include it.
        const double inRms = Rms(input, from) * std::fabs(Swell::GainFor(1.0f));
        // Below any possible distortion, so the first drive setting passes the rising check.
        double previous = -1.0;
        for (float drive : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(drive);
            auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(kOverdrive, 7)},
                                          {Fx::kParamOverdrive, 1.0f},
                                          {Fx::kParamOverdriveGain, 0.0f},
                                          {Fx::kParamOverdriveTone, 0.5f},
                                          {Fx::kParamOverdriveDrive, drive}});
            const Stereo out = RunChain(*chain, input);
            const double rms = Rms(out.left, from);
            EXPECT_NEAR(Decibels(rms / inRms), 0.0, 1.0);
            // Scaled by 2 / N, with N = 24000 samples, the magnitude becomes the peak amplitude of
            // the 200 Hz sine.
            const double fundamental =
                2.0 * Magnitude(out.left, 200.0, rate, from) / static_cast<double>(second - from);
            // A sine of peak A has a mean square of A * A / 2; what is left of the total belongs
            // to the harmonics. For a nearly pure sine rounding can push the difference below 0,
            // and the square root would then be NaN.
            const double harmonics = std::sqrt(std::max(0.0, rms * rms - fundamental * fundamental / 2.0));
            const double distortion = harmonics / (fundamental / std::sqrt(2.0));
            if (drive == 0.0f) {
                EXPECT_LT(distortion, 0.01);
            }
            // Each step must add at least one percentage point, so a drive that stops having an
            // effect part of the way up fails.
            EXPECT_GT(distortion, previous + 0.01);
            previous = distortion;
        }
        // After the loop this is the distortion at full drive.
        EXPECT_GT(previous, 0.1);
    }
}

// Switched off, the wet gain falls by a quarter per call and reaches exactly 0 without passing
// through denormal numbers; the input then passes unchanged.
TEST(EffectsOverdrive, FadesOutToExactlyTheDrySignal)
{
    auto chain = MakeChain(44100.0f, {{Fx::kParamFxType, Item(kOverdrive, 7)},
                                      {Fx::kParamOverdrive, 1.0f},
                                      {Fx::kParamOverdriveGain, 1.0f},
                                      {Fx::kParamOverdriveDrive, 1.0f}});
    // 64 calls, enough for the wet gain to arrive exactly at its target; the next check relies on
    // it. Full gain is +10 dB, a factor of sqrt(10).
    RunChain(*chain, Noise(4096), 64);
    EXPECT_EQ(chain->GetOverdrive().WetGain(), chain->GetOverdrive().TargetGain());
    EXPECT_NEAR(chain->GetOverdrive().WetGain(), std::sqrt(10.0f), 1e-5f);
    chain->ApplyParameter(Fx::kParamOverdrive, 0.0f);
    std::vector<float> left(64), right(64);
    int calls = 0;
    // The call limit ends the loop if the gain never reaches 0.
    while (chain->GetOverdrive().WetGain() != 0.0f && calls < 1000) {
        chain->Process(left.data(), right.data(), 64);
        ASSERT_NE(std::fpclassify(chain->GetOverdrive().WetGain()), FP_SUBNORMAL) << calls;
        ++calls;
    }
    // Quarter steps alone would still leave about 1e-12 after 100 calls and turn denormal after
    // roughly 300, so staying under 100 takes a final jump to 0.
    EXPECT_LT(calls, 100);
    const std::vector<float> input = Noise(1000, 0.5f, 7);
    const Stereo out = RunChain(*chain, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(out.left[i], input[i] * Swell::GainFor(1.0f)) << i;
}

TEST(EffectsWahPedal, ResonanceFollowsThePedal)
{
    for (float rate : {44100.0f, 96000.0f}) {
        // The pedal works on a logarithmic scale: its middle position gives the geometric mean of
        // the ends, sqrt(440 * 2217), about 988 Hz.
        const struct {
            float pedal;
            double hz;
        } cases[] = {{0.0f, 440.0}, {0.5f, 987.8}, {1.0f, 2217.0}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, pedal " << c.pedal);
            EXPECT_NEAR(Fx::WahPedal::CentreHz(c.pedal), c.hz, 1.0);
            // The pedal set before the wah is chosen: the reset puts the filter right there.
            auto chain = MakeChain(rate, {{Fx::kParamWahPedal, c.pedal}, {Fx::kParamFxType, Item(kWah, 7)}});
            const Stereo out = RunChain(*chain, Impulse(static_cast<size_t>(rate / 8)));
            EXPECT_NEAR(PeakFrequency(out.left, rate, 200.0, 5000.0, 200) / c.hz, 1.0, 0.05);
            EXPECT_EQ(out.left, out.right);
        }
        // Moved while playing, the filter glides over to the new position.
        SCOPED_TRACE("moved");
        auto chain = MakeChain(rate, {{Fx::kParamWahPedal, 0.0f}, {Fx::kParamFxType, Item(kWah, 7)}});
        // Set after the wah is chosen, so no reset places the filter and it has to travel from 440
        // to 2217 Hz.
        chain->ApplyParameter(Fx::kParamWahPedal, 1.0f);
        // Silence gives the glide time to finish, about 0.2 s at 96 kHz; an impulse sent earlier
        // would be measured with a moving filter.
        RunChain(*chain, std::vector<float>(20000, 0.0f));
        const Stereo out = RunChain(*chain, Impulse(static_cast<size_t>(rate / 8)));
        EXPECT_NEAR(PeakFrequency(out.left, rate, 200.0, 5000.0, 200) / 2217.0, 1.0, 0.05);
    }
}

TEST(EffectsWahPedal, SumsBothChannels)
{
    Fx::WahPedal wah;
    wah.SetSampleRate(48000.0f);
    wah.SetPedal(0.3f);
    // Comes after the rate and the pedal, because the reset places the filter at the position they
    // give.
    wah.Reset();
    std::vector<float> left(2000, 0.0f), right(2000, 0.0f);
    right[0] = 1.0f;
    wah.Process(left.data(), right.data(), 2000);

    Fx::WahPedal half;
    half.SetSampleRate(48000.0f);
    half.SetPedal(0.3f);
    half.Reset();
    std::vector<float> l(2000, 0.0f), r(2000, 0.0f);
    // Both inputs add up to 1 across the channels, so the two pedals must return identical
    // samples.
    l[0] = r[0] = 0.5f;
    half.Process(l.data(), r.data(), 2000);
    EXPECT_EQ(left, l);
    EXPECT_EQ(right, l);
    // The gain rises with the pedal: at 0.3 the factor is 0.1 * exp(0.424), about 0.153, so the
    // first sample is about 0.076.
    EXPECT_FLOAT_EQ(left[0], 0.5f * 0.1f * std::exp(1.4142135f * 0.3f));
}
