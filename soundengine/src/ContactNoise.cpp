/*
 * Lays sine bursts of random pitch end to end until the next no longer fits, leaving some slots
 * silent and the rest of the table zero.
 */
#include "soundengine/src/ContactNoise.h"

#include "soundengine/src/MathConstants.h"

#include <cmath>

namespace Tessoly {
namespace Processor {

uint32_t ContactNoise::LengthFor(float rate)
{
    uint32_t length = 0;
    for (int n = 10; n >= 1; --n) {
        length = static_cast<uint32_t>(rate * 0.001 * n + 0.5);
        // At 192 kHz, 10 to 6 ms are too long and 5 ms gives exactly 960.
        if (length <= 960)
            break;
    }
    return length;
}

void ContactNoise::Build(float rate, RandomGenerator& random)
{
    mLength = LengthFor(rate);
    mSamples.assign(static_cast<std::size_t>(mLength) + 1, 0.0f);
    uint32_t position = 0;
    for (;;) {
        const double burst = 11000.0 * std::pow(2.0, (random.NextUnit() - 0.5) * 0.5);
        const uint32_t m = static_cast<uint32_t>(rate / burst + 0.5);
        if (m == 0 || m > mLength - position)
            break;
        const int gap = random.Next();
        if (gap % 11 != 0 && burst < rate / 2.0) {
            for (uint32_t j = 0; j < m; ++j)
                mSamples[position + j] = static_cast<float>(std::sin(kTwoPi * burst * j / rate));
        }
        position += m;
    }
    // One sample beyond the length repeats the first, so a read across the end wraps smoothly.
    mSamples[mLength] = mSamples[0];
}

} // namespace Processor
} // namespace Tessoly
