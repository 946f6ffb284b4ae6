#include "soundengine/src/WheelReader.h"

#include "soundengine/src/VectorWidth.h"
#include "soundengine/src/data/WheelLevelTables.h"

#include <algorithm>

#include <immintrin.h>

namespace Tessoly {
namespace Processor {
namespace {

// Oscillator values below which note frequency x value stays below 2^31 for every wheel (the
// highest is 7902 Hz), so that a 32-bit truncation finds the integer part exactly.
constexpr double kSmallOscillator = 250000.0;

inline int32_t Position(double frequency, double value, double length)
{
    const double x = frequency * value;
    const double fraction = x - static_cast<double>(static_cast<int64_t>(x)); // never negative
    return static_cast<int32_t>(fraction * length + 0.5);
}

} // namespace

WheelReader::WheelReader() : mLoadGains(WheelLevelTables::LoadGains())
{
    for (int w = 0; w < kWheelCount; ++w) {
        mFrequency[w] = ToneWheelTables::kNoteFrequencies[12 + w];
        mPitchClass[w] = static_cast<uint8_t>(w % kPitchClassCount);
    }
    Bind(nullptr, nullptr, nullptr, nullptr);
    SetVoiceModel(false);
}

void WheelReader::Bind(const WavetableSet* tables, const PitchOscillators* oscillators, const uint8_t* upperLoad,
                       const uint8_t* lowerLoad)
{
    mOscillators = oscillators;
    mUpperLoad = upperLoad;
    mLowerLoad = lowerLoad;
    for (int w = 0; w < kWheelCount; ++w) {
        const Wavetable& main = tables ? tables->WheelMain(w) : SilentWavetable();
        mMainTable[w] = main.mSamples;
        mMainStride[w] = main.mStride;
        mLength[w] = static_cast<int32_t>(main.mLength);
        mLengthValue[w] = main.mLength;
        const Wavetable& second = tables ? tables->WheelSecond(w) : SilentWavetable();
        const bool secondUsable = second.mLength == main.mLength;
        mSecondTable[w] = secondUsable ? second.mSamples : SilentWavetable().mSamples;
        mSecondStride[w] = secondUsable ? second.mStride : 0;
        mPaired[w] = secondUsable && main.mStride == 2 && second.mStride == 2 && second.mSamples == main.mSamples + 1;
        const Wavetable& alone = tables ? tables->WheelMainAlone(w) : SilentWavetable();
        mAloneTable[w] =
            alone.mLength == main.mLength && alone.mStride == 1 && !main.IsSilent() ? alone.mSamples : nullptr;
        mAlone[w] = alone;
        mPrevious[w] = 0;
    }
    mListDirty = true;
    mRunCount = 0;
    // An octave-sum table that did not get the length of its wheel reads as silence.
    for (int p = 0; p < kPitchClassCount; ++p) {
        const Wavetable& sum = tables ? tables->OctaveSum(p) : SilentWavetable();
        mSumTable[p] = sum.mLength == static_cast<uint32_t>(mLength[p]) && !sum.IsSilent() ? sum.mSamples : nullptr;
        mSum[p] = sum;
    }
}

void WheelReader::SetVoiceModel(bool on)
{
    const float* levels = WheelLevelTables::kVoiceModelLevels + (on ? kWheelCount : 0);
    std::copy(levels, levels + kWheelCount, mLevel);
    mRunCount = 0;
}

void WheelReader::ClearLoads()
{
    mLoaded[0] = mLoaded[1] = 0;
    mListDirty = true;
    mRunCount = 0;
}

void WheelReader::UpdateGain(int wheel)
{
    const int upper = std::min<int>(mUpperLoad[wheel], kMaxLoadCount);
    const int lower = std::min<int>(mLowerLoad[wheel], kMaxLoadCount);
    mGain[wheel] = mLoadGains[WheelLevelTables::LoadGainIndex(ToneWheelTables::kWheelClass[wheel], upper, lower)];
}

inline void WheelReader::Read(int wheel) { ReadAt(wheel, mIndex[wheel], mIndex[wheel]); }

// Reads the raw samples and works out the levels. The two tables of a wheel are interleaved,
// so one 8-byte load reads both samples and one multiplication makes both levels (each lane
// is the same float product as on its own).
inline void WheelReader::ReadAt(int wheel, int32_t signedIndex, int32_t signedAhead)
{
    const uint32_t index = static_cast<uint32_t>(signedIndex);
    const uint32_t ahead = static_cast<uint32_t>(signedAhead);
    if (!mSecondLevels && mAloneTable[wheel]) {
        __builtin_prefetch(mAloneTable[wheel] + mAlone[wheel].Place(ahead));
        mRaw[wheel][0] = mAloneTable[wheel][mAlone[wheel].Place(index)];
        mRaw[wheel][1] = 0.0f;
    } else if (mPaired[wheel]) {
        const float* table = mMainTable[wheel];
        __builtin_prefetch(table + 2 * ahead);
        const __m128 raw = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(table + 2 * index)));
        _mm_storel_pi(reinterpret_cast<__m64*>(mRaw[wheel]), raw);
    } else {
        const uint32_t stride = mMainStride[wheel];
        __builtin_prefetch(mMainTable[wheel] + ahead * stride);
        mRaw[wheel][0] = mMainTable[wheel][index * stride];
        mRaw[wheel][1] = mSecondTable[wheel][index * mSecondStride[wheel]];
    }
    Evaluate(wheel);
}

