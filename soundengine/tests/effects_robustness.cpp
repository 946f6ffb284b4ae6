// Every effect and speaker under random automation at every supported rate, and the ring-out
// after a loud passage: finite output, and no denormal number on the way to silence.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <random>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;

namespace {

// The effect section's parameters, without the selectors (set per case).
std::vector<uint32_t> Settings()
{
    std::vector<uint32_t> v;
    // Walks the parameter numbers from reverb to amplifier microphone and keeps those of the
    // effect section. The two selectors stay out because a random value there would switch away
    // from the pair under test.
    for (uint32_t i = Fx::kParamReverb; i <= Fx::kParamAmpMic; ++i)
        if (Fx::EngineParameters::IsEffect(i) && i != Fx::kParamFxType && i != Fx::kParamAmpType)
            v.push_back(i);
    return v;
}

float RandomValue(std::mt19937& rng)
{
    // Out of 16 draws, three on average are not finite, one may lie far outside the range, two hit
    // an end exactly and ten are ordinary values.
    switch (rng() % 16) {
    case 0: return NAN;
    case 1: return INFINITY;
    case 2: return -INFINITY;
    case 3: return std::uniform_real_distribution<float>(-5.0f, 5.0f)(rng);
    case 4: return 0.0f;
    case 5: return 1.0f;
    default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng);
    }
}

// The parameter is the sample rate; the fixture itself holds no state.
class EffectsAtRate : public testing::TestWithParam<float> {};

} // namespace

