// The effect chain from outside: the pre-stage, the choice of effect and speaker, the gliding
// levels and the reset of a chosen effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "soundengine/tests/effects_support.h"

using namespace EffectsTest;
using Fx::Swell;

TEST(EffectsChain, EverythingOffGivesEqualChannelsScaledExactlyByTheSwell)
{
    // The block length of 333 used below does not divide 4096, so the run ends with a shorter
    // block of 100 samples.
    const std::vector<float> input = Noise(4096);
    for (float swell : {1.0f, 0.73f, 0.2f, 0.0f}) {
        SCOPED_TRACE(swell);
        auto chain = MakeChain(48000.0f, {{Fx::kParamSwell, swell}});
        // The gain is negative, so the chain inverts the signal even with everything off. Exact
        // comparison works because the expected value is the same single float product.
        const float gain = Swell::GainFor(swell);
        const Stereo out = RunChain(*chain, input, 333);
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(out.left[i], input[i] * gain) << i;
            // Compares the bits, which also tells 0.0 from -0.0; an ordinary comparison would take
            // them as equal.
            ASSERT_EQ(std::memcmp(&out.left[i], &out.right[i], sizeof(float)), 0) << i;
        }
    }
    EXPECT_FLOAT_EQ(Swell::GainFor(1.0f), -0.133f);
    // Swell 0 is not silence: its gain is a ten-thousandth of the full one, 80 dB lower.
    EXPECT_NEAR(Swell::GainFor(0.0f), -1.33e-5f, 1e-10f);
}

// An effect chosen but switched off passes the input untouched on both channels, however far
// its other settings are turned, and switched on it changes the sound; the delay's line records
// while it is off, so switched on it echoes what it heard.
TEST(EffectsChain, AChosenEffectSwitchedOffPassesTheInput)
{
    // Positions in the seven-way effect selector, to be passed through Item.
    enum { kFlanger = 1, kPhaser = 2, kChorus = 3, kDelay = 4 };
    const struct {
        const char* name;
        float rate;
        int block;
        size_t samples;
        // The parameter that turns this effect on and off, kept apart from the settings so that
        // the test can change it alone.
        uint32_t switchIndex;
        std::vector<std::pair<uint32_t, float>> settings;
        // Selects the second half of the test: listen for an echo over silence, or compare two
        // runs of the same input.
        bool echoesWhatItHeard;
    } cases[] = {
        {"flanger sweeping",
         44100.0f,
         512,
         8000,
         Fx::kParamFlanger,
         {{Fx::kParamFxType, Item(kFlanger, 7)},
          {Fx::kParamFlangRate, 1.0f},
          {Fx::kParamFlangDepth, 1.0f},
          {Fx::kParamFlangRes, 1.0f},
          {Fx::kParamFlangDelay, 1.0f}},
         false},
        {"phaser",
         48000.0f,
         77,
         5000,
         Fx::kParamPhaser,
         {{Fx::kParamFxType, Item(kPhaser, 7)},
          {Fx::kParamPhaserDepth, 1.0f},
          {Fx::kParamPhaserFeedback, 1.0f},
          {Fx::kParamPhaserRate, 1.0f}},
         false},
        {"chorus",
         48000.0f,
         300,
         6000,
         Fx::kParamChorus,
         {{Fx::kParamFxType, Item(kChorus, 7)},
          {Fx::kParamChorusType, 1.0f},
          {Fx::kParamChorusAmount, 1.0f},
          {Fx::kParamChorusStereoWidth, 1.0f},
          {Fx::kParamChorusDelay, 0.5f},
          {Fx::kParamChorusMix, 1.0f}},
         false},
        {"delay recording",
         48000.0f,
         512,
         30000,
         Fx::kParamDelay,
         {{Fx::kParamFxType, Item(kDelay, 7)},
          {Fx::kParamDelayMix, 1.0f},
          {Fx::kParamDelayTime, 0.0f},
          {Fx::kParamDelayFeedback, 0.0f}},
         true},
    };
    const float gain = Swell::GainFor(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto chain = MakeChain(c.rate);
        for (const auto& setting : c.settings)
            chain->ApplyParameter(setting.first, setting.second);
        // Comes after the settings, so the effect is chosen and fully turned up when its switch
        // goes off.
        chain->ApplyParameter(c.switchIndex, 0.0f);
        const std::vector<float> input = Noise(c.samples);
        const Stereo off = RunChain(*chain, input, c.block);
        for (size_t i = 0; i < input.size(); ++i) {
            ASSERT_EQ(off.left[i], input[i] * gain) << i;
            ASSERT_EQ(off.right[i], off.left[i]) << i;
        }

        // Only the switch changes. Choosing another effect and returning would start this one from
        // silence and lose what the delay recorded.
        chain->ApplyParameter(c.switchIndex, 1.0f);
        if (c.echoesWhatItHeard) {
            // The input is silent, so any output must come from the line. At time 0 the delay is
            // 12 ms, or 576 samples, and its echo falls well within these 2000.
            const Stereo on = RunChain(*chain, std::vector<float>(2000, 0.0f), c.block);
            EXPECT_GT(Energy(on.left), 0.0) << "the echo of what was recorded while off";
        } else {
            const Stereo on = RunChain(*chain, input, c.block);
            // Subtracting the run with the effect off leaves what the effect adds or removes. Its
            // energy must exceed a thousandth of the signal's, which is 30 dB below it.
            std::vector<float> change(input.size());
            for (size_t i = 0; i < input.size(); ++i)
                change[i] = on.left[i] - off.left[i];
            EXPECT_GT(Energy(change), 1e-3 * Energy(off.left)) << "switched on it changes the sound";
        }
    }
}

