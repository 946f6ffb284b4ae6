// The rotary speaker, measured on what it returns. Each rotor's angle is read back from the
// output: a constant input lands in the drum band, a Nyquist-rate one in the horn band, and
// with full pan widths and no amplitude modulation L - R carries -4g sin(drum) on the first
// and 4g sin(horn) (alternating) on the second.
#include <gtest/gtest.h>

#include <cmath>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;

namespace {

constexpr int kRotary = 1;
enum Mode { kStop = 0, kSlow = 1, kFast = 2 };

struct Rotors {
    std::vector<float> drum, horn; // one value per pair of samples
};

Rotors Demodulate(EffectChain& chain, size_t pairs)
{
    std::vector<float> input(2 * pairs);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.5f + ((i & 1) ? -0.5f : 0.5f);
    const Stereo out = RunChain(chain, input, 512);
    Rotors r{std::vector<float>(pairs), std::vector<float>(pairs)};
    for (size_t p = 0; p < pairs; ++p) {
        const float d0 = out.left[2 * p] - out.right[2 * p], d1 = out.left[2 * p + 1] - out.right[2 * p + 1];
        r.drum[p] = -(d0 + d1);
        r.horn[p] = d0 - d1;
    }
    return r;
}

// Times (in seconds) where a signal changes sign.
std::vector<double> Crossings(const std::vector<float>& v, double pairRate)
{
    std::vector<double> t;
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < 0.0f) != (v[i] < 0.0f))
            t.push_back(static_cast<double>(i) / pairRate);
    return t;
}

// Rotation rate over the crossings from `from` seconds on.
double Rate(const std::vector<double>& crossings, double from)
{
    size_t first = 0;
    while (first < crossings.size() && crossings[first] < from)
        ++first;
    if (crossings.size() < first + 3)
        return 0.0;
    return (crossings.size() - 1 - first) / (2.0 * (crossings.back() - crossings[first]));
}

// The first time the rotation (from successive half turns) reaches 90 % of `target` Hz.
double TimeToNinetyPercent(const std::vector<double>& crossings, double target)
{
    for (size_t i = 1; i < crossings.size(); ++i)
        if (1.0 / (2.0 * (crossings[i] - crossings[i - 1])) >= 0.9 * target)
            return 0.5 * (crossings[i] + crossings[i - 1]);
    return -1.0;
}

std::unique_ptr<EffectChain> RotaryChain(float rate, int mode, float lesRate = 0.5f)
{
    return MakeChain(rate, {{Fx::kParamAmpType, Item(kRotary, 3)},
                            {Fx::kParamLesSpeed, Item(mode, 3)},
                            {Fx::kParamLesRate, lesRate},
                            {Fx::kParamLesLowWidth, 1.0f},
                            {Fx::kParamLesHighWidth, 1.0f},
                            {Fx::kParamLesLowShape, 0.0f},
                            {Fx::kParamLesHighShape, 0.0f},
                            {Fx::kParamLesHighDepth, 0.0f},
                            {Fx::kParamLesOutput, 0.5f}});
}

} // namespace

TEST(EffectsRotary, HornAndDrumTurnAtTheirRatesAfterSpinUp)
{
    const struct {
        float rate;
        int mode;
        float lesRate;
        double drumHz, hornHz, settle, window;
    } cases[] = {
        {48000.0f, kFast, 0.5f, 5.31, 6.4, 12.0, 6.0},
        {192000.0f, kFast, 0.5f, 5.31, 6.4, 12.0, 4.0},
        {44100.0f, kFast, 1.0f, 10.62, 12.8, 12.0, 4.0},
        {22050.0f, kSlow, 0.5f, 0.49, 0.66, 24.0, 16.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, mode " << c.mode << ", LesRate " << c.lesRate);
        auto chain = RotaryChain(c.rate, c.mode, c.lesRate);
        const double pairRate = c.rate / 2.0;
        const Rotors r = Demodulate(*chain, static_cast<size_t>((c.settle + c.window) * pairRate));
        EXPECT_NEAR(Rate(Crossings(r.drum, pairRate), c.settle) / c.drumHz, 1.0, 0.01);
        EXPECT_NEAR(Rate(Crossings(r.horn, pairRate), c.settle) / c.hornHz, 1.0, 0.01);
    }
}

// From rest the distance to the target speed shrinks tenfold in 32 times the mode's inertia:
// to fast, 4.48 s for the drum and 2.88 s for the horn.
TEST(EffectsRotary, SpinsUpInItsInertiaTime)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        auto chain = RotaryChain(rate, kFast);
        const double pairRate = rate / 2.0;
        const Rotors r = Demodulate(*chain, static_cast<size_t>(8.0 * pairRate));
        EXPECT_NEAR(TimeToNinetyPercent(Crossings(r.drum, pairRate), 5.31), 32 * 0.14, 0.15);
        EXPECT_NEAR(TimeToNinetyPercent(Crossings(r.horn, pairRate), 6.4), 32 * 0.09, 0.15);
    }
}

