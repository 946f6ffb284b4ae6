// Chorus and delay, measured on what they return.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;
using Fx::Swell;

namespace {

// Positions in the seven-way effect selector.
constexpr int kChorus = 3, kDelay = 4;

// What Measure finds in one stretch of output. If the stretch is all zero every field stays 0, so
// first and last mean something only when there was a nonzero sample.
struct Pulse {
    double sum = 0.0;    // of the samples
    double centre = 0.0; // where their weight sits, from the impulse
    size_t first = 0, last = 0;
};

// Looks at samples from up to but not including to, cut off at the end of v. The sum keeps its
// sign but the centre is weighted by magnitude, so an inverted pulse still has a sensible
// position: two samples of -0.5 at 10 and 11 after the impulse give sum -1 and centre 10.5. from
// must not lie before impulseAt, as the unsigned difference would wrap.
Pulse Measure(const std::vector<float>& v, size_t from, size_t to, size_t impulseAt)
{
    Pulse p;
    double weight = 0.0;
    bool any = false;
    for (size_t i = from; i < std::min(to, v.size()); ++i) {
        // Only exact zeros are skipped, so first and last frame everything that was put out,
        // however small.
        if (v[i] == 0.0f)
            continue;
        if (!any)
            p.first = i;
        any = true;
        p.last = i;
        p.sum += v[i];
        weight += std::fabs(v[i]);
        p.centre += std::fabs(v[i]) * static_cast<double>(i - impulseAt);
    }
    if (weight > 0.0)
        p.centre /= weight;
    return p;
}

} // namespace

// With no amount and no width every voice reads at the set delay: the wet signal is the input
// delayed (by the delay plus the half sample of the interpolation kernel), negated once per voice.
TEST(EffectsChorus, WithoutAmountAndWidthIsAPureDelay)
{
    const float rate = 48000.0f;
    const float g = Swell::GainFor(1.0f);
    for (int voices = 1; voices <= 3; ++voices) {
        for (float delay : {0.0f, 0.4f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << voices << " voices, delay " << delay);
            auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(kChorus, 7)},
                                          {Fx::kParamChorus, 1.0f},
                                          {Fx::kParamChorusMix, 1.0f},
                                          {Fx::kParamChorusType, Item(voices - 1, 3)},
                                          {Fx::kParamChorusAmount, 0.0f},
                                          {Fx::kParamChorusStereoWidth, 0.0f},
                                          {Fx::kParamChorusRate, 1.0f},
                                          {Fx::kParamChorusStereoRate, 1.0f},
                                          {Fx::kParamChorusDelay, delay}});
            EXPECT_EQ(chain->GetChorus().Voices(), voices);
            // Two impulses after the smoothed values have settled, one 4321 samples after the other.
            std::vector<float> input(20000, 0.0f);
            input[6000] = 1.0f;
            // The impulses fall at different places in their blocks of 256, at 112 and 81, so a
            // delay that depended on the block position would show.
            input[10321] = 1.0f;
            const Stereo out = RunChain(*chain, input, 256);
            const double expectedCentre = chain->GetChorus().DelaySeconds() * rate + 0.5;
            // The first window ends where the second impulse enters, which keeps the two pulses
            // apart.
            const Pulse a = Measure(out.left, 6000, 10321, 6000), b = Measure(out.left, 10321, 20000, 10321);
            // g is itself negative, so the sum comes out positive: three voices give about 0.399.
            EXPECT_NEAR(a.sum, -voices * g, 1e-6);
            EXPECT_NEAR(a.centre, expectedCentre, 0.02);
            // At most three samples wide, so all voices read at the same place.
            EXPECT_LE(a.last - a.first, 2u);
            EXPECT_NEAR(b.sum, a.sum, 1e-6);
            EXPECT_NEAR(b.centre, a.centre, 1e-6);
            // Lines both pulses up at their first nonzero sample and compares their shapes.
            for (size_t i = 0; i <= a.last - a.first; ++i)
                EXPECT_NEAR(out.left[b.first + i], out.left[a.first + i], 1e-6f) << "the same kernel at any time";
            EXPECT_EQ(out.left, out.right);
        }
    }
}

