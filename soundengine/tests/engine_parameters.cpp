// Decoding of the engine parameters into the organ's quantities, clamping, and the glides of
// timed level changes.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

// Each test gets a new Engine, so no setting carries over. P().SetParameter applies a value at
// once, between blocks, while a Param event given to Block arrives at its sample offset and makes
// levels glide.
class Parameters : public testing::Test {
protected:
    Engine mEngine;
    OrganProcessor& P() { return mEngine.Processor(); }
    const NoteRouter& Router() { return P().Router(); }
    const OrganSettings& Settings() { return mEngine.GetOrgan().Settings(); }
    int ActiveKeys() { return mEngine.GetOrgan().Keys().ActiveCount(); }
};

TEST_F(Parameters, DiscreteRoutingValues)
{
    struct Case {
        uint32_t mIndex;
        float mValue;
        int mExpected;
    };
    // A mode value selects item floor(value x count), capped at the last: 0.79 x 5 = 3.95 gives 3
    // and 1.0 gives 4. Channels lie one lower, since item 0 means any channel: 0.0589 x 17 = 1.001
    // is item 1, channel 0. Transposition counts octaves from item 4: 0.6 x 9 = 5.4 is item 5,
    // which is +12.
    const Case cases[] = {
        {kParamMidiMode, 1.0f, 4},
        {kParamMidiMode, 0.79f, 3},
        {kParamMidiMode, 0.0f, 0},
        {kParamUpperCh, 0.0f, -1},
        {kParamUpperCh, 0.0589f, 0},
        {kParamUpperCh, 1.0f, 15},
        {kParamMidiCh, 2.0f / 17 + 0.01f, 1},
        {kParamUpperSplit, 0.0f, -1},
        {kParamUpperSplit, 1.0f, 127},
        {kParamUpperSplit, 61.0f / 130, 60},
        {kParamUpperTranspose, 0.5f, 0},
        {kParamUpperTranspose, 0.0f, -48},
        {kParamUpperTranspose, 1.0f, 48},
        {kParamBassTranspose, 0.6f, 12},
    };
    for (const Case& c : cases) {
        P().SetParameter(c.mIndex, c.mValue);
        int got = 0;
        switch (c.mIndex) {
        case kParamMidiMode: got = Router().ModeValue(); break;
        case kParamMidiCh: got = Router().Channel(0); break;
        case kParamUpperCh: got = Router().Channel(1); break;
        case kParamUpperSplit: got = Router().Split(0); break;
        case kParamUpperTranspose: got = Router().Transpose(kUpper); break;
        case kParamBassTranspose: got = Router().Transpose(kBass); break;
        }
        EXPECT_EQ(got, c.mExpected) << "index " << c.mIndex << " value " << c.mValue;
        P().SetParameter(kParamUpperSplit, 0.0f);
    }
}

TEST_F(Parameters, OnlyARealRoutingChangeReleasesKeys)
{
    P().SetParameter(kParamMidiMode, 0.5f); // mode 2
    mEngine.Block(64, {NoteOn(40)});
    ASSERT_EQ(ActiveKeys(), 1);
    // 0.45 x 5 = 2.25 still selects item 2. Keys are released when the decoded value changes, not
    // when the stored one does.
    P().SetParameter(kParamMidiMode, 0.45f); // still mode 2
    EXPECT_EQ(ActiveKeys(), 1);
    P().SetParameter(kParamUpperCh, 0.01f);        // still any channel
    P().SetParameter(kParamUpperTranspose, 0.52f); // still 0
    EXPECT_EQ(ActiveKeys(), 1);
    mEngine.Block(64);
    EXPECT_TRUE(mEngine.Reported().empty());

    P().SetParameter(kParamMidiMode, 0.0f);
    // The release takes effect at once, without a block; its report follows in the next block.
    EXPECT_EQ(ActiveKeys(), 0);
    mEngine.Block(64);
    ASSERT_EQ(mEngine.Reported().size(), 1u); // the bass key goes back to 0
    // The bass also starts at note 36, so note 40 is its key 4.
    EXPECT_EQ(mEngine.Reported()[0].mIndex, kParamBassKey1 + 4);
    EXPECT_EQ(mEngine.Reported()[0].mValue, 0.0f);
}

TEST_F(Parameters, MidiModeTwoForcesTheBass)
{
    EXPECT_FALSE(Settings().mBassSwitch);
    P().SetParameter(kParamMidiMode, 0.5f);
    // Mode 2 switches the bass on although the Bass parameter is still 0; leaving the mode brings
    // the parameter's own value back.
    EXPECT_TRUE(Settings().mBassSwitch);
    P().SetParameter(kParamMidiMode, 0.9f);
    EXPECT_FALSE(Settings().mBassSwitch);
    P().SetParameter(kParamBass, 1.0f);
    EXPECT_TRUE(Settings().mBassSwitch);
    P().SetParameter(kParamBass, 0.0f);
    EXPECT_FALSE(Settings().mBassSwitch);
}