TEST(EffectsRotary, StopModeCoastsToRestAndFreezesTheModulation)
{
    auto chain = RotaryChain(48000.0f, kFast);
    Demodulate(*chain, 240000);
    chain->ApplyParameter(Fx::kParamLesSpeed, Item(kStop, 3));
    Demodulate(*chain, 24000 * 20);
    const Rotors r = Demodulate(*chain, 24000);
    EXPECT_NEAR(r.drum.front(), r.drum.back(), 1e-3f);
    EXPECT_NEAR(r.horn.front(), r.horn.back(), 1e-3f);
    EXPECT_LT(chain->GetRotarySpeaker().HornSpeed(), 1e-4 * 6.4 * 2 * kPi / 48000.0);
}

// The rotors and their inertia run on across calls: how the engine splits its blocks changes
// nothing.
TEST(EffectsRotary, BlockSplitsDoNotChangeTheOutput)
{
    const std::vector<float> input = Noise(48000);
    std::vector<std::vector<float>> outputs;
    for (int block : {1, 37, 512, 4096}) {
        auto chain = RotaryChain(48000.0f, kFast);
        chain->ApplyParameter(Fx::kParamLesHighDepth, 1.0f);
        chain->ApplyParameter(Fx::kParamLesHighShape, 1.0f);
        chain->ApplyParameter(Fx::kParamLesLowShape, 0.7f);
        outputs.push_back(RunChain(*chain, input, block).left);
    }
    for (size_t i = 1; i < outputs.size(); ++i)
        EXPECT_EQ(outputs[i], outputs[0]) << i;
}

TEST(EffectsRotary, NoPanWidthKeepsTheChannelsEqual)
{
    auto chain = RotaryChain(48000.0f, kFast);
    chain->ApplyParameter(Fx::kParamLesLowWidth, 0.0f);
    chain->ApplyParameter(Fx::kParamLesHighWidth, 0.0f);
    chain->ApplyParameter(Fx::kParamLesHighDepth, 1.0f);
    chain->ApplyParameter(Fx::kParamLesHighShape, 1.0f);
    const Stereo out = RunChain(*chain, Noise(20000));
    EXPECT_EQ(out.left, out.right);
    EXPECT_FLOAT_EQ(chain->GetRotarySpeaker().OutputGain(), 0.4f);
}

// The Doppler ring holds the full swing of the horn's delay at every rate, so each read lies in
// what was written.
TEST(EffectsRotary, DopplerRingHoldsTheFullDepthAtEveryRate)
{
    for (float rate : {22050.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f, 384000.0f}) {
        SCOPED_TRACE(rate);
        Fx::RotarySpeaker rotary;
        rotary.SetSampleRate(rate);
        rotary.SetHighDepth(1.0f);
        EXPECT_DOUBLE_EQ(rotary.DopplerDepth(), rate / 760.0);
        EXPECT_GE(rotary.RingLength(), 2.0 * rotary.DopplerDepth() + 2.0);
        EXPECT_GE(rotary.RingLength(), Fx::RotarySpeaker::kMinRing);
    }
}