TEST(EffectsChorus, SwitchAndMixDecideTheBlend)
{
    auto chain = MakeChain(44100.0f, {{Fx::kParamFxType, Item(kChorus, 7)},
                                      {Fx::kParamChorus, 0.0f},
                                      {Fx::kParamChorusMix, 0.8f},
                                      {Fx::kParamChorusAmount, 1.0f},
                                      {Fx::kParamChorusStereoWidth, 1.0f},
                                      {Fx::kParamChorusStereoRate, 0.5f}});
    EXPECT_EQ(chain->GetChorus().Mix(), 0.0f) << "the mix waits for the switch";
    const std::vector<float> input = Noise(6000);
    const Stereo off = RunChain(*chain, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(off.left[i], input[i] * Swell::GainFor(1.0f)) << i;
    // Only the switch is set; the mix of 0.8 given earlier must have been remembered and now take
    // effect.
    chain->ApplyParameter(Fx::kParamChorus, 1.0f);
    EXPECT_EQ(chain->GetChorus().Mix(), 0.8f);
    const Stereo on = RunChain(*chain, input);
    EXPECT_NE(on.left, on.right) << "the stereo oscillator moves left and right apart";
}

TEST(EffectsDelay, EchoLandsAtTheSetTimeAndRepeatsDecayByTheFeedback)
{
    const float rate = 48000.0f;
    const float g = Swell::GainFor(1.0f);
    for (float time : {0.1f, 0.3f, 0.7f}) {
        for (float feedback : {0.0f, 0.5f, 0.8f}) {
            SCOPED_TRACE(testing::Message() << "time " << time << ", feedback " << feedback);
            auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(kDelay, 7)},
                                          {Fx::kParamDelay, 1.0f},
                                          {Fx::kParamDelayMix, 1.0f},
                                          {Fx::kParamDelayTime, time},
                                          {Fx::kParamDelayFeedback, feedback},
                                          {Fx::kParamDelayTone, 0.5f},
                                          {Fx::kParamDelayDepth, 0.0f},
                                          {Fx::kParamDelayRate, 0.5f}});
            // The set time acts by its square, from 12 ms at 0 to 1 s at 1. A time of 0.3 gives
            // 0.10092 s, or 4844 samples after rounding.
            const double seconds = 0.988 * time * time + 0.012;
            const size_t l = static_cast<size_t>(std::lround(seconds * rate));
            // After a reset the delay glides up from 0; let it arrive first.
            const size_t at = static_cast<size_t>(4 * rate);
            // Leaves room for the third echo and the window around it.
            std::vector<float> input(at + 4 * l, 0.0f);
            input[at] = 1.0f;
            const Stereo out = RunChain(*chain, input);
            // Stops two samples before the nominal echo, because interpolation can spread it over
            // neighbouring samples.
            EXPECT_EQ(Energy(out.left, at, at + l - 2), 0.0) << "mix 1 leaves no dry signal";
            double previous = 0.0;
            for (int echo = 1; echo <= 3; ++echo) {
                const size_t nominal = at + static_cast<size_t>(echo) * l;
                const Pulse p = Measure(out.left, nominal - 8, nominal + 8, at);
                // Also keeps the division by the previous sum out of the case where no repeat
                // exists.
                if (echo > 1 && feedback == 0.0f) {
                    EXPECT_EQ(p.sum, 0.0) << "without feedback the echo comes once";
                    continue;
                }
                // The tolerance grows with each repeat because the rounding of l adds up: at time
                // 0.1 the delay is 1050.24 samples, so the third echo is due at 3150.7 while 3 * l
                // is 3150.
                EXPECT_NEAR(p.centre, static_cast<double>(echo * l), echo * 1.0);
                // The first echo carries just the swell gain; each later one is compared with the
                // one before it, which gives the feedback directly.
                if (echo == 1)
                    EXPECT_NEAR(p.sum, g, 1e-6);
                else
                    EXPECT_NEAR(p.sum / previous, feedback, 1e-4);
                previous = p.sum;
            }
            EXPECT_EQ(out.left, out.right);
        }
    }
}