TEST_P(EffectsAtRate, RandomAutomationGivesFiniteOutput)
{
    const float rate = GetParam();
    // Seeded from the rate, so a failing run can be repeated with the same sequence.
    std::mt19937 rng(static_cast<unsigned>(rate));
    // One chain serves all 21 combinations of effect and speaker, so each starts with the settings
    // and sound the previous one left behind.
    auto chain = MakeChain(rate);
    const std::vector<uint32_t> settings = Settings();
    std::vector<float> left(4096), right(4096);
    for (int effect = 0; effect <= 6; ++effect) {
        for (int speaker = 0; speaker <= 2; ++speaker) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << ", speaker " << speaker);
            chain->ApplyParameter(Fx::kParamFxType, Item(effect, 7));
            chain->ApplyParameter(Fx::kParamAmpType, Item(speaker, 3));
            // Runs for at least an eighth of a second. The step is the block length, added at the
            // end of the body, so the last block may overshoot.
            for (size_t done = 0; done < static_cast<size_t>(rate / 8);) {
                // 1 to 2048 samples: never an empty block, and never more than the buffers hold.
                const int n = static_cast<int>(rng() % 2048) + 1;
                // Up to three changes before each block, either gliding or taking effect directly.
                for (int c = static_cast<int>(rng() % 4); c > 0; --c) {
                    const uint32_t index = settings[rng() % settings.size()];
                    if (rng() & 1)
                        chain->GlideParameter(index, RandomValue(rng));
                    else
                        chain->ApplyParameter(index, RandomValue(rng));
                }
                // About one block in eight is far above full scale, to drive the feedback paths
                // and shapers hard.
                const float level = (rng() % 8 == 0) ? 8.0f : 0.5f;
                for (int i = 0; i < n; ++i)
                    left[i] = level * (static_cast<float>(rng() % 2001) / 1000.0f - 1.0f);
                chain->Process(left.data(), right.data(), n);
                // Checked after each block and stopped at the first bad sample, since a NaN caught
                // in a feedback path would otherwise fill everything after it.
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "sample " << done + i;
                done += static_cast<size_t>(n);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, EffectsAtRate, testing::Values(22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f));

namespace {

// An initializer_list only points to its values. That works here because the table has static
// lifetime; an entry built in a function and returned would be left pointing at dead values.
struct RingOut {
    const char* name;
    std::initializer_list<std::pair<uint32_t, float>> values;
};

// The parameter is an index into kRingOuts, which also supplies the test's name.
class EffectsRingOut : public testing::TestWithParam<int> {};

// One stage per row, most with strong feedback or long tails. The flanger's resonance of 1, for
// example, feeds back 0.95 on every round, so its sound takes many rounds to die away.
const RingOut kRingOuts[] = {
    {"flanger",
     {{Fx::kParamFxType, Item(1, 7)},
      {Fx::kParamFlanger, 1.0f},
      {Fx::kParamFlangRes, 1.0f},
      {Fx::kParamFlangDepth, 0.05f},
      {Fx::kParamFlangRate, 0.5f}}},
    {"phaser",
     {{Fx::kParamFxType, Item(2, 7)},
      {Fx::kParamPhaser, 1.0f},
      {Fx::kParamPhaserFeedback, 1.0f},
      {Fx::kParamPhaserDepth, 0.6f},
      {Fx::kParamPhaserRate, 0.5f}}},
    {"chorus",
     {{Fx::kParamFxType, Item(3, 7)},
      {Fx::kParamChorus, 1.0f},
      {Fx::kParamChorusMix, 0.5f},
      {Fx::kParamChorusAmount, 1.0f},
      {Fx::kParamChorusType, 1.0f}}},
    {"delay",
     {{Fx::kParamFxType, Item(4, 7)},
      {Fx::kParamDelay, 1.0f},
      {Fx::kParamDelayMix, 0.5f},
      {Fx::kParamDelayFeedback, 0.2f},
      {Fx::kParamDelayTime, 0.0f},
      {Fx::kParamDelayTone, 0.0f}}},
    {"overdrive",
     {{Fx::kParamFxType, Item(5, 7)},
      {Fx::kParamOverdrive, 1.0f},
      {Fx::kParamOverdriveDrive, 0.7f},
      {Fx::kParamOverdriveTone, 0.0f}}},
    {"wah", {{Fx::kParamFxType, Item(6, 7)}, {Fx::kParamWahPedal, 0.0f}}},
    {"rotary",
     {{Fx::kParamAmpType, Item(1, 3)},
      {Fx::kParamLesSpeed, 1.0f},
      {Fx::kParamLesRate, 0.5f},
      {Fx::kParamLesHighDepth, 1.0f},
      {Fx::kParamLesLowWidth, 1.0f}}},
    {"amplifier",
     {{Fx::kParamAmpType, Item(2, 3)},
      {Fx::kParamAmpDrive, 0.8f},
      {Fx::kParamAmpVol, 0.5f},
      {Fx::kParamAmpReverb, 0.5f}}},
    {"reverb", {{Fx::kParamVerbModel, Item(8, 11)}, {Fx::kParamReverb, 1.0f}, {Fx::kParamVerbMix, 1.0f}}},
};

} // namespace

// Without flush-to-zero, a loud second and then a minute of silence: a recursive state that
// crawled through denormal numbers would show them in the output (and cost many times the
// loud passage's time; the benchmark measures that).
TEST_P(EffectsRingOut, SilenceAfterALoudPassageHasNoDenormals)
{
    const RingOut& c = kRingOuts[GetParam()];
    SCOPED_TRACE(c.name);
    const float rate = 22050.0f;
    auto chain = MakeChain(rate, c.values);
    RunChain(*chain, Noise(static_cast<size_t>(rate), 1.0f));
    std::vector<float> left(512), right(512);
    size_t denormals = 0;
    for (size_t done = 0; done < static_cast<size_t>(60 * rate); done += 512) {
        // Process writes its output into the same buffer, so the silence has to be restored before
        // each call; otherwise the tail would be fed back in as new input.
        std::fill(left.begin(), left.end(), 0.0f);
        chain->Process(left.data(), right.data(), 512);
        // Counts float values that are not 0 but smaller than about 1.2e-38. Counting instead of
        // stopping at the first shows how long a state lingered there.
        for (int i = 0; i < 512; ++i)
            denormals += (std::fpclassify(left[i]) == FP_SUBNORMAL) + (std::fpclassify(right[i]) == FP_SUBNORMAL);
    }
    EXPECT_EQ(denormals, 0u);
}

// The upper end is exclusive and taken from the table, so a new row is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Stages, EffectsRingOut, testing::Range(0, static_cast<int>(std::size(kRingOuts))),
                         [](const testing::TestParamInfo<int>& info) {
                             // The name becomes part of the test's name, so each row needs a
                             // unique one made of letters, digits or underscores.
                             return std::string(kRingOuts[info.param].name);
                         });