inline void WheelReader::Evaluate(int wheel)
{
    if (mSecondLevels) {
        const __m128 raw = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(mRaw[wheel])));
        const __m128 levels = _mm_mul_ps(_mm_mul_ps(raw, _mm_set1_ps(mGain[wheel])), _mm_set1_ps(mLevel[wheel]));
        _mm_store_pd(mLevels[wheel], _mm_cvtps_pd(levels));
    } else {
        mLevels[wheel][0] = (mRaw[wheel][0] * mGain[wheel]) * mLevel[wheel];
    }
}

// The phase of a wheel is the fractional part of note frequency x oscillator of its pitch
// class. The tables are far larger than the caches and each read lands on a new cache line,
// so the position two samples ahead (a nearly constant stride on) is prefetched.
inline int32_t WheelReader::Locate(int wheel, int32_t& ahead)
{
    const int32_t index = Position(mFrequency[wheel], mOscillators->Value(mPitchClass[wheel]), mLengthValue[wheel]);
    ahead = 3 * index - 2 * mPrevious[wheel]; // index + 2 x stride, modulo 2^32
    ahead = static_cast<uint32_t>(ahead) > static_cast<uint32_t>(mLength[wheel]) ? index : ahead;
    mPrevious[wheel] = index;
    mIndex[wheel] = index;
    return index;
}

void WheelReader::RebuildList()
{
    mListCount = 0;
    for (int word = 0; word < 2; ++word) {
        for (uint64_t bits = mLoaded[word]; bits; bits &= bits - 1) {
            const int w = word * 64 + __builtin_ctzll(bits);
            if (w < kPitchClassCount)
                continue;
            mList[mListCount] = static_cast<uint8_t>(w);
            mListFrequency[mListCount] = mFrequency[w];
            mListLength[mListCount] = mLengthValue[w];
            mListClass[mListCount] = mPitchClass[w];
            ++mListCount;
        }
    }
    // An even count for the pairs: a harmless last entry (position 0 of nothing).
    mListFrequency[mListCount] = 0.0;
    mListLength[mListCount] = 1.0;
    mListClass[mListCount] = 0;
    mListDirty = false;
}

