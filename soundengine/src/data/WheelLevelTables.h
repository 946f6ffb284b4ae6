// Constant level data of the tone wheels: the load gain (how much a wheel's level drops with
// the number of closed contacts drawing on it) and the voice-model level of every wheel.
#pragma once

namespace Tessoly {
namespace Processor {

constexpr int kLoadClassCount = 16;
constexpr int kMaxLoadCount = 8; // counts above this read the row of 8
constexpr int kLoadCountSteps = kMaxLoadCount + 1;

namespace WheelLevelTables {

// Load gain by class x 81 + upper count x 9 + lower count (counts 0..8).
const float* LoadGains();

inline int LoadGainIndex(int wheelClass, int upperCount, int lowerCount)
{
    return wheelClass * kLoadCountSteps * kLoadCountSteps + upperCount * kLoadCountSteps + lowerCount;
}

// Level of each wheel by VoiceModel x 84 + wheel.
extern const float kVoiceModelLevels[2 * 84];

} // namespace WheelLevelTables
} // namespace Processor
} // namespace Tessoly
