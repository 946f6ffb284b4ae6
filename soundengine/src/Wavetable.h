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
    // A table read at a nearly constant step of about mRows positions per output sample can
    // hold its samples in mRows rows of mRowLength: position i at row i mod mRows, column
    // i / mRows. Consecutive reads then stay in one row and share cache lines.
    uint32_t mRows = 1;
    uint32_t mRowLength = 0;
    uint64_t mRowMagic = 0; // 2^40 / mRows rounded up: i / mRows as a multiplication

    bool IsSilent() const { return mLength <= 1; }

    uint32_t Place(uint32_t index) const
    {
        if (mRows <= 1)
            return index;
        const uint32_t column = static_cast<uint32_t>((static_cast<uint64_t>(index) * mRowMagic) >> 40);
        return (index - column * mRows) * mRowLength + column;
    }

    float Sample(uint32_t index) const { return mSamples[static_cast<std::size_t>(Place(index)) * mStride]; }

    // The sample nearest to `phase` (0 <= phase < 1).
    float At(double phase) const { return Sample(static_cast<uint32_t>(phase * mLength + 0.5)); }
};

// The silent table every empty slot points at.
const Wavetable& SilentWavetable();

} // namespace Processor
} // namespace Tessoly