// Both samples of a wheel are read with one load (its tables are interleaved) and levelled.
inline void WheelReader::ReadLevels(int w, int32_t index, int32_t ahead)
{
    if (!mSecondLevels && mAloneTable[w]) {
        const float* alone = mAloneTable[w];
        __builtin_prefetch(alone + mAlone[w].Place(static_cast<uint32_t>(ahead)));
        const float raw = alone[mAlone[w].Place(static_cast<uint32_t>(index))];
        mRaw[w][0] = raw;
        mLevels[w][0] = (raw * mGain[w]) * mLevel[w];
        return;
    }
    if (!mPaired[w]) {
        ReadAt(w, index, ahead);
        return;
    }
    const float* table = mMainTable[w];
    __builtin_prefetch(table + 2 * static_cast<uint32_t>(ahead));
    const float* at = table + 2 * static_cast<uint32_t>(index);
    const float gain = mGain[w], level = mLevel[w];
    if (mSecondLevels) {
        const __m128 raw = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(at)));
        _mm_storel_pi(reinterpret_cast<__m64*>(mRaw[w]), raw);
        const __m128 levels = _mm_mul_ps(_mm_mul_ps(raw, _mm_set1_ps(gain)), _mm_set1_ps(level));
        _mm_store_pd(mLevels[w], _mm_cvtps_pd(levels));
    } else {
        const float raw = at[0];
        mRaw[w][0] = raw;
        mLevels[w][0] = (raw * gain) * level;
    }
}

// The lowest twelve wheels are located every sample for the leakage, which reads the octave
// sums at their positions; the others only while loaded. Their positions are worked out two
// at a time: the fractional part by 32-bit truncation, exact like the 64-bit one as long as
// note frequency x oscillator stays below 2^31, which holds for about three days of unbroken
// sound (the oscillators are reduced whenever the organ is quiet); beyond, one at a time.
void WheelReader::Prepare()
{
    if (mRunPosition < mRunCount) {
        mRunSample = mRunPosition++;
        mRead[0] = mLoaded[0];
        mRead[1] = mLoaded[1];
        return;
    }
    mRunCount = 0;
    PrepareNow();
}

void WheelReader::PrepareNow()
{
    mRunSample = -1;
    mRead[0] = mLoaded[0];
    mRead[1] = mLoaded[1];
    if (mListDirty)
        RebuildList();
    double oscillator[kPitchClassCount];
    bool small = true;
    for (int p = 0; p < kPitchClassCount; ++p) {
        oscillator[p] = mOscillators->Value(p);
        small = small && oscillator[p] < kSmallOscillator;
    }
    for (int p = 0; p < kPitchClassCount; ++p) {
        int32_t ahead;
        const int32_t index = Locate(p, ahead);
        if (mSumTable[p])
            __builtin_prefetch(mSumTable[p] + mSum[p].Place(static_cast<uint32_t>(ahead)));
        if (IsSet(mLoaded, p))
            ReadLevels(p, index, ahead);
    }
    const int count = mListCount;
    if (small) {
        const __m128d half = _mm_set1_pd(0.5);
        for (int i = 0; i < count; i += 2) {
            const __m128d x = _mm_mul_pd(_mm_load_pd(mListFrequency + i),
                                         _mm_set_pd(oscillator[mListClass[i + 1]], oscillator[mListClass[i]]));
            const __m128d fraction = _mm_sub_pd(x, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)));
            const __m128i index =
                _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(fraction, _mm_load_pd(mListLength + i)), half));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mListIndex + i), index);
        }
    } else {
        for (int i = 0; i < count; ++i) {
            const double x = mListFrequency[i] * oscillator[mListClass[i]];
            const double fraction = x - static_cast<double>(static_cast<int64_t>(x));
            mListIndex[i] = static_cast<int32_t>(fraction * mListLength[i] + 0.5);
        }
    }
    for (int i = 0; i < count; ++i) {
        const int w = mList[i];
        const int32_t index = mListIndex[i];
        int32_t ahead = 3 * index - 2 * mPrevious[w]; // index + 2 x stride, modulo 2^32
        ahead = static_cast<uint32_t>(ahead) > static_cast<uint32_t>(mLength[w]) ? index : ahead;
        mPrevious[w] = index;
        mIndex[w] = index;
        ReadLevels(w, index, ahead);
    }
}

