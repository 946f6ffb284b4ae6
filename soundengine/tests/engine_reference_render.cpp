// Reference renderings: fixed scenarios (chords on all three sections, ExtMode, vibrato, every
// effect set at random, random block sizes, timed changes inside blocks) rendered at three
// sample rates and hashed. A change meant to keep the sound must keep every hash; a change
// meant to alter it updates the table (ZEM_PRINT_RENDER_HASHES=1 prints the new one). So that
// a wrong sound cannot be blessed with a new table, each scenario is also heard: its chord at
// the notes' pitches, silence before it, and its rise within the keys' contact time.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

constexpr uint32_t kRenderSeconds = 2;
constexpr uint32_t kLargestBlock = 1024;

// FNV-1a over the bit patterns of both channels.
class SampleHash {
public:
    void Add(const float* samples, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits;
            std::memcpy(&bits, &samples[i], sizeof bits);
            for (int b = 0; b < 4; ++b) {
                mHash ^= (bits >> (8 * b)) & 0xffu;
                mHash *= 1099511628211ull;
            }
        }
    }
    uint64_t Value() const { return mHash; }

private:
    uint64_t mHash = 14695981039346656037ull;
};

// Values from the generator's raw output, so the scenario does not hang on a library's
// distribution code.
float Unit(std::mt19937& random) { return static_cast<float>(random() >> 8) / 16777216.0f; }
uint32_t Below(std::mt19937& random, uint32_t n) { return random() % n; }

struct Scenario {
    const char* mName;
    bool mExtMode, mVibrato, mRandomEffects;
};

void Prepare(Engine& engine, const Scenario& s, std::mt19937& random)
{
    OrganProcessor& p = engine.Processor();
    for (uint32_t i = kParamLowerFt1; i <= kParamUpperSaw; ++i)
        p.SetParameter(i, Unit(random));
    p.SetParameter(kParamBass, 1.0f);
    p.SetParameter(kParamBassFlute, 0.8f);
    p.SetParameter(kParamPercFt1 + 1, 1.0f);
    p.SetParameter(kParamExtMode, s.mExtMode ? 1.0f : 0.0f);
    p.SetParameter(kParamVibrato, s.mVibrato ? 1.0f : 0.0f);
    p.SetParameter(kParamVibRate, 0.6f);
    p.SetParameter(kParamVibDepth, 0.7f);
    p.SetParameter(kParamMidiMode, 0.3f); // by split
    p.SetParameter(kParamUpperSplit, (60 + 1.5f) / 130.0f);
    p.SetParameter(kParamLowerSplit, (48 + 1.5f) / 130.0f);
    if (!s.mRandomEffects)
        return;
    for (uint32_t i = 0; i < kParamUpperKey1; ++i)
        if (EngineParameters::IsEffect(i))
            p.SetParameter(i, Unit(random));
    p.SetParameter(kParamSwell, 1.0f);
}

// Renders the scenario in random block sizes with chords and timed changes inside blocks.
uint64_t Render(float rate, const Scenario& s)
{
    std::mt19937 random(1234567u);
    Engine engine(rate);
    Prepare(engine, s, random);
    SampleHash hash;
    const uint32_t total = kRenderSeconds * static_cast<uint32_t>(rate);
    const int chord[] = {64, 67, 71, 74, 52, 55, 59, 36, 43};
    uint32_t done = 0, block = 0;
    while (done < total) {
        const uint32_t n = std::min(total - done, 1 + Below(random, kLargestBlock));
        std::vector<Event> events;
        if (block == 0)
            for (int note : chord)
                events.push_back(NoteOn(note, 100, static_cast<int32_t>(Below(random, n))));
        if (block % 7 == 3) {
            events.push_back(
                Param(kParamUpperFt1 + Below(random, 8), Unit(random), static_cast<int32_t>(Below(random, n))));
            events.push_back(Param(kParamSwell, 0.5f + 0.5f * Unit(random), static_cast<int32_t>(Below(random, n))));
        }
        if (block % 11 == 5)
            events.push_back(NoteOff(chord[Below(random, 9)], static_cast<int32_t>(Below(random, n))));
        if (block % 13 == 6)
            events.push_back(NoteOn(chord[Below(random, 9)], 90, static_cast<int32_t>(Below(random, n))));
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.mOffset < b.mOffset; });
        const std::vector<float> left = engine.Block(n, events);
        hash.Add(left.data(), left.size());
        hash.Add(engine.Right().data(), engine.Right().size());
        done += n;
        ++block;
    }
    return hash.Value();
}

const Scenario kScenarios[] = {
    {"plain", false, false, false},  {"extmode", true, false, false},  {"vibrato", false, true, false},
    {"effects", false, false, true}, {"everything", true, true, true},
};
const float kRates[] = {44100.0f, 48000.0f, 96000.0f};

// Hashes by scenario, rate.
const uint64_t kReference[5][3] = {
    {0x2a9c7766b6033245ull, 0xff6028985e42e92dull, 0xdb0aa04be6e93789ull},
    {0x612246f706d4f489ull, 0x127258fb8cfd7439ull, 0x7aed77c74391e781ull},
    {0x81a4e922a37933b1ull, 0x15693d2af0e2d4a1ull, 0x97f90fc086ff834dull},
    {0x1435b62b96d62711ull, 0x98f2164dd81a2324ull, 0x674be7fcd5ad0868ull},
    {0xf455b2a91de65a9cull, 0xe7b98ae6e0821012ull, 0xca7cbb6dd16d0710ull},
};

// Equal temperament from A = 440 Hz, which the wheels follow to within a fraction of a cent.
double NoteHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

