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
    const uint32_t index = static_cast<uint32_t>(mIndex[wheel]);
    const uint32_t ahead = static_cast<uint32_t>(mAhead[wheel]);
    const uint32_t stride = mMainStride[wheel];
    __builtin_prefetch(mMainTable[wheel] + ahead * stride);
    mRawMain[wheel] = mMainTable[wheel][index * stride];
    if (mReadSecond) {
        const uint32_t secondStride = mSecondStride[wheel];
        if (secondStride == 1) __builtin_prefetch(mSecondTable[wheel] + ahead);   // apart from the main table
        mRawSecond[wheel] = mSecondTable[wheel][index * secondStride];
    }
}

inline void WheelReader::Evaluate(int wheel)
{
    mMain[wheel] = (mRawMain[wheel] * mGain[wheel]) * mLevel[wheel];
    if (mReadSecond) mSecond[wheel] = (mRawSecond[wheel] * mGain[wheel]) * mLevel[wheel];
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
        uint32_t octaves = mOctavesLoaded[p] | 1u;   // octave 0 always: the leakage reads it
        for (int w = p;; w += kPitchClassCount) {
            if (octaves & 1u) {
                const int32_t index = static_cast<int32_t>(_mm_cvtsd_f64(fraction) * mLengthValue[w] + 0.5);
                int32_t ahead = 3 * index - 2 * mPrevious[w];
                ahead = static_cast<uint32_t>(ahead) > static_cast<uint32_t>(mLength[w]) ? index : ahead;
                mPrevious[w] = index;
                mIndex[w] = index;
                mAhead[w] = ahead;
                if (IsSet(mLoaded, w)) {
                    Read(w);
                    Evaluate(w);
                }
            }
            octaves >>= 1;
            if (!octaves) break;
            fraction = _mm_add_sd(fraction, fraction);
            fraction = _mm_sub_sd(fraction, _mm_and_pd(_mm_cmpge_sd(fraction, one), one));
        }
        if (mSumTable[p]) __builtin_prefetch(mSumTable[p] + mAhead[p]);   // the leakage read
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
            mAhead[wheel] = mIndex[wheel];
        }
        Read(wheel);
    }
    Evaluate(wheel);
}

}  // namespace Processor
}  // namespace Tessoly