TEST_F(Parameters, SplitPairRule)
{
    // Upper split off, lower split at 60: no note reaches the upper manual.
    P().SetParameter(kParamMidiMode, 0.3f);
    P().SetParameter(kParamUpperSplit, 0.0f);
    P().SetParameter(kParamLowerSplit, 61.0f / 130);
    // With the lower split alone set, the upper one becomes 128, one above the highest MIDI note,
    // so no note can reach it. Notes from 60 up go to the lower manual and those below to the
    // bass.
    EXPECT_EQ(Router().Split(0), 128);
    EXPECT_EQ(Router().Split(1), 60);
    int section = -1, key = -1;
    EXPECT_TRUE(Router().Route(0, 60, section, key));
    EXPECT_EQ(section, kLower);
    EXPECT_TRUE(Router().Route(0, 84, section, key));
    EXPECT_EQ(section, kLower);
    EXPECT_TRUE(Router().Route(0, 40, section, key));
    EXPECT_EQ(section, kBass);
    // The lower split off again: the upper split returns to off.
    P().SetParameter(kParamLowerSplit, 0.0f);
    EXPECT_EQ(Router().Split(0), -1);
    EXPECT_EQ(Router().Split(1), -1);
}

TEST_F(Parameters, LevelsTuningAndAgeing)
{
    P().SetParameter(kParamBassFlute, 1.0f);
    P().SetParameter(kParamBassReed, 1.0f);
    // Flute and reed reduce each other when both are up: the upper reed alone reaches 1.0 in
    // TimedLevelChangeGlides, but 0.875 here beside a full flute. In the bass the reed gives way
    // further than the flute.
    EXPECT_FLOAT_EQ(Settings().mVoice[kBass][kFlute], 0.875f);
    EXPECT_FLOAT_EQ(Settings().mVoice[kBass][kReed], 0.625f);
    for (uint32_t base : {kParamUpperFlute, kParamLowerFlute}) {
        P().SetParameter(base, 1.0f);
        P().SetParameter(base + 1, 1.0f);
    }
    for (int manual : {kUpper, kLower}) {
        EXPECT_FLOAT_EQ(Settings().mVoice[manual][kFlute], 0.875f);
        EXPECT_FLOAT_EQ(Settings().mVoice[manual][kReed], 0.875f);
    }

    const PitchOscillators& osc = mEngine.GetOrgan().Oscillators();
    EXPECT_DOUBLE_EQ(osc.TuningFactor(9), 1.0);
    P().SetParameter(kParamTuningC + 9, 1.0f);
    // The full value is 50 cents up, a factor of about 1.0293.
    EXPECT_DOUBLE_EQ(osc.TuningFactor(9), std::pow(2.0, 50.0 / 1200.0));

    P().SetParameter(kParamContactAge, 0.5f);
    // At 0.5 no key is aged yet; at 1.0 all 49 keys of a manual are.
    EXPECT_EQ(Settings().mAgedKeys, 0);
    P().SetParameter(kParamContactAge, 1.0f);
    EXPECT_EQ(Settings().mAgedKeys, 49);

    P().SetParameter(kParamNoiseFloor, 0.0f);
    EXPECT_NEAR(20.0 * std::log10(Settings().mNoiseFloorGain), -45.7, 1e-9);
    P().SetParameter(kParamNoiseFloor, 1.0f);
    EXPECT_NEAR(20.0 * std::log10(Settings().mNoiseFloorGain), 14.2, 1e-9);

    P().SetParameter(kParamVibRate, 1.0f);
    P().SetParameter(kParamVibDepth, 1.0f);
    EXPECT_DOUBLE_EQ(osc.VibratoRate(), 13.0);
    EXPECT_DOUBLE_EQ(osc.EffectiveDepth(), 35.0 / 1200.0 * 5.15 / 8.7);
}

TEST_F(Parameters, PanicAndAllNotesOff)
{
    mEngine.Block(64, {NoteOn(60)});
    // Panic has two items, so 0.4 x 2 = 0.8 selects item 0 and releases nothing, though the value
    // is stored; 0.6 selects item 1 and releases. AllNotesOff releases even at 0.0.
    P().SetParameter(kParamPanic, 0.4f);
    EXPECT_EQ(ActiveKeys(), 1);
    float stored = 0.0f;
    P().GetParameter(kParamPanic, &stored);
    EXPECT_EQ(stored, 0.4f);
    P().SetParameter(kParamAllNotesOff, 0.0f);
    EXPECT_EQ(ActiveKeys(), 0);
    mEngine.Block(64, {NoteOn(61)});
    P().SetParameter(kParamPanic, 0.6f);
    EXPECT_EQ(ActiveKeys(), 0);
}