// The stage alone: the line is fed from the left channel, so a right-only input has no echo;
// and at a rate whose longest delay exceeds the ring, the delay stops at the ring's end.
TEST(EffectsDelay, FedFromTheLeftAndBoundedToItsRing)
{
    Fx::Delay delay;
    ASSERT_TRUE(delay.Allocate());
    delay.SetSampleRate(48000.0f);
    delay.SetSwitch(1.0f, 0.0);
    delay.SetMix(1.0f, 0.0);
    delay.SetTime(0.0f);
    delay.SetFeedback(0.5f);
    // Reset follows the setters, so the run starts from silence with these values in place.
    delay.Reset();
    std::vector<float> left(20000, 0.0f), right(20000, 0.0f);
    right[100] = 1.0f;
    delay.Process(left.data(), right.data(), 20000);
    // Mix 1 removes the dry signal, so the right channel must be silent as well as free of echoes.
    EXPECT_EQ(Energy(left) + Energy(right), 0.0);

    const float rate = 1000000.0f; // one second is more than the ring's 768,000 samples
    Fx::Delay far;
    ASSERT_TRUE(far.Allocate());
    far.SetSampleRate(rate);
    far.SetSwitch(1.0f, 0.0);
    far.SetMix(1.0f, 0.0);
    far.SetTime(1.0f);
    far.SetFeedback(0.0f);
    far.SetTone(0.5f);
    far.Reset();
    // Gives the delay time to glide up to its limit before the impulse arrives.
    const size_t at = 300000;
    // Ends 100 samples after the echo expected at the ring's limit. An unbounded delay of
    // 1,000,000 samples would land beyond the end and leave no pulse to measure.
    std::vector<float> l(at + Fx::Delay::kLength + 100, 0.0f), r(l.size(), 0.0f);
    l[at] = 1.0f;
    for (size_t done = 0; done < l.size(); done += 4096) {
        const int n = static_cast<int>(std::min<size_t>(4096, l.size() - done));
        far.Process(l.data() + done, r.data() + done, n);
    }
    EXPECT_LE(far.CurrentDelaySamples(), far.MaxDelaySamples());
    EXPECT_EQ(far.RingLength(), Fx::Delay::kLength);
    // Starts one sample after the impulse, so the input itself cannot be taken for the echo.
    const Pulse p = Measure(l, at + 1, l.size(), at);
    EXPECT_NEAR(p.centre, far.MaxDelaySamples(), 1.0);
    // No swell acts on the stage alone, so the echo returns at full size and with its sign kept.
    EXPECT_NEAR(p.sum, 1.0, 1e-6);
}

// The modulation moves every 100 samples across calls, so its rate does not depend on how the
// engine splits its blocks at events.
TEST(EffectsDelay, BlockSplitsDoNotChangeTheModulation)
{
    const std::vector<float> input = Noise(96000);
    std::vector<std::vector<float>> outputs;
    // Calls of 1 and 37 samples end in the middle of a modulation step, 100 matches one step and
    // 1000 spans ten.
    for (int block : {1, 37, 100, 1000}) {
        auto chain = MakeChain(48000.0f, {{Fx::kParamFxType, Item(kDelay, 7)},
                                          {Fx::kParamDelay, 1.0f},
                                          {Fx::kParamDelayMix, 0.5f},
                                          {Fx::kParamDelayTime, 0.1f},
                                          {Fx::kParamDelayFeedback, 0.7f},
                                          {Fx::kParamDelayTone, 0.2f},
                                          {Fx::kParamDelayDepth, 1.0f},
                                          {Fx::kParamDelayRate, 0.8f}});
        outputs.push_back(RunChain(*chain, input, block).left);
    }
    // Exact equality is required. With a feedback of 0.7 a modulation step taken even one sample
    // late would also carry on into the following echoes.
    for (size_t i = 1; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i], outputs[0]) << i;
}
