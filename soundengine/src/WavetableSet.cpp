/*
 * Builds every tone table for one sample rate inside the constructor and leaves them ready for
 * reading. Table sizes are summed first so that one large block can hold them all; each builder
 * then carves its tables from it on the constructing thread and leaves only the filling to
 * parallel loops. Squares, pulses and sawtooths are generated, mixed and filtered in place, and
 * the finished wheels are then summed by octaves and copied into row layout. A table that gets no
 * memory, or whose band limit is too high, points at the shared silent table, and later steps skip
 * it.
 */
#include "soundengine/src/WavetableSet.h"

#include "soundengine/src/ParallelFor.h"
#include "soundengine/src/WaveformSynthesis.h"
#include "soundengine/src/data/ToneWheelTables.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace Tessoly {
namespace Processor {
namespace {

using namespace ToneWheelTables;

// 85 cents above the note: where a table's harmonics stop.
const double kBandLimitRaise = std::pow(2.0, 0.07083333);

// Samples per period scale: 48 / rate x 96000, in single precision.
float TableScale(float rate) { return (48.0f / rate) * 96000.0f; }

// The rate cancels out of the length, since rate x scale is about 4,608,000: a 440 Hz note with
// multiplier 1 gets 10473 samples at any rate. The rate matters only for the cut-off below and for
// the number of harmonics.
uint32_t TableLength(float rate, int multiplier, float frequency, double limit)
{
    if (limit >= rate / 2.0)
        return 1;
    const double length =
        static_cast<double>(rate) * multiplier * static_cast<double>(TableScale(rate)) / frequency + 0.5;
    // The negated comparison also catches NaN, and the upper bound keeps the cast within 32 bits.
    if (!(length >= 1.0) || length > 4.0e8)
        return 1; // also catches a scale that overflowed
    return static_cast<uint32_t>(length);
}

} // namespace

// Callers copy this descriptor into their slots, and the static zeros it points at are shared by
// all of them, so nothing may write through it.
const Wavetable& SilentWavetable()
{
    static const float kZeros[2] = {0.0f, 0.0f};
    static const Wavetable kSilent{kZeros, 1};
    return kSilent;
}

// The raise is a factor of about 1.05 on top of the pitch class's own factor.
double WavetableSet::BandLimit(int noteEntry)
{
    return kBandLimitFactors[noteEntry % kPitchClassCount] * kNoteFrequencies[noteEntry] * kBandLimitRaise;
}

// Wheel 0 is note entry 12; the twelve entries below it belong to the bass notes.
uint32_t WavetableSet::WheelLength(float rate, int wheel)
{
    return TableLength(rate, ResolutionMultiplier(wheel), kNoteFrequencies[12 + wheel], BandLimit(12 + wheel));
}

namespace {

constexpr std::size_t kHugePage = std::size_t(1) << 21;
constexpr std::size_t kTableAlignment = 16; // floats: each table starts on a cache line

// Room for the guard sample, rounded up to whole cache lines: length 10473 needs 10474 floats and
// takes 10480.
std::size_t Rounded(uint32_t length)
{
    return (static_cast<std::size_t>(length) + 1 + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
}

// Rows of a wheel's lone table: its read step per output sample at the nominal pitch. The
// column is found by a multiplication that is exact for lengths below 2^24 and at most 4096 rows.
uint32_t AloneRows(float rate, int wheel, uint32_t length)
{
    // Length 10473 at 440 Hz and a rate of 48000 gives a step of about 96, hence 96 rows. A step
    // below 2 gains nothing from rows and keeps the plain layout.
    const double step = static_cast<double>(length) * kNoteFrequencies[12 + wheel] / rate;
    if (length <= 1 || length >= (1u << 24) || !(step >= 2.0) || step > 4096.0)
        return 1;
    return static_cast<uint32_t>(step + 0.5);
}

std::size_t AloneRounded(uint32_t length, uint32_t rows)
{
    // Must agree with mRowLength in SizeRows, or Place would reach past the table. With length
    // 10473 and 96 rows, each row holds 110 floats, 10560 in all.
    const std::size_t rowLength = (static_cast<std::size_t>(length) + 1 + rows - 1) / rows;
    return (rowLength * rows + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
}

std::size_t PairRounded(uint32_t length)
{
    return (2 * (static_cast<std::size_t>(length) + 1) + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
}

} // namespace

// Sizes every table will have, summed, so that they can share one block.
void WavetableSet::Reserve(float rate)
{
    // Counts for each wheel the interleaved pair and the lone table, for the first thirteen also
    // their two early copies, and for the first twelve an octave sum. These terms have to follow
    // the Carve calls of the builders; if the sum falls short, the last tables fall back to
    // storage of their own.
    std::size_t total = 0;
    for (int w = 0; w < kWheelCount; ++w) {
        const uint32_t L = WheelLength(rate, w);
        if (L > 1)
            total += PairRounded(L) + AloneRounded(L, AloneRows(rate, w, L)) + (w < 13 ? 2 * Rounded(L) : 0) +
                     (w < 12 ? AloneRounded(L, AloneRows(rate, w, L)) : 0);
    }
    for (int k = 0; k < kBassNoteCount; ++k) {
        const uint32_t L = TableLength(rate, 1, kNoteFrequencies[k], BandLimit(k));
        if (L > 1)
            total += Rounded(L) * (k < 12 ? 2 : 1);
    }
    if (total == 0)
        return;
    const std::size_t bytes = (total * sizeof(float) + kHugePage - 1) / kHugePage * kHugePage;
    void* block = nullptr;
    // Without the block, Carve returns null each time and the tables are allocated one by one.
    if (posix_memalign(&block, kHugePage, bytes) != 0)
        return;
    // Only a hint: the block works just as well with ordinary pages, so the result is not checked.
    madvise(block, bytes, MADV_HUGEPAGE);
    mBlock = static_cast<float*>(block);
    mBlockSize = bytes / sizeof(float);
}

WavetableSet::~WavetableSet() { std::free(mBlock); }

// Hands out the block front to back and takes nothing back. The position is kept without a lock,
// so calls belong outside the parallel loops. Sizes that are multiples of 16 floats keep each
// table on a cache line.
float* WavetableSet::Carve(std::size_t floats)
{
    if (!mBlock || mBlockUsed + floats > mBlockSize)
        return nullptr;
    float* at = mBlock + mBlockUsed;
    mBlockUsed += floats;
    std::fill(at, at + floats, 0.0f);
    return at;
}

// A table that cannot get its memory stays silent; the organ plays on without it.
void WavetableSet::Size(Wavetable& table, Storage& storage, uint32_t length)
{
    // Set first, so that each early return leaves a readable table.
    table = SilentWavetable();
    if (length <= 1)
        return;
    if (float* carved = Carve(Rounded(length))) {
        table.mSamples = carved;
        table.mLength = length;
        return;
    }
    try {
        storage.mSamples.assign(static_cast<std::size_t>(length) + 1, 0.0f);
    } catch (const std::bad_alloc&) {
        return;
    }
    table.mSamples = storage.mSamples.data();
    table.mLength = length;
}

// A wheel's main samples alone, in rows (see Wavetable::Place).
void WavetableSet::SizeAlone(int wheel, float rate)
{
    // Takes the length from the built wheel, so a wheel that went silent gets a silent lone table
    // too.
    const uint32_t length = mMain[wheel + kMainWheelBase].mLength;
    SizeRows(mMainAlone[wheel], mMainAloneStorage[wheel], length, AloneRows(rate, wheel, length));
}

void WavetableSet::SizeRows(Wavetable& table, Storage& storage, uint32_t length, uint32_t rows)
{
    table = SilentWavetable();
    if (length <= 1)
        return;
    const std::size_t floats = AloneRounded(length, rows);
    float* samples = Carve(floats);
    if (!samples) {
        try {
            storage.mSamples.assign(floats, 0.0f);
        } catch (const std::bad_alloc&) {
            return;
        }
        samples = storage.mSamples.data();
    }
    table.mSamples = samples;
    table.mLength = length;
    table.mRows = rows;
    table.mRowLength = static_cast<uint32_t>((static_cast<std::size_t>(length) + 1 + rows - 1) / rows);
    // Rounding up stays exact because index x rows is at most 2^36, far below 2^40. With 96 rows
    // of 110, index 200 falls in column 2, row 8, and is stored at 8 x 110 + 2 = 882.
    table.mRowMagic = rows > 1 ? (uint64_t(1) << 40) / rows + 1 : 0;
}

// The two tables of a wheel are read at the same position: interleaved, one cache line
// serves both.
void WavetableSet::SizePair(Wavetable& first, Wavetable& second, Storage& storage, uint32_t length)
{
    first = SilentWavetable();
    second = SilentWavetable();
    if (length <= 1)
        return;
    // Both tables live in one allocation, so they get memory or stay silent together, and the
    // single storage has to outlive both.
    float* samples = Carve(PairRounded(length));
    if (!samples) {
        try {
            storage.mSamples.assign(2 * (static_cast<std::size_t>(length) + 1), 0.0f);
        } catch (const std::bad_alloc&) {
            return;
        }
        samples = storage.mSamples.data();
    }
    first = {samples, length, 2};
    second = {samples + 1, length, 2};
}

void WavetableSet::Copy(Wavetable& to, Storage& toStorage, const Wavetable& from)
{
    Size(to, toStorage, from.mLength);
    Fill(to, from);
}

// Reads and writes through each table's own layout, so a plain or interleaved source can fill a
// rowed target. The target's stride is not applied and must be 1. The loop includes the guard
// sample.
void WavetableSet::Fill(Wavetable& to, const Wavetable& from)
{
    if (to.IsSilent() || to.mLength != from.mLength)
        return;
    float* out = const_cast<float*>(to.mSamples);
    for (uint32_t i = 0; i <= from.mLength; ++i)
        out[to.Place(i)] = from.Sample(i);
}

// Adds gain x source at (i + offset) mod L to every sample, plus a constant. Silent tables are
// left alone: the shared silent table must stay zero.
void WavetableSet::Mix(Wavetable& target, const Wavetable& source, double gain, uint32_t offset, double constant)
{
    // The length check matters as well: offsets are counted in target samples, and the source
    // index wraps at the target's length.
    if (target.IsSilent() || source.mLength != target.mLength)
        return;
    float* out = const_cast<float*>(target.mSamples);
    const uint32_t L = target.mLength, stride = target.mStride;
    uint32_t j = offset % L;
    for (uint32_t i = 0; i < L; ++i) {
        out[i * stride] = static_cast<float>(out[i * stride] + gain * source.Sample(j) + constant);
        if (++j == L)
            j = 0;
    }
    // Sample 0 has changed, so its copy at the end has to follow.
    out[L * stride] = out[0];
}

WavetableSet::WavetableSet(float rate) : mRate(rate)
{
    for (Wavetable& t : mMain)
        t = SilentWavetable();
    for (Wavetable& t : mSecond)
        t = SilentWavetable();
    for (Wavetable& t : mOctaveSum)
        t = SilentWavetable();
    for (Wavetable& t : mMainAlone)
        t = SilentWavetable();
    Reserve(rate);

    // The order counts: the low wheels are copied while still unmixed and unfiltered, and the
    // octave sums and lone tables are taken from the wheels once these are final.
    BuildWheels(rate);
    CopyLowWheels();
    BuildBassNotes(rate);
    MixSawtooths();
    FilterWheels(rate);
    BuildOctaveSums(rate);
    for (int w = 0; w < kWheelCount; ++w)
        SizeAlone(w, rate);
    ParallelFor(kWheelCount, [this](int w) { Fill(mMainAlone[w], mMain[w + kMainWheelBase]); });
}

// Wheels: squares in the main set, sawtooths in the second, sharing one sine table.
void WavetableSet::BuildWheels(float rate)
{
    for (int w = 0; w < kWheelCount; ++w)
        SizePair(mMain[w + kMainWheelBase], mSecond[w + kSecondWheelBase], mMainStorage[w + kMainWheelBase],
                 WheelLength(rate, w));
    // Each call writes only its own wheel's tables, so the calls need no lock.
    ParallelFor(kWheelCount, [this, rate](int w) {
        const uint32_t L = WheelLength(rate, w);
        Wavetable& a = mMain[w + kMainWheelBase];
        Wavetable& b = mSecond[w + kSecondWheelBase];
        if (a.IsSilent())
            return;
        try {
            const SineTable sines(L);
            const double limit = BandLimit(12 + w);
            WaveformSynthesis::Square(sines, rate, limit, const_cast<float*>(a.mSamples), a.mStride);
            WaveformSynthesis::Sawtooth(sines, rate, limit, const_cast<float*>(b.mSamples), b.mStride);
        } catch (const std::bad_alloc&) {
            // Silencing both also sets their length to 1, which makes mixing, filtering and the
            // later copies pass over this wheel.
            a = SilentWavetable();
            b = SilentWavetable();
        }
    });
}

// Copies of the lowest thirteen wheels, before mixing and filtering.
void WavetableSet::CopyLowWheels()
{
    // The second set has one bass note fewer than the main set, so from here on main table j pairs
    // with second table j - 1.
    for (int i = 0; i < 13; ++i) {
        Copy(mMain[13 + i], mMainStorage[13 + i], mMain[26 + i]);
        Copy(mSecond[12 + i], mSecondStorage[12 + i], mSecond[25 + i]);
    }
}

// Bass notes C1..C2: quarter pulses in the main set, sawtooths C1..B1 in the second.
void WavetableSet::BuildBassNotes(float rate)
{
    for (int k = 0; k < kBassNoteCount; ++k) {
        const uint32_t L = TableLength(rate, 1, kNoteFrequencies[k], BandLimit(k));
        Size(mMain[k], mMainStorage[k], L);
        if (k < 12)
            Size(mSecond[k], mSecondStorage[k], L);
    }
    ParallelFor(kBassNoteCount, [this, rate](int k) {
        const double limit = BandLimit(k);
        const uint32_t L = TableLength(rate, 1, kNoteFrequencies[k], limit);
        Wavetable& a = mMain[k];
        Wavetable* b = k < 12 ? &mSecond[k] : nullptr;
        // The two tables were sized separately, so one can be silent while the other still needs
        // filling.
        if (a.IsSilent() && (!b || b->IsSilent()))
            return;
        try {
            const SineTable sines(L);
            if (!a.IsSilent())
                WaveformSynthesis::QuarterPulse(sines, rate, limit, const_cast<float*>(a.mSamples), 1);
            if (b && !b->IsSilent())
                WaveformSynthesis::Sawtooth(sines, rate, limit, const_cast<float*>(b->mSamples), 1);
        } catch (const std::bad_alloc&) {
            a = SilentWavetable();
            if (b)
                *b = SilentWavetable();
        }
    });
}

// Mixing in the sawtooths.
void WavetableSet::MixSawtooths()
{
    // Shifted by three quarters of a period, with half the gain as a constant. Entry 12 has no
    // bass sawtooth of its own and uses the copy from wheel 0, which is the same note; Mix skips
    // it if the lengths differ.
    for (int j = 0; j <= 12; ++j) {
        const uint32_t L = mMain[j].mLength;
        Mix(mMain[j], mSecond[j], 0.44615385, static_cast<uint32_t>(0.75 * L + 0.5), 0.22307692);
    }
    // Half a period of shift, rounded up for odd lengths: 1001 samples give 501. It flips the sign
    // of the sawtooth's odd harmonics and keeps the even ones.
    for (int j = 13; j <= 25; ++j) {
        const uint32_t L = mMain[j].mLength;
        Mix(mMain[j], mSecond[j - 1], 0.44615385, static_cast<uint32_t>((L + 1) * 0.5), 0.0);
    }
    for (int j = 26; j < kMainCount; ++j) {
        const uint32_t L = mMain[j].mLength;
        Mix(mMain[j], mSecond[j - 1], 0.15, static_cast<uint32_t>((L + 1) * 0.5), 0.0);
    }
}

// Wheel filter, at the tables' virtual rate.
void WavetableSet::FilterWheels(float rate)
{
    const double scale = TableScale(rate);
    ParallelFor(kWheelCount, [this, rate, scale](int w) {
        // The rate at which reading one table sample per step plays the wheel at its nominal
        // pitch, about 4,608,000 times the multiplier; the filter's time constants are measured
        // against it.
        const double virtualRate = ResolutionMultiplier(w) * scale * rate;
        for (Wavetable* t : {&mMain[w + kMainWheelBase], &mSecond[w + kSecondWheelBase]}) {
            if (t->IsSilent())
                continue;
            WaveformSynthesis::WheelFilter(const_cast<float*>(t->mSamples), t->mLength, t->mStride,
                                           kWheelLowPassTime[w], kWheelHighPassTime[w], virtualRate);
        }
    });
}

// Leakage of one pitch class: its wheels in octave steps up to the first at 72 or above,
// weighted by load class and an 85-cent-per-semitone taper below wheel 61. Read positions
// wrap, so the higher octaves repeat within the period.
void WavetableSet::BuildOctaveSums(float rate)
{
    for (int p = 0; p < kOctaveSumCount; ++p) {
        const uint32_t length = mMain[p + kMainWheelBase].mLength;
        SizeRows(mOctaveSum[p], mOctaveSumStorage[p], length, AloneRows(rate, p, length));
    }
    ParallelFor(kOctaveSumCount, [this](int p) {
        const Wavetable& base = mMain[p + kMainWheelBase];
        if (mOctaveSum[p].IsSilent())
            return;

        struct Term {
            const Wavetable* mTable;
            double mWeight;
            double mOctave;
        };
        // Eight entries suffice: each pitch class reaches 72 or above within seven octave steps,
        // as 0, 12, .. 72 or 11, 23, .. 83.
        Term terms[8];
        int count = 0;
        for (int j = p, n = 0;; j += 12, ++n) {
            // Wheel 49, twelve semitones below 61, is weighted by 2^-0.85, about 0.55; wheel 0 by
            // about 0.05.
            const double taper = j <= 61 ? std::pow(2.0, -0.07083333 * (61 - j)) : 1.0;
            terms[count++] = {&mMain[j + kMainWheelBase], (kWheelClass[j] + 1) * taper, std::ldexp(1.0, n)};
            if (j >= 72)
                break;
        }

        const Wavetable& sums = mOctaveSum[p];
        float* out = const_cast<float*>(sums.mSamples);
        const uint32_t L = base.mLength;
        for (uint32_t i = 0; i < L; ++i) {
            const double t = static_cast<double>(i) / L;
            double sum = 0.0;
            for (int k = 0; k < count; ++k) {
                if (terms[k].mTable->IsSilent())
                    continue;
                double phase = terms[k].mOctave * t;
                // Keeps only the fraction: at t = 0.75 the wheel one octave up has phase 1.5 and
                // is read at 0.5. At may round up to the guard sample, which is valid.
                phase -= std::floor(phase);
                sum += terms[k].mWeight * terms[k].mTable->At(phase);
            }
            out[sums.Place(i)] = static_cast<float>(sum);
        }
        // The guard goes through Place like the other samples, because in row layout it does not
        // lie at the end.
        out[sums.Place(L)] = out[sums.Place(0)];
    });
}

} // namespace Processor
} // namespace Tessoly
