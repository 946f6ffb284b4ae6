// The convolution reverb: an exact, zero-latency convolution of the dry signal with one of the
// eleven room responses (models 0-6 one-channel, 7-10 two-channel). The first taps are
// convolved directly, the rest in frequency-domain segments of growing size.
//
// SetUpProcessing allocates everything: the slots of every model for the rate (shared with the
// other instances at that rate) and this instance's history, sized for kMaxBlock samples per
// call. Everything else allocates nothing, so it may run on the audio thread: choosing a model is
// a switch plus a history clear.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "soundengine/src/effects/ReverbSegment.h"
#include "soundengine/src/effects/ReverbSlots.h"

namespace Tessoly {
namespace Processor {

class ReverbConvolver {
public:
    static constexpr int kModelCount = ReverbSlots::kSlotCount;
    static constexpr int kNoModel = kModelCount; // none chosen yet
    static constexpr int kMaxBlock = 8192;       // most samples one Feed takes

    ReverbConvolver();
    ~ReverbConvolver();
    ReverbConvolver(const ReverbConvolver&) = delete;
    ReverbConvolver& operator=(const ReverbConvolver&) = delete;

    // Prepares the eleven slots for `rate` and binds the current model again (its history is
    // cleared). Returns false when some slot could not be prepared: the caller then sends
    // "## Zem V Processor - Reverb may not be available.". Allocates; not while Process runs.
    bool SetUpProcessing(double rate);
    // Lets go of the shared slots (no model is usable until the next SetUpProcessing).
    void ReleaseSlots();

    // Binds model 0..10 (any other value unbinds) and clears the history. True when the model's
    // slot is usable.
    bool SelectModel(int model);
    bool SlotUsable(int model) const;
    // Drops every buffered input and output; the response spectra stay.
    void Reset();

    // The block interface, called in this order once per block: Feed hands over
    // `count` samples of `n` inputs (1 or 2; a two-channel model fed one input hears it on both)
    // and returns how many it took (at most kMaxBlock minus what is still unconsumed);
    // Available tells how many wet samples are ready (at most `count`); Outputs gives both
    // wet channels; Consume drops the first k ready samples.
    int Feed(const float* const* channels, int count, int n);
    int Available(int count) const;
    const float* const* Outputs() const { return mOutputs; }
    void Consume(int k);

    // The same for any block length: adds gain times the wet signal to acc0 (and to acc1 when not
    // null). in1 null means one input. The accumulators may be the inputs themselves.
    void ProcessAdding(const float* in0, const float* in1, float* acc0, float* acc1, int count, float gain);

    // Wet channels of the bound model for the current feed: 2 for two-channel models or two inputs.
    int OutputChannels(int inputs) const;
    int Model() const { return mModel; }
    double Rate() const { return mRate; }
    const ReverbSlots* Slots() const { return mSlots.get(); }
    // Memory held by this instance alone (the shared slots not counted).
    size_t InstanceBytes() const;

private:
    void Run(const float* in0, const float* in1, int count, float* out0, float* out1);
    void Bind();

    double mRate = 0.0;
    int mModel = kNoModel;
    std::shared_ptr<const ReverbSlots> mSlots;
    const ReverbSlots::Slot* mBound = nullptr;

    std::vector<ReverbSegment> mSegments;
    std::vector<float> mScratch;
    std::vector<float> mRing[2];
    int64_t mRingMask = 0;
    int64_t mTime = 0;
    std::vector<double> mHistory[2]; // the last direct taps' inputs, then the current block
    std::vector<double> mDirect;     // the direct taps' output of the current block

    std::vector<float> mFifo[2];
    int mFifoStart = 0;
    int mFifoCount = 0;
    const float* mOutputs[2] = {nullptr, nullptr};
    std::vector<float> mWet[2]; // ProcessAdding's block of wet samples
};

} // namespace Processor
} // namespace Tessoly
