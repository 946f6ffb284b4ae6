// The tone-wheel tables: lengths and band limits at the common rates, the octave sums, the
// contact noise, silent tables, rebuilding and sharing between instances.
#include "EngineTestSupport.h"

#include "soundengine/src/WavetableCache.h"
#include "soundengine/src/data/ToneWheelTables.h"

#include <gtest/gtest.h>

#include <kiss_fft.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace Tessoly::Processor;
using namespace Tessoly::Processor::Testing;

namespace {

const float kRates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};

TEST(Wavetables, NoteFrequenciesAreExactOctavesOfTheFirstTwelve)
{
    const float* f = ToneWheelTables::kNoteFrequencies;
    EXPECT_EQ(f[0], 32.703197f);
    EXPECT_EQ(f[9], 55.0f);
    EXPECT_EQ(f[12], 65.406395f);
    EXPECT_EQ(f[45], 440.0f);
    EXPECT_EQ(f[95], 7902.1328f);
    for (int n = 12; n < kNoteCount; ++n)
        EXPECT_EQ(f[n], 2.0f * f[n - 12]);
}

TEST(Wavetables, WheelLengthsDoNotDependOnTheRate)
{
    const struct {
        int mWheel;
        uint32_t mLength;
    } cases[] = {{0, 70452}, {53, 3299}, {54, 6227}, {71, 2333}, {72, 4403}, {83, 3499}};
    for (float rate : kRates) {
        const auto set = WavetableCache::Acquire(rate);
        ASSERT_NE(set, nullptr);
        for (const auto& c : cases) {
            EXPECT_EQ(set->WheelMain(c.mWheel).mLength, c.mLength) << rate << " wheel " << c.mWheel;
            EXPECT_EQ(set->WheelSecond(c.mWheel).mLength, c.mLength);
        }
        uint32_t shortest = UINT32_MAX;
        for (int w = 0; w < kWheelCount; ++w)
            shortest = std::min(shortest, set->WheelMain(w).mLength);
        EXPECT_EQ(shortest, 2333u);
    }
}

// Energy of the table's period above half the rate, relative to all of it: a table of
// length L holds one period, so DFT bin h is harmonic h of the wheel.
double AliasedShare(const Wavetable& table, double frequency, double rate)
{
    const int n = static_cast<int>(table.mLength);
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = {table.Sample(i), 0.0f};
    kiss_fft(cfg, in.data(), out.data());
    kiss_fft_free(cfg);
    double total = 0.0, above = 0.0;
    for (int h = 1; h <= n / 2; ++h) {
        const double e = static_cast<double>(out[h].r) * out[h].r + static_cast<double>(out[h].i) * out[h].i;
        total += e;
        if (h * frequency >= rate / 2)
            above += e;
    }
    return above / total;
}

TEST(Wavetables, NoHarmonicReachesHalfTheRate)
{
    for (float rate : kRates) {
        const auto set = WavetableCache::Acquire(rate);
        for (int w : {0, 30, 53, 60, 71, 83}) {
            const double f = ToneWheelTables::kNoteFrequencies[12 + w];
            const int periods = ToneWheelTables::ResolutionMultiplier(w);
            // A table of a high wheel holds `periods` periods: its harmonics lie at multiples.
            EXPECT_LT(AliasedShare(set->WheelMain(w), f / periods, rate), 1e-9) << rate << " wheel " << w;
            EXPECT_LT(AliasedShare(set->WheelSecond(w), f / periods, rate), 1e-9) << rate << " wheel " << w;
        }
        for (int k : {0, 12}) {
            const double f = ToneWheelTables::kNoteFrequencies[k];
            EXPECT_LT(AliasedShare(set->Main(k), f, rate), 1e-9) << rate << " bass " << k;
        }
    }
}

