/*
 * Convolves the input with the bound room response: the first taps directly in the time domain,
 * the rest through the segments, which leave their sums ahead of time in a ring per channel. Setup
 * allocates the buffers and takes the shared slots, Bind picks one response and clears the past,
 * and Run does the work both for the queued Feed, Available and Consume path and for
 * ProcessAdding. Segments, input history and rings follow one sample clock, so a reset has to
 * cover them all.
 */
#include "soundengine/src/effects/ReverbConvolver.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "soundengine/src/effects/ReverbVectors.h"

namespace Tessoly {
namespace Processor {
namespace {

// A block's results reach at most two of the largest transforms past the block's end.
constexpr int64_t kRingSize = 32768;
static_assert(kRingSize >= ReverbConvolver::kMaxBlock + 2 * ReverbSlots::kLargestFftSize, "ring too small");
constexpr int kHistory = ReverbSlots::kMaxDirectTaps - 1;

// The direct taps in double precision: out[t] = sum over k of reversed[k] * window[t + k],
// sixteen outputs at a time so that each tap is loaded once per sixteen.
ZEM_REVERB_FAST_PATH void DirectTaps(const double* reversed, const double* window, int taps, int count, double* out)
{
    using namespace ReverbVectors;
    // Tap k reads the window from t + k, so the window must hold count + taps - 1 values. For 100
    // outputs the wide loop makes six rounds and leaves four outputs to the plain one.
    int t = 0;
    for (; t + 16 <= count; t += 16) {
        Double4 a0 = {0.0, 0.0, 0.0, 0.0}, a1 = a0, a2 = a0, a3 = a0;
        const double* x = window + t;
        for (int k = 0; k < taps; ++k) {
            const double r = reversed[k];
            const Double4 h = {r, r, r, r};
            a0 += h * At4(x + k);
            a1 += h * At4(x + k + 4);
            a2 += h * At4(x + k + 8);
            a3 += h * At4(x + k + 12);
        }
        At4(out + t) = a0;
        At4(out + t + 4) = a1;
        At4(out + t + 8) = a2;
        At4(out + t + 12) = a3;
    }
    for (; t < count; ++t) {
        double sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += reversed[k] * window[t + k];
        out[t] = sum;
    }
}

} // namespace

ReverbConvolver::ReverbConvolver() = default;
ReverbConvolver::~ReverbConvolver() = default;

void ReverbConvolver::ReleaseSlots()
{
    // mBound points into the shared slots, so it has to go when they do.
    mBound = nullptr;
    mSlots.reset();
}

bool ReverbConvolver::SetUpProcessing(double rate)
{
    ReleaseSlots(); // never the old rate's slots and the new ones at once
    try {
        mSlots = ReverbSlots::ForRate(rate);
        mRate = rate;
        const auto& layout = mSlots->Segments();
        mSegments.assign(layout.empty() ? 0 : layout.size() - 1, ReverbSegment());
        for (size_t i = 0; i < mSegments.size(); ++i)
            mSegments[i].SetUp(layout[i + 1]);
        mScratch.assign(ReverbSegment::kScratchFloats, 0.0f);
        mDirect.assign(static_cast<size_t>(kMaxBlock), 0.0);
        for (int c = 0; c < 2; ++c) {
            mRing[c].assign(static_cast<size_t>(kRingSize), 0.0f);
            mHistory[c].assign(static_cast<size_t>(kHistory + kMaxBlock), 0.0);
            mFifo[c].assign(static_cast<size_t>(2 * kMaxBlock), 0.0f);
            mWet[c].assign(static_cast<size_t>(kMaxBlock), 0.0f);
        }
        // Masking stands in for a modulo because kRingSize is a power of two: time 32768 lands on
        // index 0 again.
        mRingMask = kRingSize - 1;
    } catch (const std::exception&) { // out of memory (or a lock that failed): no reverb
        // Feed and ProcessAdding test for empty FIFO and wet buffers before they touch anything,
        // so after a failure both return at once.
        mSlots.reset();
        mSegments.clear();
        mDirect = {};
        for (int c = 0; c < 2; ++c) {
            mRing[c] = {};
            mHistory[c] = {};
            mFifo[c] = {};
            mWet[c] = {};
        }
        mBound = nullptr;
        mFifoStart = mFifoCount = 0;
        mOutputs[0] = mOutputs[1] = nullptr;
        return false;
    }
    Bind();
    return mSlots->Complete();
}

bool ReverbConvolver::SelectModel(int model)
{
    // The choice is kept even when its slot is not usable, so a later SetUpProcessing can still
    // bind it.
    mModel = model >= 0 && model < kModelCount ? model : kNoModel;
    Bind();
    return mBound != nullptr;
}

bool ReverbConvolver::SlotUsable(int model) const { return mSlots && mSlots->Usable(model); }

void ReverbConvolver::Bind()
{
    mBound = SlotUsable(mModel) ? &mSlots->GetSlot(mModel) : nullptr;
    Reset();
}

void ReverbConvolver::Reset()
{
    for (ReverbSegment& segment : mSegments)
        segment.Reset();
    for (int c = 0; c < 2; ++c) {
        std::fill(mRing[c].begin(), mRing[c].end(), 0.0f);
        std::fill(mHistory[c].begin(), mHistory[c].end(), 0.0);
    }
    mTime = 0;
    mFifoStart = 0;
    mFifoCount = 0;
    mOutputs[0] = mFifo[0].empty() ? nullptr : mFifo[0].data();
    mOutputs[1] = mFifo[1].empty() ? nullptr : mFifo[1].data();
}

int ReverbConvolver::OutputChannels(int inputs) const
{
    // mStereo is false for a two-channel slot whose channels are identical, so such a slot counts
    // as one-channel here.
    return (mBound != nullptr && mBound->mStereo) || inputs == 2 ? 2 : 1;
}

void ReverbConvolver::Run(const float* in0, const float* in1, int count, float* out0, float* out1)
{
    float* out[2] = {out0, out1};
    if (mBound == nullptr) {
        std::fill_n(out0, count, 0.0f);
        std::fill_n(out1, count, 0.0f);
        return;
    }
    const bool stereo = mBound->mStereo;
    // A two-channel response fed one input hears it on both; a one-channel response fed one
    // input has a silent second one.
    const float* second = stereo && in1 == nullptr ? in0 : in1;
    const ReverbRings rings{{mRing[0].data(), mRing[1].data()}, mRingMask};
    // The segments go first: a block that fills up inside this call can add results at times that
    // belong to this same call, and the loop below reads them. Index i pairs each segment with the
    // spectra made from the same layout entry.
    for (size_t i = 0; i < mSegments.size(); ++i)
        mSegments[i].Feed(in0, second, count, &mBound->mSegments[i], rings, mScratch.data());

    const float* inputs[2] = {in0, second};
    const int taps = mBound->mDirectLength;
    for (int c = 0; c < 2; ++c) {
        double* history = mHistory[c].data();
        float* ring = mRing[c].data();
        if (inputs[c] == nullptr) {
            // No second input and a one-channel response: no second output either.
            std::fill_n(history + kHistory, count, 0.0);
            // Cleared although nothing is read, since an earlier call with two inputs may have
            // left sums here that would surface again once the ring wraps.
            for (int t = 0; t < count; ++t)
                ring[(mTime + t) & mRingMask] = 0.0f;
            std::fill_n(out[c], count, 0.0f);
        } else {
            std::copy_n(inputs[c], count, history + kHistory);
            double* direct = mDirect.data();
            // The window begins taps - 1 samples before the block, so the last reversed tap, which
            // is response sample 0, meets the current input and no delay arises.
            DirectTaps(mBound->mDirectReversed[stereo ? c : 0], history + kHistory - (taps - 1), taps, count, direct);
            for (int t = 0; t < count; ++t) {
                const int64_t at = (mTime + t) & mRingMask;
                out[c][t] = static_cast<float>(direct[t] + ring[at]);
                // A place is emptied once read, because the segments add to what they find and the
                // same index next stands for a time kRingSize later.
                ring[at] = 0.0f;
            }
        }
        // The newest kHistory inputs become the past of the next call; the ranges overlap when
        // count is below kHistory, which memmove allows.
        std::memmove(history, history + count, kHistory * sizeof(double));
    }
    mTime += count;
}

int ReverbConvolver::Feed(const float* const* channels, int count, int n)
{
    if (channels == nullptr || channels[0] == nullptr || (n != 1 && n != 2) || (n == 2 && channels[1] == nullptr) ||
        count <= 0 || mFifo[0].empty())
        return 0;
    // At most kMaxBlock samples wait at once: with 3000 still queued a call takes up to 5192, and
    // a full queue takes nothing until Consume makes room.
    const int take = std::min(count, kMaxBlock - mFifoCount);
    if (take <= 0)
        return 0;
    const int capacity = static_cast<int>(mFifo[0].size());
    // Start 12000 with 3000 waiting and 5192 new would need 20192 of the 16384 places, so the
    // waiting samples move to the front. They fit there, as waiting and new samples together stay
    // within kMaxBlock.
    if (mFifoStart + mFifoCount + take > capacity) {
        for (int c = 0; c < 2; ++c)
            std::memmove(mFifo[c].data(), mFifo[c].data() + mFifoStart,
                         static_cast<size_t>(mFifoCount) * sizeof(float));
        mFifoStart = 0;
    }
    const int end = mFifoStart + mFifoCount;
    Run(channels[0], n == 2 ? channels[1] : nullptr, take, mFifo[0].data() + end, mFifo[1].data() + end);
    mFifoCount += take;
    mOutputs[0] = mFifo[0].data() + mFifoStart;
    mOutputs[1] = mFifo[1].data() + mFifoStart;
    return take;
}

// std::clamp needs an upper bound not below the lower one, hence the max; a negative count gives
// 0.
int ReverbConvolver::Available(int count) const { return std::clamp(mFifoCount, 0, std::max(count, 0)); }

void ReverbConvolver::Consume(int k)
{
    k = std::clamp(k, 0, mFifoCount);
    mFifoStart += k;
    mFifoCount -= k;
    if (mFifoCount == 0)
        mFifoStart = 0;
    if (!mFifo[0].empty()) {
        mOutputs[0] = mFifo[0].data() + mFifoStart;
        mOutputs[1] = mFifo[1].data() + mFifoStart;
    }
}

void ReverbConvolver::ProcessAdding(const float* in0, const float* in1, float* acc0, float* acc1, int count, float gain)
{
    if (in0 == nullptr || acc0 == nullptr || mWet[0].empty())
        return;
    const bool twoOut = OutputChannels(in1 != nullptr ? 2 : 1) == 2;
    for (int offset = 0; offset < count; offset += kMaxBlock) {
        const int n = std::min(kMaxBlock, count - offset);
        float* wet0 = mWet[0].data();
        float* wet1 = mWet[1].data();
        // The wet block is finished before the accumulators change, which is what lets them be the
        // inputs. 20000 samples go as 8192, 8192 and 3616.
        Run(in0 + offset, in1 != nullptr ? in1 + offset : nullptr, n, wet0, wet1);
        for (int i = 0; i < n; ++i)
            acc0[offset + i] += gain * wet0[i];
        if (acc1 != nullptr) {
            const float* right = twoOut ? wet1 : wet0;
            for (int i = 0; i < n; ++i)
                acc1[offset + i] += gain * right[i];
        }
    }
}

size_t ReverbConvolver::InstanceBytes() const
{
    size_t bytes = sizeof(*this) + mScratch.capacity() * sizeof(float) + mDirect.capacity() * sizeof(double);
    for (const ReverbSegment& segment : mSegments)
        bytes += sizeof(segment) + segment.MemoryBytes();
    for (int c = 0; c < 2; ++c)
        bytes += (mRing[c].capacity() + mFifo[c].capacity() + mWet[c].capacity()) * sizeof(float) +
                 mHistory[c].capacity() * sizeof(double);
    return bytes;
}

} // namespace Processor
} // namespace Tessoly
