#include "soundengine/src/WheelReader.h"

#include "soundengine/src/data/WheelLevelTables.h"

#include <algorithm>

#include <emmintrin.h>

namespace Tessoly {
namespace Processor {

WheelReader::WheelReader() : mLoadGains(WheelLevelTables::LoadGains())
{
    for (int p = 0; p < kPitchClassCount; ++p) mFrequency[p] = ToneWheelTables::kNoteFrequencies[12 + p];
    for (int w = 0; w < kPadded; ++w) mLengthValue[w] = 1.0;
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
        mPrevious[w] = 0;
    }
    // An octave-sum table that did not get the length of its wheel reads as silence.
    for (int p = 0; p < kPitchClassCount; ++p) {
        const Wavetable& sum = tables ? tables->OctaveSum(p) : SilentWavetable();
        mSumTable[p] = sum.mLength == static_cast<uint32_t>(mLength[p]) && !sum.IsSilent() ? sum.mSamples : nullptr;
    }
}

void WheelReader::SetVoiceModel(bool on)
{
    const float* levels = WheelLevelTables::kVoiceModelLevels + (on ? kWheelCount : 0);
    std::copy(levels, levels + kWheelCount, mLevel);
}

void WheelReader::ClearLoads()
{
    mLoaded[0] = mLoaded[1] = 0;
    for (uint8_t& o : mOctavesLoaded) o = 0;
}

void WheelReader::UpdateGain(int wheel)
{
    const int upper = std::min<int>(mUpperLoad[wheel], kMaxLoadCount);
    const int lower = std::min<int>(mLowerLoad[wheel], kMaxLoadCount);
    mGain[wheel] = mLoadGains[WheelLevelTables::LoadGainIndex(ToneWheelTables::kWheelClass[wheel], upper, lower)];
}

inline void WheelReader::Read(int wheel)
{
    ReadAt(wheel, mIndex[wheel], mIndex[wheel]);
}

// Reads the raw samples and works out the levels. The two tables of a wheel are interleaved,
// so one 8-byte load reads both samples and one multiplication makes both levels (each lane
// is the same float product as on its own).
inline void WheelReader::ReadAt(int wheel, int32_t signedIndex, int32_t signedAhead)
{
    const uint32_t index = static_cast<uint32_t>(signedIndex);
    const uint32_t ahead = static_cast<uint32_t>(signedAhead);
    if (mPaired[wheel]) {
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

// - The phase of a wheel is the fractional part of note frequency x oscillator. The note
//   frequencies of one pitch class are exact octave doublings and the class shares one
//   oscillator, so each octave's fraction is exactly twice the one below, less 1 when that
//   reaches 1 (done with a mask: the wrap is as good as random and would defeat a branch).
// - The tables are far larger than the caches and each read lands on a new cache line, so
//   the position two samples ahead (a nearly constant stride on) is prefetched.
// Only the loaded wheels are visited, and for each pitch class only up to its highest one.
void WheelReader::Prepare()
{
    mRead[0] = mLoaded[0];
    mRead[1] = mLoaded[1];
    const __m128d one = _mm_set_sd(1.0);
    for (int p = 0; p < kPitchClassCount; ++p) {
        const double x = mFrequency[p] * mOscillators->Value(p);
        __m128d fraction = _mm_set_sd(x - static_cast<double>(static_cast<int64_t>(x)));   // never negative

        // Octave 0 always: the leakage reads the octave sum at its position.
        const int32_t index = static_cast<int32_t>(_mm_cvtsd_f64(fraction) * mLengthValue[p] + 0.5);
        int32_t ahead = 3 * index - 2 * mPrevious[p];   // index + 2 x stride, modulo 2^32
        ahead = static_cast<uint32_t>(ahead) > static_cast<uint32_t>(mLength[p]) ? index : ahead;
        mPrevious[p] = index;
        mIndex[p] = index;
        if (mSumTable[p]) __builtin_prefetch(mSumTable[p] + ahead);
        uint32_t octaves = mOctavesLoaded[p];
        if (octaves & 1u) ReadAt(p, index, ahead);

        for (int w = p + kPitchClassCount; octaves >>= 1; w += kPitchClassCount) {
            fraction = _mm_add_sd(fraction, fraction);
            fraction = _mm_sub_sd(fraction, _mm_and_pd(_mm_cmpge_sd(fraction, one), one));
            if (!(octaves & 1u)) continue;
            const int32_t i = static_cast<int32_t>(_mm_cvtsd_f64(fraction) * mLengthValue[w] + 0.5);
            int32_t a = 3 * i - 2 * mPrevious[w];
            a = static_cast<uint32_t>(a) > static_cast<uint32_t>(mLength[w]) ? i : a;
            mPrevious[w] = i;
            mIndex[w] = i;
            ReadAt(w, i, a);
        }
    }
}

// A wheel that gained its first load in this sample is read now, at the position every
// later reader in the sample sees.
void WheelReader::LoadChanged(int wheel)
{
    const int p = wheel % kPitchClassCount;
    const uint8_t octave = static_cast<uint8_t>(1u << (wheel / kPitchClassCount));
    if (mUpperLoad[wheel] == 0 && mLowerLoad[wheel] == 0) {
        ClearBit(mLoaded, wheel);
        mOctavesLoaded[p] &= static_cast<uint8_t>(~octave);
        return;
    }
    UpdateGain(wheel);
    SetBit(mLoaded, wheel);
    mOctavesLoaded[p] |= octave;
    if (!IsSet(mRead, wheel)) {
        SetBit(mRead, wheel);
        if (wheel >= kPitchClassCount) {   // not located yet in this sample
            const double x = static_cast<double>(ToneWheelTables::kNoteFrequencies[12 + wheel]) * mOscillators->Value(p);
            const double fraction = x - static_cast<double>(static_cast<int64_t>(x));
            mIndex[wheel] = static_cast<int32_t>(fraction * mLengthValue[wheel] + 0.5);
        }
        Read(wheel);
        return;
    }
    Evaluate(wheel);
}

}  // namespace Processor
}  // namespace Tessoly
