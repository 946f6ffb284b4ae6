// Reads the tone wheels for one output sample. Every key drawing on a wheel reads the same
// table position in that sample, so each loaded wheel's table is read once per sample, at
// its start, and its level (sample x load gain x voice-model level) is kept. A contact that
// closes or opens within the sample changes the load, and the wheel's level is evaluated
// again at once, so later readers in the same sample hear the new load as they must.
#pragma once

#include "soundengine/src/PitchOscillators.h"
#include "soundengine/src/WavetableSet.h"
#include "soundengine/src/data/ToneWheelTables.h"

#include <cstdint>

namespace Tessoly {
namespace Processor {

class WheelReader {
public:
    WheelReader();

    void Bind(const WavetableSet* tables, const PitchOscillators* oscillators, const uint8_t* upperLoad,
              const uint8_t* lowerLoad);
    void SetVoiceModel(bool on);
    // Whether the second levels are needed (ExtMode); without, only the main ones are made.
    void SetSecondLevels(bool on) { mSecondLevels = on; }

    // Starts an output sample: the positions and samples of the loaded wheels and the leakage
    // positions of wheels 0..11.
    void Prepare();
    // The load of a wheel changed during the sample.
    void LoadChanged(int wheel);
    // Every load went to 0.
    void ClearLoads();

    // Position of a loaded wheel's tables in this sample; for wheels 0..11 it is also the
    // position in the octave-sum table of their pitch class and always known.
    uint32_t Index(int wheel) const { return static_cast<uint32_t>(mIndex[wheel]); }
    // Octave-sum table of a pitch class; null when silent.
    const float* OctaveSum(int pitchClass) const { return mSumTable[pitchClass]; }
    // Levels of the loaded wheels: the float product, held as a double for the sums. Main and
    // second level of a wheel lie side by side (Levels()[2 w] and [2 w + 1]).
    double Main(int wheel) const { return mLevels[wheel][0]; }
    double Second(int wheel) const { return mLevels[wheel][1]; }
    const double* Levels() const { return &mLevels[0][0]; }

private:
    int32_t Locate(int wheel, int32_t& ahead);
    void RebuildList();
    void ReadLevels(int wheel, int32_t index, int32_t ahead);
    void Read(int wheel);
    void ReadAt(int wheel, int32_t index, int32_t ahead);
    void Evaluate(int wheel);
    void UpdateGain(int wheel);

    static bool IsSet(const uint64_t* mask, int wheel) { return (mask[wheel >> 6] >> (wheel & 63)) & 1u; }
    static void SetBit(uint64_t* mask, int wheel) { mask[wheel >> 6] |= uint64_t(1) << (wheel & 63); }
    static void ClearBit(uint64_t* mask, int wheel) { mask[wheel >> 6] &= ~(uint64_t(1) << (wheel & 63)); }

    const PitchOscillators* mOscillators = nullptr;
    const uint8_t* mUpperLoad = nullptr;
    const uint8_t* mLowerLoad = nullptr;
    const float* mLoadGains = nullptr;
    bool mSecondLevels = false;

    // The tables, copied out of the set so that a read is one indirection.
    const float* mMainTable[kWheelCount] = {};
    const float* mSecondTable[kWheelCount] = {};
    const float* mSumTable[kPitchClassCount] = {};
    uint32_t mMainStride[kWheelCount] = {};
    uint32_t mSecondStride[kWheelCount] = {};
    double mFrequency[kWheelCount] = {};
    uint8_t mPitchClass[kWheelCount] = {};

    uint64_t mLoaded[2] = {};     // wheels with a load on either manual
    uint64_t mRead[2] = {};       // wheels read in this sample

    // The loaded wheels from 12 up, with what locating them needs side by side, so that their
    // positions are worked out two at a time. Rebuilt when the loaded set changes.
    bool mListDirty = true;
    int mListCount = 0;
    uint8_t mList[kWheelCount + 1] = {};
    alignas(16) double mListFrequency[kWheelCount + 1] = {};
    alignas(16) double mListLength[kWheelCount + 1] = {};
    uint8_t mListClass[kWheelCount + 1] = {};
    alignas(16) int32_t mListIndex[kWheelCount + 4] = {};

    double mLengthValue[kWheelCount] = {};
    int32_t mLength[kWheelCount] = {};
    int32_t mIndex[kWheelCount] = {};
    int32_t mPrevious[kWheelCount] = {};
    float mGain[kWheelCount] = {};
    float mLevel[kWheelCount] = {};
    alignas(8) float mRaw[kWheelCount][2] = {};        // main and second sample
    alignas(16) double mLevels[kWheelCount][2] = {};   // summed two at a time
    bool mPaired[kWheelCount] = {};                    // both tables interleaved: one load reads both
};

}  // namespace Processor
}  // namespace Tessoly
