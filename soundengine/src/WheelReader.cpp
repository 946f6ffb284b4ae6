#include "soundengine/src/WheelReader.h"

#include "soundengine/src/data/WheelLevelTables.h"

#include <algorithm>

namespace Tessoly {
namespace Processor {

WheelReader::WheelReader()
    : mLoadGains(WheelLevelTables::LoadGains()), mLevels(WheelLevelTables::kVoiceModelLevels)
{
}

void WheelReader::Bind(const WavetableSet* tables, const PitchOscillators* oscillators, const uint8_t* upperLoad,
                       const uint8_t* lowerLoad)
{
    mTables = tables;
    mOscillators = oscillators;
    mUpperLoad = upperLoad;
    mLowerLoad = lowerLoad;
    ++mStamp;
}

void WheelReader::SetVoiceModel(bool on)
{
    mLevels = WheelLevelTables::kVoiceModelLevels + (on ? kWheelCount : 0);
}

// The phase is the fractional part of note frequency x oscillator; the oscillator never goes
// negative, so truncation is the floor. The position the wheel will most likely read next
// is prefetched: successive positions of one wheel are a nearly constant stride apart.
void WheelReader::Locate(int wheel, Entry& e)
{
    const Wavetable& table = mTables->WheelMain(wheel);
    const double x = static_cast<double>(ToneWheelTables::kNoteFrequencies[12 + wheel]) *
                     mOscillators->Value(wheel % kPitchClassCount);
    const double fraction = x - static_cast<double>(static_cast<int64_t>(x));
    const uint32_t index = static_cast<uint32_t>(fraction * table.mLength + 0.5);
    uint32_t next = index + (index - e.mPrevious);
    if (next > table.mLength) next = index;
    __builtin_prefetch(table.mSamples + next);
    e.mPrevious = index;
    e.mIndex = index;
    e.mIndexStamp = mStamp;
}

float WheelReader::Gain(int wheel) const
{
    const int upper = std::min<int>(mUpperLoad[wheel], kMaxLoadCount);
    const int lower = std::min<int>(mLowerLoad[wheel], kMaxLoadCount);
    return mLoadGains[WheelLevelTables::LoadGainIndex(ToneWheelTables::kWheelClass[wheel], upper, lower)];
}

}  // namespace Processor
}  // namespace Tessoly
