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
    // A transform of the largest size (plus its two extra floats, rounded up) and a split
    // spectrum of its padded bins.
    static constexpr int kScratchFloats =
        (ReverbSlots::kLargestFftSize + 8) + 2 * (ReverbSlots::kLargestFftSize / 2 + 8);

    // Allocates the block buffers and the spectra of past blocks for `layout`.
    void SetUp(const ReverbSlots::SegmentLayout& layout);
    // Forgets every past input and restarts the lead-in; allocates nothing.
    void Reset();

    // Takes `count` samples of in0 and in1 (in1 null: no second input). Output k is input k
    // convolved with response lane k of a two-lane response, or with its only lane; a second
    // input equal to the first reuses its spectrum. `spectra` null means there is no response:
    // the input is taken and nothing is added. `scratch` holds kScratchFloats.
    void Feed(const float* in0, const float* in1, int count, const ReverbSlots::SegmentSpectra* spectra,
              const ReverbRings& rings, float* scratch);

    const ReverbSlots::SegmentLayout& Layout() const { return mLayout; }
    size_t MemoryBytes() const;

private:
    // One past block's spectra: a lane per input, the second possibly the first one's.
    struct Entry {
        uint8_t mActive[2];
        uint8_t mSameAsFirst;
    };

    void ProcessBlock(const ReverbSlots::SegmentSpectra* spectra, const ReverbRings& rings, float* scratch);
    float* Spectrum(int slot, int lane);
    // The spectrum of input lane `lane` of the block `age` blocks back, or null when silent.
    const float* Input(int age, int lane);

    ReverbSlots::SegmentLayout mLayout{};
    int mFftSize = 0;
    int mPartition = 0;
    int mPadded = 0;              // bins of a spectrum in split form
    std::vector<float> mInput[2]; // the block being gathered
    bool mSecondInput = false;    // part of the block came with a second input
    bool mSecondDiffers = false;  // ... and that input was another buffer than the first
    int mFill = 0;
    int64_t mBlockStart = 0;  // sample time of the block's first sample
    std::vector<float> mLine; // split spectra of past blocks, two lanes each, newest at mHead
    std::vector<Entry> mEntries;
    int mHead = 0;
};

} // namespace Processor
} // namespace Tessoly