struct Heard {
    double mBefore = 0.0; // RMS of the 50 ms before the chord
    double mRise = 0.0;   // RMS of the chord's first 20..40 ms over the steady RMS
    double mSteady = 0.0; // RMS of the last second
    double mPeak = 0.0;
    double mWorstCents = 0.0; // the note whose nearest spectral peak lies farthest off
    double mWeakestDb = 0.0;  // the weakest note's line against the strongest line
    bool mFinite = true;
};

// The scenario's registration with each note's own pitch drawn on both manuals, the chord
// pressed at once and held for 1.5 s in 512-sample blocks.
Heard Hear(float rate, const Scenario& s)
{
    std::mt19937 random(1234567u);
    Engine engine(rate);
    Prepare(engine, s, random);
    engine.Processor().SetParameter(kParamUpperFt1, 1.0f);
    engine.Processor().SetParameter(kParamLowerFt1, 1.0f);
    const uint32_t before = static_cast<uint32_t>(0.05f * rate);
    const std::vector<float> quiet = engine.Render(before);
    const int chord[] = {64, 67, 71, 74, 52, 55, 59, 36, 43};
    // The bass sounds its lowest key only.
    const int kHeard[] = {64, 67, 71, 74, 52, 55, 59, 36};
    std::vector<Event> notes;
    for (int note : chord)
        notes.push_back(NoteOn(note, 100));
    std::vector<float> out = engine.Block(512, notes);
    const std::vector<float> rest = engine.Render(static_cast<uint32_t>(1.5f * rate) - 512);
    out.insert(out.end(), rest.begin(), rest.end());

    Heard h;
    for (float x : out) {
        h.mFinite = h.mFinite && std::isfinite(x);
        h.mPeak = std::max(h.mPeak, static_cast<double>(std::fabs(x)));
    }
    h.mBefore = Rms(quiet);
    const size_t second = static_cast<size_t>(rate);
    const std::vector<float> steady(out.end() - static_cast<long>(second), out.end());
    h.mSteady = Rms(steady);
    h.mRise = Rms(out, static_cast<size_t>(0.02 * rate), static_cast<size_t>(0.04 * rate)) / h.mSteady;

    const size_t size = 1 << 18;
    const std::vector<double> m = Spectrum(steady, size);
    const double binHz = rate / size;
    const double strongest = *std::max_element(m.begin(), m.end());
    h.mWeakestDb = 0.0;
    // For each note the spectral line nearest its pitch (a local maximum no more than 40 dB
    // below the strongest line), refined by a parabola through the log magnitudes.
    const double window = s.mVibrato || s.mRandomEffects ? 1.02 : 1.005;
    const double floor = strongest * 0.01;
    for (int note : kHeard) {
        const double f = NoteHz(note);
        double nearest = 0.0, level = 0.0;
        for (size_t i = static_cast<size_t>(f / window / binHz); i * binHz <= f * window; ++i) {
            if (m[i] < floor || m[i] < m[i - 1] || m[i] < m[i + 1])
                continue;
            const double a = std::log(m[i - 1]), b = std::log(m[i]), c = std::log(m[i + 1]);
            const double at = (i + 0.5 * (a - c) / (a - 2 * b + c)) * binHz;
            if (nearest == 0.0 || std::fabs(at - f) < std::fabs(nearest - f)) {
                nearest = at;
                level = m[i];
            }
        }
        h.mWorstCents = nearest > 0.0 ? std::max(h.mWorstCents, std::fabs(1200.0 * std::log2(nearest / f))) : 1e9;
        h.mWeakestDb = std::min(h.mWeakestDb, level > 0.0 ? 20.0 * std::log10(level / strongest) : -400.0);
    }
    return h;
}

// Each scenario heard at every rate: nothing before the chord but the noise floor, the chord up
// within the keys' contact time, a level that neither vanishes nor runs away, and every note's
// line at its pitch (vibrato bends and detunes it by a few cents; the random effects, the
// rotary's Doppler shift among them, by up to a third of a semitone).
TEST(ReferenceRender, EveryScenarioSoundsItsChord)
{
    for (const Scenario& s : kScenarios) {
        const double cents = s.mRandomEffects ? 35.0 : s.mVibrato ? 10.0 : 3.0;
        for (float rate : kRates) {
            SCOPED_TRACE(std::string(s.mName) + " at " + std::to_string(static_cast<int>(rate)) + " Hz");
            const Heard h = Hear(rate, s);
            ASSERT_TRUE(h.mFinite);
            EXPECT_LT(h.mBefore, 1e-4);
            EXPECT_GT(h.mRise, 0.6);
            EXPECT_GT(h.mSteady, 0.03);
            EXPECT_LT(h.mSteady, 0.8);
            EXPECT_LT(h.mPeak, 3.0);
            EXPECT_LT(h.mWorstCents, cents);
            EXPECT_GT(h.mWeakestDb, -40.0) << "a note of the chord is missing";
        }
    }
}

TEST(ReferenceRender, EveryScenarioRendersTheReferenceSamples)
{
    const bool print = std::getenv("ZEM_PRINT_RENDER_HASHES") != nullptr;
    for (size_t s = 0; s < std::size(kScenarios); ++s) {
        if (print)
            std::printf("    {");
        for (size_t r = 0; r < std::size(kRates); ++r) {
            const uint64_t h = Render(kRates[r], kScenarios[s]);
            if (print)
                std::printf("0x%016" PRIx64 "ull%s", h, r + 1 < std::size(kRates) ? ", " : "},\n");
            else
                EXPECT_EQ(h, kReference[s][r]) << kScenarios[s].mName << " at " << kRates[r] << " Hz";
        }
    }
}

} // namespace
