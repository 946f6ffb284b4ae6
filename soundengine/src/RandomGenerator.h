// The engine's own 15-bit pseudo-random generator: every random draw of one processor comes
// from its own instance, so a freshly initialised processor plays reproducibly and no draw
// touches process-wide state or a lock.
#pragma once

#include <cstdint>

namespace Tessoly {
namespace Processor {

class RandomGenerator {
public:
    static constexpr int kMax = 32767;

    void Seed(uint32_t seed) { mState = seed; }

    // 0 .. kMax, the classic linear congruential sequence.
    int Next()
    {
        mState = mState * 1103515245u + 12345u;
        return static_cast<int>((mState >> 16) & 0x7FFFu);
    }

    // A draw scaled to 0 .. 1.
    double NextUnit() { return Next() / static_cast<double>(kMax); }

private:
    uint32_t mState = 1;
};

} // namespace Processor
} // namespace Tessoly
