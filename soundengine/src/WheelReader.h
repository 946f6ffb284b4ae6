// Reads the tone wheels for one output sample. Every key drawing on a wheel reads the same
// table position in that sample, so each wheel's table is read once per sample and the
// sample is kept; the load gain is applied at each read because closing contacts of later
// keys in the same sample change it.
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

    // Starts a new output sample: cached positions and samples are forgotten.
    void BeginSample() { ++mStamp; }

    // Position of a wheel's table in this sample (the octave-sum table of the wheel's pitch
    // class shares it for wheels 0..11).
    uint32_t Index(int wheel)
    {
        Entry& e = mEntries[wheel];
        if (e.mIndexStamp != mStamp) Locate(wheel, e);
        return e.mIndex;
    }

    // sample x load gain x voice-model level, from the main or the second set.
    float Main(int wheel)
    {
        Entry& e = mEntries[wheel];
        if (e.mMainStamp != mStamp) {
            if (e.mIndexStamp != mStamp) Locate(wheel, e);
            e.mMain = mTables->WheelMain(wheel).mSamples[e.mIndex];
            e.mMainStamp = mStamp;
        }
        return (e.mMain * Gain(wheel)) * mLevels[wheel];
    }

    float Second(int wheel)
    {
        Entry& e = mEntries[wheel];
        if (e.mSecondStamp != mStamp) {
            if (e.mIndexStamp != mStamp) Locate(wheel, e);
            e.mSecond = mTables->WheelSecond(wheel).mSamples[e.mIndex];
            e.mSecondStamp = mStamp;
        }
        return (e.mSecond * Gain(wheel)) * mLevels[wheel];
    }

private:
    struct Entry {
        uint64_t mIndexStamp = 0;
        uint64_t mMainStamp = 0;
        uint64_t mSecondStamp = 0;
        uint32_t mIndex = 0;
        uint32_t mPrevious = 0;
        float mMain = 0.0f;
        float mSecond = 0.0f;
    };

    void Locate(int wheel, Entry& e);
    float Gain(int wheel) const;

    const WavetableSet* mTables = nullptr;
    const PitchOscillators* mOscillators = nullptr;
    const uint8_t* mUpperLoad = nullptr;
    const uint8_t* mLowerLoad = nullptr;
    const float* mLoadGains = nullptr;
    const float* mLevels = nullptr;
    uint64_t mStamp = 1;
    Entry mEntries[kWheelCount];
};

}  // namespace Processor
}  // namespace Tessoly
