// The eleven reverb slots prepared for one sample rate: each slot's response brought from 96 kHz
// to that rate, and everything the convolver needs of it (its direct taps and the spectra of its
// frequency-domain segments). Built once per rate and shared read-only by every convolver at
// that rate, so a further instance costs only its own signal history.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Tessoly {
namespace Processor {

class ReverbSlots {
public:
    static constexpr int kSlotCount = 11;
    static constexpr int kMaxDirectTaps = 128;
    static constexpr int kLargestFftSize = 8192;
    static constexpr double kMaxRate = 1536000.0;

    // One piece of the response: taps [mOffset, mOffset + mLength). The first piece is direct
    // (mFftSize 0); the others are convolved in blocks of mFftSize / 2 samples, mPartitions of them.
    struct SegmentLayout {
        int mOffset;
        int mLength;
        int mFftSize;
        int mPartitions;
        int mLeadIn; // zeros fed first, so that the large transforms of the segments fall into different blocks
    };

    // The response spectra of one frequency-domain segment, pre-scaled by 1 / fft size: for each
    // partition and each channel (lane) of the response, the bins 0 .. fft size / 2 of its real
    // transform in split form (mPadded real parts, then mPadded imaginary parts). A lane of a
    // partition whose samples are all negligible is flagged silent, skipped and not stored.
    struct SegmentSpectra {
        int mLanes = 1;
        int mPadded = 0;
        std::vector<float> mSpectra;  // the audible pieces, one after the other
        std::vector<uint8_t> mActive; // per partition and lane
        std::vector<uint32_t> mIndex; // per partition and lane: its place in mSpectra, when active
        // Only for an active partition and lane.
        const float* Partition(int p, int lane) const
        {
            return mSpectra.data() + static_cast<size_t>(mIndex[static_cast<size_t>(p) * mLanes + lane]) * 2 * mPadded;
        }
        bool Active(int p, int lane) const { return mActive[static_cast<size_t>(p) * mLanes + lane] != 0; }
    };

    struct Slot {
        int mChannels = 0;              // 1 for slots 0-6, 2 for slots 7-10
        bool mReady = false;            // prepared: the convolver may use it
        std::vector<float> mSamples[2]; // per channel, the slot length; kept only when asked for
        bool mStereo = false;           // two channels that differ
        int mDirectLength = 0;
        double mDirectReversed[2][kMaxDirectTaps] = {}; // per channel, the direct taps last first
        std::vector<SegmentSpectra> mSegments;          // the layout's segments after the direct one
    };

    enum class Keep { kSpectraOnly, kResponsesToo };

    // Builds the eleven slots for `rate` (it allocates and takes a while). The responses in the
    // time domain are needed only to make the spectra; kResponsesToo keeps them in mSamples.
    explicit ReverbSlots(double rate, Keep keep = Keep::kSpectraOnly);

    // The slots for `rate`, shared with every other caller holding that rate; built on the first
    // request. Safe to call from several threads at once.
    static std::shared_ptr<const ReverbSlots> ForRate(double rate);

    // The nearest whole number of samples for 262,144 samples at 96 kHz; 0 above kMaxRate.
    static int SlotLength(double rate);
    // The segments of a response of `length` samples.
    static std::vector<SegmentLayout> Layout(int length);

    double Rate() const { return mRate; }
    int Length() const { return mLength; }
    // False when at least one slot could not be prepared ("Reverb may not be available.").
    bool Complete() const { return mComplete; }
    bool Usable(int slot) const;
    const Slot& GetSlot(int slot) const { return mSlots[slot]; }
    // Channel 0 or 1 of a slot's response at this rate, made again when it was not kept; empty
    // for an unusable slot or channel.
    std::vector<float> Response(int slot, int channel) const;
    const std::vector<SegmentLayout>& Segments() const { return mLayout; }
    size_t MemoryBytes() const;

private:
    void Prepare(Slot& slot) const;

    double mRate;
    int mLength;
    bool mComplete = true;
    std::vector<SegmentLayout> mLayout;
    Slot mSlots[kSlotCount];
};

} // namespace Processor
} // namespace Tessoly