// Whatever comes in, values stay in 0..1 and every decoded index stays in its table.
TEST_F(Parameters, OutOfRangeValuesAreClamped)
{
    // NaN compares false with any bound, and 1.0000001f is the next float above 1, which tests the
    // upper limit at its closest.
    const float values[] = {NAN, INFINITY, -INFINITY, -5.0f, 5.0f, 1.0000001f, -0.0f};
    for (uint32_t index = 0; index < kParameterCount; ++index) {
        for (float v : values) {
            ASSERT_TRUE(P().SetParameter(index, v));
            float stored = -1.0f;
            P().GetParameter(index, &stored);
            // A stored NaN fails here too, since both comparisons are false for it.
            ASSERT_TRUE(stored >= 0.0f && stored <= 1.0f) << index << " " << v;
        }
    }
    EXPECT_GE(Router().ModeValue(), 0);
    EXPECT_LE(Router().ModeValue(), 4);
    EXPECT_LE(Settings().mAgedKeys, 49);
    // The same kind of values on the timed path, arriving while a note sounds.
    const std::vector<float> out =
        mEngine.Block(512, {NoteOn(60), Param(kParamUpperFt1, NAN, 10), Param(kParamMidiMode, -INFINITY, 20)});
    for (float s : out)
        ASSERT_TRUE(std::isfinite(s));
}

TEST_F(Parameters, TimedValuesAreClampedAndUnknownIndexesReportedOncePerBlock)
{
    // Indexes from 233 up are unknown. Two of them in one block give a single message; the next
    // block with one adds another, which makes 2.
    mEngine.Block(16, {Param(kParamUpperFt1, 1.5f), Param(500, 0.5f, 1), Param(900, 0.5f, 2)});
    float stored = 0.0f;
    P().GetParameter(kParamUpperFt1, &stored);
    EXPECT_EQ(stored, 1.0f);
    ASSERT_EQ(mEngine.Handler().mMessages.size(), 1u);
    EXPECT_EQ(mEngine.Handler().mMessages[0].mText, "## Zem V Processor - Invalid parameter ID.");
    EXPECT_EQ(mEngine.Handler().mMessages[0].mKind, 2);
    mEngine.Block(16, {Param(233, 0.5f)});
    EXPECT_EQ(mEngine.Handler().mMessages.size(), 2u);
}

// The glide is t = t + (1 / (1 - e^-5) - t) k per sample with k = 1 / (T fs + 1), landing
// exactly on the new value once t reaches 1.
TEST_F(Parameters, TimedLevelChangeGlides)
{
    const float& level = Settings().mFootage[kUpper][1];
    // T is 3.3 ms, so k = 1 / 159.4, about 0.00627.
    const double k = 1.0 / (0.0033 * 48000.0 + 1.0);
    const double stretch = 1.0067836549063043;
    mEngine.Block(1, {Param(kParamUpperFt1, 1.0f)});
    double t = 0.0;
    t = t + (stretch - t) * k;
    EXPECT_EQ(level, static_cast<float>(t));
    int samples = 1;
    // Looks one step ahead and stops before the step that would pass 1, because the engine sets
    // the level to exactly 1 there. Aiming at a target above 1 gets t there after about 795
    // samples; aimed at 1 itself it would only creep closer.
    while (t + (stretch - t) * k < 1.0) {
        mEngine.Block(1);
        t = t + (stretch - t) * k;
        ++samples;
        ASSERT_EQ(level, static_cast<float>(t)) << samples;
    }
    mEngine.Block(1);
    ++samples;
    EXPECT_EQ(level, 1.0f);
    EXPECT_NEAR(samples, 5 * 0.0033 * 48000, 3);
    EXPECT_EQ(P().Glides().Count(), 0);

    // A change during a glide restarts from the level reached.
    mEngine.Block(1, {Param(kParamUpperFt1, 0.0f)});
    mEngine.Block(99);
    // Copied, because level is a reference and moves on with the next block.
    const float reached = level;
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 1.0f);
    mEngine.Block(1, {Param(kParamUpperFt1, 0.5f)});
    t = 0.0;
    // t starts again at 0 and now leads from the level reached to 0.5.
    t = t + (stretch - t) * k;
    EXPECT_EQ(level, static_cast<float>(reached + (0.5 - static_cast<double>(reached)) * t));

    // Flute and reed glide together.
    mEngine.Block(1, {Param(kParamUpperReed, 1.0f)});
    // The footage glide, just one sample old, is still running; the reed change adds one for the
    // reed and one for the flute.
    EXPECT_EQ(P().Glides().Count(), 3);
    mEngine.Block(2000);
    EXPECT_EQ(P().Glides().Count(), 0);
    EXPECT_EQ(Settings().mVoice[kUpper][kReed], 1.0f);
}

TEST_F(Parameters, ImmediateChangesDoNotGlide)
{
    P().SetParameter(kParamUpperFt1 + 1, 1.0f);
    EXPECT_EQ(Settings().mFootage[kUpper][2], 1.0f);
    EXPECT_EQ(P().Glides().Count(), 0);
}

} // namespace
