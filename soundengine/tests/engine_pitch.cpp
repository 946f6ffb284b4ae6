// Pitches of held notes measured in the output spectrum, and the pitch-class oscillators'
// vibrato depth, rate and detune.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

constexpr float kRate = 48000.0f;

// Holds one note with a single upper footage drawn and returns 1.5 s of settled output.
std::vector<float> Hold(int note, uint32_t footage, const std::vector<std::pair<uint32_t, float>>& extra = {})
{
    Engine engine(kRate);
    engine.Processor().SetParameter(footage, 1.0f);
    engine.Processor().SetParameter(kParamUpperFlute, 1.0f);
    for (const auto& e : extra)
        engine.Processor().SetParameter(e.first, e.second);
    engine.Block(512, {NoteOn(note)});
    engine.Render(4800);
    return engine.Render(48000);
}

TEST(Pitch, HeldNotesSoundAtTheirWheels)
{
    const struct {
        int mNote;
        uint32_t mFootage;
        double mExpected;
    } cases[] = {
        {36, kParamUpperFt1, 65.406395},                  // key 0, wheel 0
        {69, kParamUpperFt1, 440.0},                      // the A above middle C
        {69, kParamUpperFt1 + 1, 880.0},                  // +12
        {69, kParamUpperFt1 + 2, 1760.0},                 // +24
        {48, kParamUpperFt1 + 3, 130.812790 * 2.9966141}, // +19 (and +40, weaker)
        {84, kParamUpperFt1, 1046.5023},                  // key 48, the top key
    };
    for (const auto& c : cases) {
        const std::vector<float> out = Hold(c.mNote, c.mFootage);
        const double peak = PeakFrequency(out, kRate, c.mExpected * 0.9, c.mExpected * 1.1);
        EXPECT_NEAR(peak, c.mExpected, c.mExpected * 2e-5) << "note " << c.mNote << " footage " << c.mFootage;
    }
}

TEST(Pitch, OctaveFootagesOfTheTopKeysFoldBack)
{
    // Key 48 (1046.5 Hz) reaches past the top wheel with its +36 footage: that wheel would be
    // 8372 Hz; it sounds wheel 72 (4186 Hz) instead. Its +31 is wheel 79, +48 is absent.
    const std::vector<float> out = Hold(84, kParamUpperFt1 + 4);
    const double folded = 4186.0063, fifth = 2793.8259;
    EXPECT_NEAR(PeakFrequency(out, kRate, folded * 0.98, folded * 1.02), folded, folded * 2e-5);
    EXPECT_NEAR(PeakFrequency(out, kRate, fifth * 0.98, fifth * 1.02), fifth, fifth * 2e-5);
    const size_t size = 1 << 18;
    const std::vector<double> m = Spectrum(out, size);
    const double bin = kRate / size;
    auto peakNear = [&](double f) {
        double peak = 0.0;
        for (size_t i = static_cast<size_t>(f * 0.99 / bin); i < f * 1.01 / bin; ++i)
            peak = std::max(peak, m[i]);
        return peak;
    };
    EXPECT_LT(peakNear(8372.0126), peakNear(folded) * 0.01);
}

TEST(Pitch, TuningMovesItsPitchClassOnly)
{
    const double sharp = 440.0 * std::pow(2.0, 50.0 / 1200.0);
    EXPECT_NEAR(PeakFrequency(Hold(69, kParamUpperFt1, {{kParamTuningC + 9, 1.0f}}), kRate, 400, 480), sharp, 0.01);
    const double flat = 440.0 * std::pow(2.0, -25.0 / 1200.0);
    EXPECT_NEAR(PeakFrequency(Hold(69, kParamUpperFt1, {{kParamTuningC + 9, 0.25f}}), kRate, 400, 480), flat, 0.01);
    EXPECT_NEAR(PeakFrequency(Hold(72, kParamUpperFt1, {{kParamTuningC + 9, 1.0f}}), kRate, 500, 540), 523.25113, 0.01);
}

// Per-sample increments of a pitch-class oscillator trace the vibrato: their ratio to the
// plain increment is 2^(sin(2 pi phase) x depth) times the class's detune factor.
struct VibratoTrace {
    double mMaxCents = -1e9, mMinCents = 1e9;
    double mMeanCents = 0.0;
    double mRate = 0.0;
};