TEST(Wavetables, TheBandStopsJustBelowHalfTheRate)
{
    // The unfiltered sawtooth of C1 at 48 kHz: the band limit lies 85 cents above the note,
    // so it holds the harmonics up to 699 (22.9 kHz) and nothing from 700 on.
    const auto set = WavetableCache::Acquire(48000.0f);
    const Wavetable& saw = set->Second(0);
    const int n = static_cast<int>(saw.mLength);
    kiss_fft_cfg cfg = kiss_fft_alloc(n, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> in(n), out(n);
    for (int i = 0; i < n; ++i)
        in[i] = {saw.Sample(i), 0.0f};
    kiss_fft(cfg, in.data(), out.data());
    kiss_fft_free(cfg);
    auto level = [&](int h) { return std::hypot(out[h].r, out[h].i) / std::hypot(out[1].r, out[1].i); };
    EXPECT_NEAR(level(699), 1.0 / 699, 2e-4);
    EXPECT_LT(level(700), 1e-6);
}

// Each octave sum holds its wheels in octave steps up to the first from 72 on, weighted by
// class and taper, read at wrapping positions.
TEST(Wavetables, OctaveSumsFollowTheirWheels)
{
    const auto set = WavetableCache::Acquire(48000.0f);
    for (int p : {0, 11}) {
        const Wavetable& sum = set->OctaveSum(p);
        ASSERT_EQ(sum.mLength, set->WheelMain(p).mLength);
        int wheels = 0;
        for (uint32_t i : {0u, 1u, 777u, sum.mLength / 3, sum.mLength - 1}) {
            const double t = static_cast<double>(i) / sum.mLength;
            double expected = 0.0;
            wheels = 0;
            for (int j = p, n = 0;; j += 12, ++n) {
                const double taper = j <= 61 ? std::pow(2.0, -0.07083333 * (61 - j)) : 1.0;
                double phase = std::ldexp(t, n);
                phase -= std::floor(phase);
                expected += (ToneWheelTables::kWheelClass[j] + 1) * taper * set->WheelMain(j).At(phase);
                ++wheels;
                if (j >= 72)
                    break;
            }
            EXPECT_NEAR(sum.Sample(i), expected, 1e-5) << p << " " << i;
        }
        EXPECT_EQ(wheels, 7);
        EXPECT_EQ(sum.Sample(sum.mLength), sum.Sample(0));
    }
}

TEST(Wavetables, ContactNoiseLength)
{
    const struct {
        float mRate;
        uint32_t mLength;
    } cases[] = {{44100.0f, 441}, {48000.0f, 480}, {96000.0f, 960}, {192000.0f, 960}, {8000.0f, 80}};
    for (const auto& c : cases)
        EXPECT_EQ(ContactNoise::LengthFor(c.mRate), c.mLength) << c.mRate;
    Engine engine(44100.0f);
    const ContactNoise& noise = engine.GetOrgan().Noise();
    ASSERT_EQ(noise.Length(), 441u);
    float peak = 0.0f;
    for (uint32_t i = 0; i < noise.Length(); ++i)
        peak = std::max(peak, std::fabs(noise.Samples()[i]));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(noise.Samples()[noise.Length()], noise.Samples()[0]);
}

// At 8 kHz the wheels from 71 up would alias and are silent; the shared silent table stays
// zero and the leakage carries no offset from it.
TEST(Wavetables, SilentTablesStaySilent)
{
    const auto set = WavetableCache::Acquire(8000.0f);
    for (int w = 0; w < kWheelCount; ++w)
        EXPECT_EQ(set->WheelMain(w).IsSilent(), w >= 71) << w;
    EXPECT_EQ(SilentWavetable().mSamples[0], 0.0f);
    EXPECT_EQ(SilentWavetable().mSamples[1], 0.0f);
    EXPECT_TRUE(set->WheelSecond(80).IsSilent());
    for (int p = 0; p < 12; ++p)
        EXPECT_FALSE(set->OctaveSum(p).IsSilent());

    // Every table has a mean close to zero; none carries the silent table's constant.
    for (int w = 0; w < 71; ++w) {
        const Wavetable& t = set->WheelMain(w);
        double mean = 0.0;
        for (uint32_t i = 0; i < t.mLength; ++i)
            mean += t.Sample(i);
        EXPECT_LT(std::fabs(mean / t.mLength), 0.05) << w;
    }
}

TEST(Wavetables, SameRateTwiceRebuildsNothing)
{
    Engine engine(48000.0f);
    const WavetableSet* before = engine.GetOrgan().Tables();
    const float rate = 48000.0f;
    EXPECT_TRUE(engine.Processor().SetUpProcessing(&rate));
    EXPECT_EQ(engine.GetOrgan().Tables(), before);

    // A refused rate keeps the tables and the rate.
    for (float bad : {0.0f, -1.0f, NAN}) {
        EXPECT_FALSE(engine.Processor().SetUpProcessing(&bad));
        EXPECT_EQ(engine.GetOrgan().Tables(), before);
        EXPECT_EQ(engine.Processor().SampleRate(), 48000.0f);
    }
}

TEST(Wavetables, ARateChangeRebuildsAndKeepsTheQuantitiesInHertz)
{
    Engine engine(48000.0f);
    OrganProcessor& p = engine.Processor();
    p.SetParameter(kParamVibRate, 0.7f);
    const double rate48 = p.GetOrgan().Oscillators().VibratoRate();
    const float rate = 96000.0f;
    ASSERT_TRUE(p.SetUpProcessing(&rate));
    EXPECT_EQ(p.GetOrgan().Tables()->Rate(), 96000.0f);
    EXPECT_DOUBLE_EQ(p.GetOrgan().Oscillators().VibratoRate(), rate48);
    EXPECT_NEAR(p.GetOrgan().Settings().mPercussionDecay, 1.0 / (96000.0 * 0.04 + 1.0), 1e-15);
}

// The two tables of a wheel are read at one position: they lie interleaved, and a table's
// period starts on a cache line.
TEST(Wavetables, AWheelsTablesAreInterleaved)
{
    for (float rate : kRates) {
        const auto set = WavetableCache::Acquire(rate);
        for (int w = 0; w < kWheelCount; ++w) {
            const Wavetable& a = set->WheelMain(w);
            const Wavetable& b = set->WheelSecond(w);
            ASSERT_EQ(a.mStride, 2u) << w;
            ASSERT_EQ(b.mSamples, a.mSamples + 1) << w;
            EXPECT_EQ(reinterpret_cast<uintptr_t>(a.mSamples) % 64, 0u) << w;
        }
    }
}

// The lone main tables lie in rows, one per position read in an output sample: every
// position must still hold its own sample, each place taken once, and consecutive reads at
// the nominal pitch fall next to each other.
TEST(Wavetables, ALoneTableHoldsEveryPositionOfItsWheel)
{
    for (float rate : kRates) {
        const auto set = WavetableCache::Acquire(rate);
        for (int w = 0; w < kWheelCount; ++w) {
            const Wavetable& main = set->WheelMain(w);
            const Wavetable& alone = set->WheelMainAlone(w);
            ASSERT_EQ(alone.mLength, main.mLength) << rate << " wheel " << w;
            if (alone.IsSilent())
                continue;
            EXPECT_GT(alone.mRows, 1u) << rate << " wheel " << w;
            std::vector<bool> taken(static_cast<size_t>(alone.mRows) * alone.mRowLength, false);
            for (uint32_t i = 0; i <= main.mLength; ++i) {
                const uint32_t at = alone.Place(i);
                ASSERT_LT(at, taken.size()) << rate << " wheel " << w << " position " << i;
                ASSERT_FALSE(taken[at]) << rate << " wheel " << w << " position " << i;
                taken[at] = true;
                ASSERT_EQ(alone.mSamples[at], main.Sample(i)) << rate << " wheel " << w << " position " << i;
            }
            const uint32_t start = main.mLength / 3;
            EXPECT_EQ(alone.Place(start + alone.mRows), alone.Place(start) + 1) << rate << " wheel " << w;
        }
    }
}

// An octave sum is read at the positions of its pitch class's lowest wheel, so it lies in
// that wheel's rows: every position at its own place, the copy of position 0 at the end.
TEST(Wavetables, AnOctaveSumLiesInTheRowsOfItsWheel)
{
    for (float rate : kRates) {
        const auto set = WavetableCache::Acquire(rate);
        for (int p = 0; p < WavetableSet::kOctaveSumCount; ++p) {
            const Wavetable& sum = set->OctaveSum(p);
            const Wavetable& alone = set->WheelMainAlone(p);
            ASSERT_EQ(sum.mLength, alone.mLength) << rate << " class " << p;
            if (sum.IsSilent())
                continue;
            EXPECT_EQ(sum.mRows, alone.mRows) << rate << " class " << p;
            std::vector<bool> taken(static_cast<size_t>(sum.mRows) * sum.mRowLength, false);
            for (uint32_t i = 0; i <= sum.mLength; ++i) {
                const uint32_t at = sum.Place(i);
                ASSERT_LT(at, taken.size()) << rate << " class " << p << " position " << i;
                ASSERT_FALSE(taken[at]) << rate << " class " << p << " position " << i;
                taken[at] = true;
            }
            EXPECT_EQ(sum.Sample(sum.mLength), sum.Sample(0)) << rate << " class " << p;
        }
    }
}

TEST(Wavetables, InstancesAtOneRateShareOneSet)
{
    Engine first(48000.0f), second(48000.0f), other(44100.0f);
    EXPECT_EQ(first.GetOrgan().Tables(), second.GetOrgan().Tables());
    EXPECT_NE(first.GetOrgan().Tables(), other.GetOrgan().Tables());
}

TEST(Wavetables, ConcurrentInstancesBuildOneSet)
{
    const float rate = 32000.0f; // a rate no other test holds
    std::vector<std::shared_ptr<const WavetableSet>> sets(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < sets.size(); ++i)
        threads.emplace_back([&sets, i, rate] { sets[i] = WavetableCache::Acquire(rate); });
    for (std::thread& t : threads)
        t.join();
    for (const auto& s : sets)
        EXPECT_EQ(s.get(), sets[0].get());
}

} // namespace
