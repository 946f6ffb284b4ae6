/*
 * Turns drive and level into the saturator's hardness and gain on exponential curves; drive 0
 * gives hardness 0.1.
 */
#include "soundengine/src/effects/Preamp.h"

namespace Tessoly {
namespace Processor {

void Preamp::SetDriveLevel(float drive, float level)
{
    mHardness = std::pow(10.0f, 6.0f * drive * drive - 1.0f);
    mGain = 0.3f * std::pow(10.0f, 4.0f * drive * drive * drive) * std::pow(10.0f, 2.0f * level - 1.0f);
}

} // namespace Processor
} // namespace Tessoly