TEST(EffectsChain, SelectorsDecodeTheirItems)
{
    auto chain = MakeChain(44100.0f);
    // The item is the whole part of the value times the number of items, held to the last one:
    // 0.142 times 7 is 0.994 and gives effect 0, while 0.143 gives 1.001 and effect 1. With three
    // speakers 0.34 gives 1.02, so speaker 1. Values of 1 and above take the last item and NaN
    // takes the first.
    const struct {
        float value;
        int effect;
        int speaker;
    } cases[] = {
        {0.0f, 0, 0}, {0.142f, 0, 0}, {0.143f, 1, 0}, {0.34f, 2, 1}, {0.5f, 3, 1}, {0.6f, 4, 1},
        {0.8f, 5, 2}, {0.99f, 6, 2},  {1.0f, 6, 2},   {7.0f, 6, 2},  {NAN, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        chain->ApplyParameter(Fx::kParamFxType, c.value);
        chain->ApplyParameter(Fx::kParamAmpType, c.value);
        EXPECT_EQ(chain->EffectTypeChosen(), c.effect);
        EXPECT_EQ(chain->SpeakerTypeChosen(), c.speaker);
    }
    // The return value tells whether the chain took the index; these two are refused.
    EXPECT_FALSE(chain->ApplyParameter(38, 0.5f));
    EXPECT_FALSE(chain->ApplyParameter(118, 0.5f));
    EXPECT_TRUE(chain->ApplyParameter(Fx::kParamAmpMic, 0.5f));
}

// A timed swell change glides over 3.3 ms (five time constants) and ramps across a call, so
// even one large block has no step.
TEST(EffectsChain, TimedSwellChangeGlidesWithoutSteps)
{
    const float rate = 48000.0f;
    auto chain = MakeChain(rate, {{Fx::kParamSwell, 0.0f}});
    // GlideParameter starts the timed change, whereas ApplyParameter is used elsewhere in these
    // tests for a value that must hold at once.
    chain->GlideParameter(Fx::kParamSwell, 1.0f);
    const std::vector<float> ones(4096, 1.0f);
    const Stereo out = RunChain(*chain, ones, 4096);
    const float from = Swell::GainFor(0.0f), to = Swell::GainFor(1.0f);
    float largestStep = 0.0f;
    for (size_t i = 1; i < ones.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(out.left[i] - out.left[i - 1]));
    // A straight ramp over 4096 samples moves by about 1/4096 of the distance per sample, well
    // under this limit, while a jump at the start of the block would exceed it.
    EXPECT_LT(largestStep, std::fabs(to - from) / 1000.0f);
    // The block lasts 85 ms and the glide about 16.5 ms, so the target is reached exactly, not
    // just approached.
    EXPECT_EQ(out.left.back(), to);

    // Block by block the glide follows the stretched exponential: 95 % of the way after 3 T
    // (the stretch adds 0.7 %), all of it after 5 T.
    auto stepped = MakeChain(rate, {{Fx::kParamSwell, 0.0f}});
    stepped->GlideParameter(Fx::kParamSwell, 1.0f);
    // T is 158.4 samples at this rate, so this gives 475.
    const int threeT = static_cast<int>(3 * 0.0033 * rate);
    std::vector<float> block(static_cast<size_t>(threeT), 1.0f), right(block.size());
    stepped->Process(block.data(), right.data(), threeT);
    // The factor is 1 / (1 - e^-5), which stretches the curve so that it arrives at 5 T instead of
    // stopping 0.7 % short. At 3 T the expected share is about 0.957.
    EXPECT_NEAR((block.back() - from) / (to - from), 1.0067836549 * (1.0 - std::exp(-3.0)), 0.003);
    EXPECT_GT(stepped->SwellGain(), to); // still gliding, the gain is negative
    // The discrete approach takes two or three samples beyond 5 T.
    std::vector<float> rest(static_cast<size_t>(5 * 0.0033 * rate) + 3 - static_cast<size_t>(threeT), 1.0f),
        restRight(rest.size());
    stepped->Process(rest.data(), restRight.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(stepped->SwellGain(), to);
}

TEST(EffectsChain, ChoosingTheSameEffectAgainKeepsItsState)
{
    const std::vector<float> input = Noise(6000);
    // The delay settles near 695 samples and feeds back, so the second half of the input is heard
    // together with echoes of the first. Losing the state at the join would therefore change the
    // output.
    const auto settings = {std::pair<uint32_t, float>{Fx::kParamFxType, Item(4, 7)},
                           {Fx::kParamDelay, 1.0f},
                           {Fx::kParamDelayMix, 0.5f},
                           {Fx::kParamDelayTime, 0.05f},
                           {Fx::kParamDelayFeedback, 0.6f}};
    auto plain = MakeChain(48000.0f, settings);
    auto touched = MakeChain(48000.0f, settings);
    const Stereo a = RunChain(*plain, input);
    // The join at sample 3000 is where the effect is chosen again; the plain chain runs through it
    // undisturbed.
    std::vector<float> first(input.begin(), input.begin() + 3000), second(input.begin() + 3000, input.end());
    Stereo b1 = RunChain(*touched, first);
    touched->ApplyParameter(Fx::kParamFxType, Item(4, 7) + 0.01f); // decodes to the delay again
    Stereo b2 = RunChain(*touched, second);
    b1.left.insert(b1.left.end(), b2.left.begin(), b2.left.end());
    EXPECT_EQ(a.left, b1.left);
}

// Choosing an effect again starts it from silence; the long lines are not cleared on the audio
// thread, yet nothing of what they held before comes back.
TEST(EffectsChain, ChoosingAnEffectAgainForgetsWhatItsLinesHeld)
{
    const float rate = 48000.0f;
    const int delayEffect = 4, chorusEffect = 3, flangerEffect = 1;
    for (int effect : {delayEffect, chorusEffect, flangerEffect}) {
        SCOPED_TRACE(effect);
        // One list serves all three effects, since the selector decides which of them is heard.
        // Mix and feedback are high so that old content would stand out.
        auto chain = MakeChain(rate, {{Fx::kParamFxType, Item(effect, 7)},
                                      {Fx::kParamDelay, 1.0f},
                                      {Fx::kParamDelayMix, 1.0f},
                                      {Fx::kParamDelayTime, 0.3f},
                                      {Fx::kParamDelayFeedback, 0.9f},
                                      {Fx::kParamChorus, 1.0f},
                                      {Fx::kParamChorusMix, 1.0f},
                                      {Fx::kParamChorusDelay, 1.0f},
                                      {Fx::kParamChorusStereoWidth, 1.0f},
                                      {Fx::kParamChorusAmount, 1.0f},
                                      {Fx::kParamFlanger, 1.0f},
                                      {Fx::kParamFlangDepth, 1.0f},
                                      {Fx::kParamFlangRes, 1.0f}});
        RunChain(*chain, Noise(static_cast<size_t>(2 * rate)));
        // Another effect has to be chosen in between, because choosing the current one again keeps
        // its state.
        chain->ApplyParameter(Fx::kParamFxType, 0.0f);
        chain->ApplyParameter(Fx::kParamFxType, Item(effect, 7));
        // Two seconds of silence are about 20 passes of the 0.1 s delay, long enough for old
        // samples further back in the line to turn up. The sum must be exactly zero, so even a
        // faint tail fails.
        const Stereo out = RunChain(*chain, std::vector<float>(static_cast<size_t>(2 * rate), 0.0f));
        EXPECT_EQ(Energy(out.left) + Energy(out.right), 0.0);
    }
}

TEST(EffectsChain, ReverbStaysOffWithoutAUsableModelAndAddsToTheDrySignal)
{
    // Initialized but never given a sampling rate, so asking for the reverb must leave it off.
    auto unset = std::make_unique<EffectChain>();
    unset->Initialize();
    unset->ApplyParameter(Fx::kParamReverb, 1.0f);
    EXPECT_FALSE(unset->ReverbOn()); // no slots before a rate is set

    const float rate = 48000.0f;
    // Takes two models from each side of the border: 0 and 5 must give equal channels, 7 and 10
    // different ones.
    for (int model : {0, 5, 7, 10}) {
        SCOPED_TRACE(model);
        auto chain = MakeChain(
            rate, {{Fx::kParamVerbModel, Item(model, 11)}, {Fx::kParamReverb, 1.0f}, {Fx::kParamVerbMix, 1.0f}});
        ASSERT_TRUE(chain->ReverbOn());
        EXPECT_EQ(chain->ReverbModel(), model);
        const Stereo out = RunChain(*chain, Impulse(8192));
        bool differ = false;
        for (size_t i = 0; i < out.left.size(); ++i)
            differ |= out.left[i] != out.right[i];
        EXPECT_EQ(differ, model > 6) << "two-channel models are stereo already in the pre-stage";
        // Starts at sample 1, so the first output sample cannot satisfy the check by itself.
        EXPECT_GT(Energy(out.left, 1), 0.0);
    }
}
