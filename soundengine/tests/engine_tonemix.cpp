// The tone mix: percussion envelope and triggering, the bass voice, the voice model, the saw
// voices, tremolo and the noise floor.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

constexpr double kRate = 48000.0;
constexpr double kStretch = 1.0067836549063043;

// Samples until the percussion of one key has decayed to its sustain.
int PercussionDecay(bool longDecay, std::vector<double>* levels = nullptr)
{
    Engine engine;
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamPercFt1, 1.0f);
    p.SetParameter(kParamPercLong, longDecay ? 1.0f : 0.0f);
    const Percussion& perc = engine.GetOrgan().PercussionState();
    engine.Block(1, {NoteOn(60)});
    int n = 0;
    while (perc.CurrentPhase() != Percussion::kDecaying && n < 48000) {
        engine.Block(1);
        ++n;
    }
    int samples = 0;
    while (perc.CurrentPhase() == Percussion::kDecaying && samples < 96000) {
        if (levels)
            levels->push_back(perc.Level());
        engine.Block(1);
        ++samples;
    }
    return samples;
}

TEST(Percussion, DecaysInFiveTimeConstants)
{
    for (bool longDecay : {false, true}) {
        std::vector<double> levels;
        const int samples = PercussionDecay(longDecay, &levels);
        const double t = longDecay ? 0.15 : 0.04;
        EXPECT_NEAR(samples, 5 * t * kRate, 3) << longDecay;
        // An exponential approach stretched to reach 0 exactly: level + (-s + 1 - level) k.
        const double k = 1.0 / (kRate * t + 1.0);
        double level = 1.0 + (-0.006783654906304231 - 1.0) * k; // the trigger's own sample decays once
        ASSERT_DOUBLE_EQ(levels[0], level);
        for (size_t i = 1; i < levels.size(); ++i) {
            level = level + (-0.006783654906304231 - level) * k;
            ASSERT_DOUBLE_EQ(levels[i], level) << i;
        }
        EXPECT_NEAR(levels[static_cast<size_t>(t * kRate)], std::exp(-1.0) * kStretch - (kStretch - 1.0), 1e-3);
    }
}

TEST(Percussion, SingleTriggerAndRecovery)
{
    Engine engine;
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamPercFt1, 1.0f);
    const Percussion& perc = engine.GetOrgan().PercussionState();
    engine.Block(512, {NoteOn(60)});
    engine.Render(4800);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kDecaying);
    engine.Render(9600);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kSustained);
    // A second key while the first is held does not trigger again.
    engine.Block(512, {NoteOn(64)});
    engine.Render(2400);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kSustained);
    EXPECT_EQ(perc.HeldUpper(), 2);
    // All keys up: recovery, back to idle once the level is at 1.
    engine.Block(512, {NoteOff(60), NoteOff(64)});
    engine.Render(960);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kRecovering);
    // A key during recovery continues the decay from the level reached.
    const double reached = perc.Level();
    engine.Block(1, {NoteOn(67)});
    while (perc.CurrentPhase() == Percussion::kRecovering)
        engine.Block(1);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kDecaying);
    EXPECT_LT(perc.Level(), 1.0);
    EXPECT_GT(perc.Level(), reached * 0.5);
    engine.Block(512, {NoteOff(67)});
    engine.Render(48000);
    EXPECT_EQ(perc.CurrentPhase(), Percussion::kIdle);
    EXPECT_EQ(perc.Level(), 1.0);
}

TEST(Percussion, TheFootageIsHeardOnlyThroughTheEnvelope)
{
    // With PercFt1 the 4-foot footage feeds the percussion: while it decays the output
    // falls, whatever the footage's own level.
    Engine engine;
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamPercFt1, 1.0f);
    p.SetParameter(kParamUpperFlute, 1.0f);
    engine.Block(512, {NoteOn(69)});
    const std::vector<float> out = engine.Render(24000);
    const double early = Rms(out, 960, 1440), later = Rms(out, 2880, 3360), sustained = Rms(out, 14400, 14880);
    EXPECT_GT(early, later * 1.5);
    EXPECT_GT(later, sustained * 2);
    EXPECT_GT(sustained, 0.0);
}

TEST(Bass, WaitsForItsPhaseThenRises)
{
    Engine engine;
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamMidiMode, 0.5f); // every note to the bass
    p.SetParameter(kParamBassFlute, 1.0f);
    const BassVoice& bass = engine.GetOrgan().Bass();
    engine.Block(1, {NoteOn(36)});
    int n = 0;
    while (bass.CurrentState() != BassVoice::kWaiting && n < 4800) {
        engine.Block(1);
        ++n;
    }
    ASSERT_EQ(bass.CurrentState(), BassVoice::kWaiting);
    int waited = 0;
    while (bass.CurrentState() == BassVoice::kWaiting) {
        engine.Block(1);
        ++waited;
    }
    // At most one period of C1 (30.6 ms), then the attack.
    EXPECT_LE(waited, static_cast<int>(kRate / 32.703197) + 1);
    EXPECT_GT(waited, static_cast<int>(kRate / 32.703197 / 8) - 1);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kAttack);
    const std::vector<float> out = engine.Render(9600);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kSustained);
    EXPECT_GT(Rms(out, 4800), 0.01);
}