double WheelReader::Leakage() const
{
    if (mRunSample >= 0)
        return mRunLeakage[mRunSample];
    double sum = 0.0;
    for (int p = 0; p < kPitchClassCount; ++p)
        if (mSumTable[p])
            sum += mSumTable[p][mSum[p].Place(static_cast<uint32_t>(mIndex[p]))];
    return sum;
}

const double* WheelReader::Levels()
{
    if (mRunSample >= 0) {
        mRunCount = 0;
        PrepareNow();
    }
    return &mLevels[0][0];
}

namespace {

// Four positions at a time where the processor has AVX2: the same operations on wider
// registers (no fused multiply-add), so the same positions.
__attribute__((target("avx2"))) int Positions4(double frequency, double length, const double* values, int count,
                                               int32_t* index)
{
    const __m256d f = _mm256_set1_pd(frequency), l = _mm256_set1_pd(length), half = _mm256_set1_pd(0.5);
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m256d x = _mm256_mul_pd(f, _mm256_loadu_pd(values + n));
        const __m256d fraction = _mm256_sub_pd(x, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + n),
                         _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(fraction, l), half)));
    }
    return n;
}

// Four samples' levels at a time: (raw x gain) x level in float lanes, as the narrower paths
// do it, from the interleaved (main, second) pairs or from the main samples alone.
__attribute__((target("avx2"))) int PairLevels4(const float* pairs, const int32_t* index, int count, float gain,
                                                float level, double* outMain, double* outSecond)
{
    const __m256 g = _mm256_set1_ps(gain), l = _mm256_set1_ps(level);
    const __m256i order = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const auto pair = [&](int n) {
        return reinterpret_cast<const double*>(pairs + 2 * static_cast<std::size_t>(static_cast<uint32_t>(index[n])));
    };
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m128d a = _mm_loadh_pd(_mm_load_sd(pair(n)), pair(n + 1));
        const __m128d b = _mm_loadh_pd(_mm_load_sd(pair(n + 2)), pair(n + 3));
        const __m256 raw = _mm256_castpd_ps(_mm256_insertf128_pd(_mm256_castpd128_pd256(a), b, 1));
        const __m256 levels = _mm256_permutevar8x32_ps(_mm256_mul_ps(_mm256_mul_ps(raw, g), l), order);
        _mm256_storeu_pd(outMain + n, _mm256_cvtps_pd(_mm256_castps256_ps128(levels)));
        _mm256_storeu_pd(outSecond + n, _mm256_cvtps_pd(_mm256_extractf128_ps(levels, 1)));
    }
    return n;
}

__attribute__((target("avx2"))) int AloneLevels4(const Wavetable& alone, const int32_t* index, int count, float gain,
                                                 float level, double* out)
{
    const __m128 g = _mm_set1_ps(gain), l = _mm_set1_ps(level);
    const auto raw = [&](int n) { return _mm_load_ss(alone.mSamples + alone.Place(static_cast<uint32_t>(index[n]))); };
    int n = 0;
    for (; n + 4 <= count; n += 4) {
        const __m128 r = _mm_movelh_ps(_mm_unpacklo_ps(raw(n), raw(n + 1)), _mm_unpacklo_ps(raw(n + 2), raw(n + 3)));
        _mm256_storeu_pd(out + n, _mm256_cvtps_pd(_mm_mul_ps(_mm_mul_ps(r, g), l)));
    }
    return n;
}

} // namespace

// Positions over a run by the formula of Locate, several at a time while 32 bits hold the
// integer part (see Prepare).
void WheelReader::RunPositions(int w, const double* values, int count, bool small, int32_t* index) const
{
    int n = 0;
    if (small) {
        if (VectorWidth::Wide())
            n = Positions4(mFrequency[w], mLengthValue[w], values, count, index);
        const __m128d frequency = _mm_set1_pd(mFrequency[w]), length = _mm_set1_pd(mLengthValue[w]);
        const __m128d half = _mm_set1_pd(0.5);
        for (; n + 2 <= count; n += 2) {
            const __m128d x = _mm_mul_pd(frequency, _mm_load_pd(values + n));
            const __m128d fraction = _mm_sub_pd(x, _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(index + n),
                             _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(fraction, length), half)));
        }
    }
    for (; n < count; ++n)
        index[n] = Position(mFrequency[w], values[n], mLengthValue[w]);
}

