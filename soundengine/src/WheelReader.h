// Reads the tone wheels for one output sample. Every key drawing on a wheel reads the same
// table position in that sample, so each loaded wheel's table is read once per sample, at
// its start, and its level (sample x load gain x voice-model level) is kept. A contact that
// closes or opens within the sample changes the load, and the wheel's level is evaluated
// again at once, so later readers in the same sample hear the new load as they must.
// While the loads stay as they are, a whole run of samples is read ahead (PlanRun): each
// wheel's positions follow one another through its table, so the reads of a run overlap
// instead of waiting for each other.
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
    void SetSecondLevels(bool on)
    {
        mSecondLevels = on;
        mRunCount = 0;
    }

    // Starts an output sample: the positions and samples of the loaded wheels and the leakage
    // positions of wheels 0..11.
    void Prepare();
    // Reads the next `count` samples ahead, from the oscillators' plan of at least as many
    // samples; the next `count` Prepare calls take them. The loads must not change over the
    // run: a load change ends it and the sample is worked out again the usual way.
    void PlanRun(const PitchOscillators& oscillators, int count);
    void DropRun() { mRunCount = 0; }
    // The load of a wheel changed during the sample.
    void LoadChanged(int wheel);
    // Every load went to 0.
    void ClearLoads();

    // The leakage: the twelve octave sums at the positions of their pitch classes, summed.
    double Leakage() const;
    // Levels of the loaded wheels: the float product, held as a double for the sums.
    double Main(int wheel) const { return mRunSample < 0 ? mLevels[wheel][0] : mRunLevels[wheel][0][mRunSample]; }
    double Second(int wheel) const { return mRunSample < 0 ? mLevels[wheel][1] : mRunLevels[wheel][1][mRunSample]; }
    // All levels of this sample, main and second of a wheel side by side ([2 w], [2 w + 1]).
    // Asking for them ends a run: the sample is worked out the usual way.
    const double* Levels();
    // The levels of a wheel over the run being planned, per sample; lane 0 main, 1 second.
    const double* RunLane(int wheel, int lane) const { return mRunLevels[wheel][lane]; }

    static constexpr int kRunLength = PitchOscillators::kPlanLength;

private:
    void PrepareNow();
    void RunPositions(int wheel, const double* values, int count, bool small, int32_t* index) const;
    void FillRun(int wheel, const int32_t* index, int count);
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
    const float* mAloneTable[kWheelCount] = {}; // the main samples alone, for reads without second levels
    Wavetable mAlone[kWheelCount];              // where a position of mAloneTable lies
    const float* mSumTable[kPitchClassCount] = {};
    Wavetable mSum[kPitchClassCount]; // where a position of mSumTable lies
    uint32_t mMainStride[kWheelCount] = {};
    uint32_t mSecondStride[kWheelCount] = {};
    double mFrequency[kWheelCount] = {};
    uint8_t mPitchClass[kWheelCount] = {};

    uint64_t mLoaded[2] = {}; // wheels with a load on either manual
    uint64_t mRead[2] = {};   // wheels read in this sample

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
    alignas(8) float mRaw[kWheelCount][2] = {};      // main and second sample
    alignas(16) double mLevels[kWheelCount][2] = {}; // summed two at a time
    bool mPaired[kWheelCount] = {};                  // both tables interleaved: one load reads both

    // The runs: what the planned samples read, laid out per wheel and lane so that each is
    // written and summed in sample order. The sample being rendered from one, or -1.
    int mRunSample = -1;
    int mRunCount = 0;
    int mRunPosition = 0;
    alignas(16) double mRunLevels[kWheelCount][2][kRunLength] = {};
    alignas(16) float mRunSums[kPitchClassCount][kRunLength + 2] = {};
    alignas(16) double mRunLeakage[kRunLength + 2] = {};
};

} // namespace Processor
} // namespace Tessoly
