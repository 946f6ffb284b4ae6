// One period of a tone held as floats: mLength samples plus a copy of sample 0 at index
// mLength, so a read index rounded up to the length stays valid. Length 1 is the shared
// silent table (two zeros), owned by nobody. Samples lie mStride floats apart: the two
// tables of a wheel are interleaved, because they are read at the same position.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tessoly {
namespace Processor {

struct Wavetable {
    const float* mSamples = nullptr;
    uint32_t mLength = 0;
    uint32_t mStride = 1;

    bool IsSilent() const { return mLength <= 1; }

    float Sample(uint32_t index) const { return mSamples[static_cast<std::size_t>(index) * mStride]; }

    // The sample nearest to `phase` (0 <= phase < 1).
    float At(double phase) const { return Sample(static_cast<uint32_t>(phase * mLength + 0.5)); }
};

// The silent table every empty slot points at.
const Wavetable& SilentWavetable();

} // namespace Processor
} // namespace Tessoly