// The levels of one wheel over a run, by the float operations of ReadLevels, two samples at
// a time. Without second levels the second lane is not read by anyone and is left alone.
void WheelReader::FillRun(int w, const int32_t* index, int count)
{
    const __m128 gain = _mm_set1_ps(mGain[w]), level = _mm_set1_ps(mLevel[w]);
    const float* main = mMainTable[w];
    const uint32_t stride = mMainStride[w];
    double* outMain = mRunLevels[w][0];
    double* outSecond = mRunLevels[w][1];
    const int pairs = count & ~1;
    int first = 0; // samples already done four at a time
    if (VectorWidth::Wide()) {
        if (mSecondLevels && mPaired[w])
            first = PairLevels4(main, index, count, mGain[w], mLevel[w], outMain, outSecond);
        else if (!mSecondLevels && mAloneTable[w])
            first = AloneLevels4(mAlone[w], index, count, mGain[w], mLevel[w], outMain);
    }
    if (mSecondLevels) {
        const float* second = mSecondTable[w];
        const uint32_t secondStride = mSecondStride[w];
        const auto raw = [&](int n) { // (main, second, 0, 0)
            const uint32_t at = static_cast<uint32_t>(index[n]);
            if (mPaired[w])
                return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(main + 2 * at)));
            return _mm_setr_ps(main[at * stride], second[at * secondStride], 0.0f, 0.0f);
        };
        for (int n = first; n < pairs; n += 2) {
            const __m128 levels = _mm_mul_ps(_mm_mul_ps(_mm_unpacklo_ps(raw(n), raw(n + 1)), gain), level);
            _mm_store_pd(outMain + n, _mm_cvtps_pd(levels));
            _mm_store_pd(outSecond + n, _mm_cvtps_pd(_mm_movehl_ps(levels, levels)));
        }
        if (pairs < count) {
            const __m128 levels = _mm_mul_ps(_mm_mul_ps(raw(pairs), gain), level);
            _mm_storel_pd(outMain + pairs, _mm_cvtps_pd(levels));
            _mm_storeh_pd(outSecond + pairs, _mm_cvtps_pd(levels));
        }
    } else if (const float* alone = mAloneTable[w]) {
        const Wavetable& place = mAlone[w];
        const auto raw = [&](int n) { return _mm_load_ss(alone + place.Place(static_cast<uint32_t>(index[n]))); };
        for (int n = first; n < pairs; n += 2) {
            const __m128 levels = _mm_mul_ps(_mm_mul_ps(_mm_unpacklo_ps(raw(n), raw(n + 1)), gain), level);
            _mm_store_pd(outMain + n, _mm_cvtps_pd(levels));
        }
        if (pairs < count)
            _mm_storel_pd(outMain + pairs, _mm_cvtps_pd(_mm_mul_ps(_mm_mul_ps(raw(pairs), gain), level)));
    } else {
        const auto raw = [&](int n) { return _mm_load_ss(main + static_cast<uint32_t>(index[n]) * stride); };
        for (int n = 0; n < pairs; n += 2) {
            const __m128 levels = _mm_mul_ps(_mm_mul_ps(_mm_unpacklo_ps(raw(n), raw(n + 1)), gain), level);
            _mm_store_pd(outMain + n, _mm_cvtps_pd(levels));
        }
        if (pairs < count)
            _mm_storel_pd(outMain + pairs, _mm_cvtps_pd(_mm_mul_ps(_mm_mul_ps(raw(pairs), gain), level)));
    }
}