VibratoTrace Trace(float rateValue, float depthValue, int pitchClass)
{
    Engine engine(kRate);
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamVibrato, 1.0f);
    p.SetParameter(kParamVibRate, rateValue);
    p.SetParameter(kParamVibDepth, depthValue);
    engine.Block(64, {NoteOn(60)}); // keeps the oscillators from being reduced
    const PitchOscillators& osc = engine.GetOrgan().Oscillators();
    std::vector<double> cents(96000);
    double previous = osc.Value(pitchClass);
    for (double& c : cents) {
        engine.Block(1);
        c = 1200.0 * std::log2((osc.Value(pitchClass) - previous) * kRate);
        previous = osc.Value(pitchClass);
    }
    VibratoTrace t;
    for (double c : cents) {
        t.mMaxCents = std::max(t.mMaxCents, c);
        t.mMinCents = std::min(t.mMinCents, c);
        t.mMeanCents += c / cents.size();
    }
    // Upward crossings of the middle give the rate.
    const double middle = (t.mMaxCents + t.mMinCents) / 2;
    int crossings = 0, first = -1, last = -1;
    for (size_t n = 1; n < cents.size(); ++n) {
        if (cents[n - 1] < middle && cents[n] >= middle) {
            if (first < 0)
                first = static_cast<int>(n);
            last = static_cast<int>(n);
            ++crossings;
        }
    }
    if (crossings > 1)
        t.mRate = (crossings - 1) * kRate / (last - first);
    return t;
}

// 0.01 + 12.99 x curve3(v) Hz: the knob value for a rate.
float RateValue(double hertz)
{
    const double c = (hertz - 0.01) / 12.99;
    return static_cast<float>(std::log(c * (std::exp(3.0) - 1.0) + 1.0) / 3.0);
}

TEST(Pitch, VibratoDepthAndRate)
{
    const struct {
        double mRate;
        float mDepth;
        double mExpectedCents;
    } cases[] = {
        {2.0, 1.0f, 35.0}, // slow: the whole depth
        {5.0, 0.5f, 18.0},
        {7.0, 1.0f, 35.0 * 5.15 / 7.0},  // above 5.15 Hz depth x rate stays constant
        {13.0, 1.0f, 35.0 * 5.15 / 8.7}, // and beyond 8.7 Hz the depth stays put
    };
    for (const auto& c : cases) {
        // Pitch class A, whose detune factor shifts the whole trace by a constant.
        const VibratoTrace t = Trace(RateValue(c.mRate), c.mDepth, 9);
        const double detune = 1200.0 * std::log2(1.00213432);
        EXPECT_NEAR(t.mMaxCents - detune, c.mExpectedCents, 0.05) << c.mRate;
        EXPECT_NEAR(t.mMinCents - detune, -c.mExpectedCents, 0.05) << c.mRate;
        EXPECT_NEAR(t.mRate, c.mRate, c.mRate * 0.01);
    }
}

TEST(Pitch, VibratoShiftsEachPitchClassByItsDetune)
{
    // E about 4.6 cents flat, F about 4.0 cents sharp, while the vibrato is on.
    const VibratoTrace e = Trace(RateValue(6.0), 0.0f, 4);
    const VibratoTrace f = Trace(RateValue(6.0), 0.0f, 5);
    EXPECT_NEAR(e.mMeanCents, -4.6, 0.05);
    EXPECT_NEAR(f.mMeanCents, 4.0, 0.05);

    // Switched off, the plain tuning returns.
    const double off = PeakFrequency(Hold(64, kParamUpperFt1, {{kParamVibrato, 0.0f}}), kRate, 300, 360);
    EXPECT_NEAR(off, 329.62756, 0.005);
}

TEST(Pitch, OscillatorsAreReducedOnlyWhileQuiet)
{
    Engine engine(kRate);
    engine.Block(512, {NoteOn(60)});
    const PitchOscillators& osc = engine.GetOrgan().Oscillators();
    engine.Render(48000 * 7); // 7 s: every class passes 2 pi
    for (int p = 0; p < 12; ++p)
        EXPECT_GT(osc.Value(p), 6.9) << p;
    engine.Block(512, {NoteOff(60)});
    engine.Render(4800); // the contacts open, the key frees
    ASSERT_EQ(engine.GetOrgan().Keys().ActiveCount(), 0);
    engine.Block(1);
    for (int p = 0; p < 12; ++p)
        EXPECT_LT(osc.Value(p), 2.0 * M_PI) << p;
}

} // namespace