TEST(Bass, ALowerKeyTakesOver)
{
    Engine engine;
    engine.Processor().SetParameter(kParamMidiMode, 0.5f);
    const BassVoice& bass = engine.GetOrgan().Bass();
    engine.Block(512, {NoteOn(40)});
    engine.Render(4800);
    EXPECT_EQ(bass.Key(), 4);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kSustained);
    engine.Block(512, {NoteOn(44)}); // higher: nothing changes
    engine.Render(4800);
    EXPECT_EQ(bass.Key(), 4);
    engine.Block(512, {NoteOn(38)});
    engine.Render(4800);
    EXPECT_EQ(bass.Key(), 2);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kSustained);
    // Releasing the bass key hands the bass to the lowest key still held.
    engine.Block(512, {NoteOff(38)});
    engine.Render(4800);
    EXPECT_EQ(bass.Key(), 4);
    engine.Block(512, {NoteOff(40), NoteOff(44)});
    engine.Render(48000);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kIdle);
}

TEST(Bass, LowerKeysPlayTheBassWhileTheSwitchIsOff)
{
    Engine engine;
    engine.Processor().SetParameter(kParamMidiMode, 0.7f); // every note to the lower manual
    const BassVoice& bass = engine.GetOrgan().Bass();
    engine.Block(512, {NoteOn(47), NoteOn(50)}); // lower keys 11 and 14
    engine.Render(4800);
    EXPECT_EQ(bass.Key(), 11);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kSustained);
    engine.Processor().SetParameter(kParamBass, 1.0f); // now only bass keys count
    engine.Render(48000);
    EXPECT_EQ(bass.CurrentState(), BassVoice::kIdle);
}

// Renders 0.5 s of one note in a configuration.
std::vector<float> Play(int note, const std::vector<std::pair<uint32_t, float>>& settings, int channel = 0)
{
    Engine engine;
    for (const auto& s : settings)
        engine.Processor().SetParameter(s.first, s.second);
    engine.Block(512, {NoteOn(note, 127, 0, channel)});
    return engine.Render(24000);
}

TEST(ToneMix, SawLevelsMatterOnlyInExtMode)
{
    const std::vector<std::pair<uint32_t, float>> base = {{kParamUpperFt1, 1.0f}, {kParamUpperFlute, 1.0f}};
    auto with = [&](std::vector<std::pair<uint32_t, float>> s, float saw, bool ext) {
        s.push_back({kParamUpperSaw, saw});
        s.push_back({kParamExtMode, ext ? 1.0f : 0.0f});
        return Play(69, s);
    };
    EXPECT_EQ(with(base, 0.0f, false), with(base, 1.0f, false));
    EXPECT_NE(with(base, 0.0f, true), with(base, 1.0f, true));
}

TEST(ToneMix, TremoloActsOnTheUpperManualOnly)
{
    const std::vector<std::pair<uint32_t, float>> lower = {
        {kParamMidiMode, 0.7f}, {kParamLowerFt1, 1.0f}, {kParamLowerFlute, 1.0f}, {kParamTremDepth, 1.0f}};
    auto tremolo = [](std::vector<std::pair<uint32_t, float>> s, bool on) {
        s.push_back({kParamTremolo, on ? 1.0f : 0.0f});
        return s;
    };
    EXPECT_EQ(Play(69, tremolo(lower, false)), Play(69, tremolo(lower, true)));

    const std::vector<std::pair<uint32_t, float>> upper = {
        {kParamUpperFt1, 1.0f}, {kParamUpperFlute, 1.0f}, {kParamTremDepth, 1.0f}, {kParamTremRate, 0.0f}};
    const std::vector<float> plain = Play(69, tremolo(upper, false)), trembling = Play(69, tremolo(upper, true));
    // At 1 Hz the square's low half (0.5 .. 1 s of its phase) lies past this half second, but
    // its high half leaves the level alone.
    EXPECT_NEAR(Rms(trembling, 2400, 12000), Rms(plain, 2400, 12000), Rms(plain, 2400, 12000) * 0.01);
    Engine engine;
    for (const auto& s : tremolo(upper, true))
        engine.Processor().SetParameter(s.first, s.second);
    engine.Block(512, {NoteOn(69)});
    const std::vector<float> second = engine.Render(48000);
    EXPECT_LT(Rms(second, 38400, 43200), Rms(second, 9600, 14400) * 0.1); // low gain 0.0316
}

TEST(ToneMix, VoiceModelInvertsTheOutput)
{
    const std::vector<std::pair<uint32_t, float>> base = {{kParamUpperFt1, 1.0f}, {kParamUpperFlute, 1.0f}};
    auto model = [&](bool on) {
        std::vector<std::pair<uint32_t, float>> s = base;
        s.push_back({kParamVoiceModel, on ? 1.0f : 0.0f});
        return Play(48, s);
    };
    const std::vector<float> off = model(false), on = model(true);
    double cross = 0.0, a = 0.0, b = 0.0;
    for (size_t i = 4800; i < off.size(); ++i) {
        cross += static_cast<double>(off[i]) * on[i];
        a += static_cast<double>(off[i]) * off[i];
        b += static_cast<double>(on[i]) * on[i];
    }
    EXPECT_LT(cross / std::sqrt(a * b), -0.5);
}

TEST(ToneMix, TheNoiseFloorScalesLeakageNoiseAndHum)
{
    // No footage drawn, no key: what remains is leakage, noise and hum, all scaled by the
    // noise floor gain (-45.7 dB at 0, +14.2 dB at 1).
    auto floorAt = [](float value) {
        Engine engine;
        engine.Processor().SetParameter(kParamNoiseFloor, value);
        return engine.Render(24000);
    };
    const std::vector<float> quiet = floorAt(0.0f), loud = floorAt(1.0f);
    ASSERT_GT(Rms(quiet), 0.0);
    EXPECT_NEAR(20.0 * std::log10(Rms(loud) / Rms(quiet)), 59.9, 0.01);
    // The mains hum is in it: 50 Hz stands out.
    EXPECT_NEAR(PeakFrequency(loud, kRate, 40, 60), 50.0, 0.05);
}

} // namespace