// A run reads wheel by wheel, so that the reads of a wheel do not wait for each other. The
// leakage is summed in the order of the pitch classes.
void WheelReader::PlanRun(const PitchOscillators& oscillators, int count)
{
    mRunCount = 0;
    mRunPosition = 0;
    if (count <= 0 || count > kRunLength || oscillators.PlannedCount() < count)
        return;
    if (mListDirty)
        RebuildList();

    bool small = true;
    for (int p = 0; p < kPitchClassCount; ++p)
        small = small && oscillators.PlannedValues(p)[count - 1] < kSmallOscillator; // they only grow in a run

    // The reads of a run go table by table, and the positions of the next table are asked
    // for, into the second-level cache, while this one is read: that cache keeps more misses
    // in flight than the first.
    alignas(16) int32_t index[kRunLength + 2];
    alignas(16) int32_t next[kRunLength + 2];
    const auto ask = [count](const float* table, uint32_t stride, const int32_t* at) {
        for (int n = 0; n < count; ++n)
            __builtin_prefetch(table + static_cast<uint32_t>(at[n]) * stride, 0, 1);
    };
    const auto askWheel = [&](int w, const int32_t* at) {
        if (!mSecondLevels && mAloneTable[w]) {
            const Wavetable& place = mAlone[w];
            for (int n = 0; n < count; ++n)
                __builtin_prefetch(place.mSamples + place.Place(static_cast<uint32_t>(at[n])), 0, 1);
        } else {
            ask(mMainTable[w], mMainStride[w], at);
        }
    };
    const auto askClass = [&](int p) {
        RunPositions(p, oscillators.PlannedValues(p), count, small, next);
        if (mSumTable[p]) {
            const Wavetable& place = mSum[p];
            for (int n = 0; n < count; ++n)
                __builtin_prefetch(place.mSamples + place.Place(static_cast<uint32_t>(next[n])), 0, 1);
        }
        if (IsSet(mLoaded, p))
            askWheel(p, next);
    };
    const auto askListed = [&](int i) {
        const int w = mList[i];
        RunPositions(w, oscillators.PlannedValues(mPitchClass[w]), count, small, next);
        askWheel(w, next);
    };

    const int even = (count + 1) & ~1; // sums run over whole pairs; the extra lane is never read
    for (int n = 0; n < even; ++n)
        mRunLeakage[n] = 0.0;
    askClass(0);
    for (int p = 0; p < kPitchClassCount; ++p) {
        std::copy(next, next + count, index);
        if (p + 1 < kPitchClassCount)
            askClass(p + 1);
        else if (mListCount > 0)
            askListed(0);
        if (const float* table = mSumTable[p]) {
            const Wavetable& place = mSum[p];
            float* sums = mRunSums[p];
            for (int n = 0; n < count; ++n)
                sums[n] = table[place.Place(static_cast<uint32_t>(index[n]))];
            for (int n = 0; n < even; n += 2)
                _mm_store_pd(
                    mRunLeakage + n,
                    _mm_add_pd(_mm_load_pd(mRunLeakage + n),
                               _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(sums + n))))));
        }
        if (IsSet(mLoaded, p))
            FillRun(p, index, count);
    }
    for (int i = 0; i < mListCount; ++i) {
        std::copy(next, next + count, index);
        if (i + 1 < mListCount)
            askListed(i + 1);
        FillRun(mList[i], index, count);
    }
    mRunCount = count;
}

// A wheel that gained its first load in this sample is read now, at the position every
// later reader in the sample sees.
void WheelReader::LoadChanged(int wheel)
{
    if (mRunSample >= 0) { // in a run: this sample is worked out again, the run ends
        mRunCount = 0;
        PrepareNow();
    }
    if (mUpperLoad[wheel] == 0 && mLowerLoad[wheel] == 0) {
        mListDirty = mListDirty || IsSet(mLoaded, wheel);
        ClearBit(mLoaded, wheel);
        return;
    }
    UpdateGain(wheel);
    mListDirty = mListDirty || !IsSet(mLoaded, wheel);
    SetBit(mLoaded, wheel);
    if (!IsSet(mRead, wheel)) {
        SetBit(mRead, wheel);
        int32_t ahead = mIndex[wheel];
        if (wheel >= kPitchClassCount)
            Locate(wheel, ahead); // not located yet in this sample
        Read(wheel);
        return;
    }
    Evaluate(wheel);
}

} // namespace Processor
} // namespace Tessoly
