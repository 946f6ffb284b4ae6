// One frequency-domain segment of the reverb convolver: it gathers the input in blocks of half
// its FFT size, keeps the spectra of past blocks, multiplies them with the response partitions
// and adds each block's result into the convolver's output rings at its place in time.
#pragma once

#include <cstdint>
#include <vector>

#include "soundengine/src/effects/ReverbSlots.h"

namespace Tessoly {
namespace Processor {

// The convolver's output accumulators: one ring per output channel, indexed by sample time.
struct ReverbRings {
    float* mChannel[2];
    int64_t mMask;
};

class ReverbSegment {
public:
    // How the inputs meet the response. A one-channel response carries two inputs as the real and
    // imaginary parts of one transform; a two-channel response (packed in the same way) takes the
    // half sum and half difference of its inputs, the difference only when the inputs differ.
    enum class Mode { kMono, kStereo };

    // Allocates the block buffers and the spectra of past blocks for `layout`.
    void SetUp(const ReverbSlots::SegmentLayout& layout);
    // Forgets every past input and restarts the lead-in; allocates nothing.
    void Reset();

    // Takes `count` samples of in0 and in1 (in1 null: a second input of zeros). `spectra` null
    // means there is no response: the input is taken and nothing is added. `scratch` holds one
    // transform of the largest size. Both rings receive the real and imaginary results.
    void Feed(const float* in0, const float* in1, int count, const ReverbSlots::SegmentSpectra* spectra, Mode mode,
              const ReverbRings& rings, float* scratch);

    const ReverbSlots::SegmentLayout& Layout() const { return mLayout; }
    size_t MemoryBytes() const;

private:
    void ProcessBlock(const ReverbSlots::SegmentSpectra* spectra, Mode mode, const ReverbRings& rings, float* scratch);
    float* History(std::vector<float>& line, int age);

    ReverbSlots::SegmentLayout mLayout{};
    int mFftSize = 0;
    int mPartition = 0;
    std::vector<float> mInput[2];    // the block being gathered
    int mFill = 0;
    int64_t mBlockStart = 0;         // sample time of the block's first sample
    std::vector<float> mSumLine;     // past input spectra, newest at mHead
    std::vector<float> mDiffLine;    // their difference parts (two-channel responses only)
    std::vector<uint8_t> mSumActive;
    std::vector<uint8_t> mDiffActive;
    int mHead = 0;
};

}  // namespace Processor
}  // namespace Tessoly
