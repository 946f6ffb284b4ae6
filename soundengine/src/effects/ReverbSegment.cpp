/*
 * Convolves the input with one stretch of the response by overlap-add on partitioned spectra. Feed
 * fills a block; when it is full, ProcessBlock transforms it into a circular store of past
 * spectra, multiplies the stored blocks with the response partitions of their age, transforms the
 * sum back and adds it to the rings. The place in the ring is the block's start time plus the
 * segment's offset, so the offset must be at least one block for results to arrive in time.
 */
#include "soundengine/src/effects/ReverbSegment.h"

#include <algorithm>
#include <cmath>

#include "soundengine/src/effects/Fft.h"
#include "soundengine/src/effects/ReverbVectors.h"

namespace Tessoly {
namespace Processor {
namespace {

// An input block within this of zero is not transformed: it would add nothing one could hear.
constexpr float kSilentInput = 1e-6f;
// A second input this close to the first counts as the same signal and shares its spectrum.
constexpr float kSameInput = 1e-7f;

// y += x * h over `padded` bins in split form.
ZEM_REVERB_FAST_PATH void SplitMultiplyAdd(float* y, const float* x, const float* h, int padded)
{
    using namespace ReverbVectors;
    // A split spectrum holds all real parts, then all imaginary parts, each half `padded` floats
    // long. `padded` has to be a multiple of 8, as each step takes eight bins.
    float* yi = y + padded;
    const float* xi = x + padded;
    const float* hi = h + padded;
    for (int k = 0; k < padded; k += 8) {
        const Float8 ar = At8(x + k), ai = At8(xi + k);
        const Float8 br = At8(h + k), bi = At8(hi + k);
        At8(y + k) += ar * br - ai * bi;
        At8(yi + k) += ar * bi + ai * br;
    }
}

float Loudest(const float* x, int n)
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

} // namespace

void ReverbSegment::SetUp(const ReverbSlots::SegmentLayout& layout)
{
    mLayout = layout;
    mFftSize = layout.mFftSize;
    mPartition = layout.mFftSize / 2;
    mPadded = ReverbVectors::PaddedBins(layout.mFftSize / 2 + 1);
    for (auto& input : mInput)
        input.assign(static_cast<size_t>(mPartition), 0.0f);
    // Each partition gets two lanes, and each lane a real and an imaginary half.
    mLine.assign(static_cast<size_t>(layout.mPartitions) * 2 * 2 * mPadded, 0.0f);
    mEntries.assign(static_cast<size_t>(layout.mPartitions), Entry{{0, 0}, 0});
    Reset();
}

void ReverbSegment::Reset()
{
    // The lead-in: a block that starts with zeros before time 0. It only moves this segment's
    // block boundaries; its zeros contribute nothing.
    mFill = std::min(mLayout.mLeadIn, mPartition);
    for (auto& input : mInput)
        std::fill_n(input.begin(), mFill, 0.0f);
    mSecondInput = false;
    mSecondDiffers = false;
    // With a block of 64 and a lead-in of 16 the clock starts at -16 and the block is full after
    // 48 samples. At offset 64 its result begins at -16 + 64 = 48, just in time.
    mBlockStart = -mFill;
    std::fill(mEntries.begin(), mEntries.end(), Entry{{0, 0}, 0});
    mHead = 0;
}

float* ReverbSegment::Spectrum(int slot, int lane)
{
    return mLine.data() + (static_cast<size_t>(slot) * 2 + lane) * 2 * mPadded;
}

const float* ReverbSegment::Input(int age, int lane)
{
    // Adding the partition count keeps the remainder from going negative: head 1 and age 3 of 8
    // give slot 6.
    const int slot = (mHead - age + mLayout.mPartitions) % mLayout.mPartitions;
    const Entry& entry = mEntries[static_cast<size_t>(slot)];
    if (lane == 1 && entry.mSameAsFirst)
        lane = 0;
    return entry.mActive[lane] ? Spectrum(slot, lane) : nullptr;
}

void ReverbSegment::Feed(const float* in0, const float* in1, int count, const ReverbSlots::SegmentSpectra* spectra,
                         const ReverbRings& rings, float* scratch)
{
    if (mPartition == 0)
        return;
    int done = 0;
    while (done < count) {
        const int take = std::min(mPartition - mFill, count - done);
        std::copy_n(in0 + done, take, mInput[0].begin() + mFill);
        if (in1 != nullptr) {
            std::copy_n(in1 + done, take, mInput[1].begin() + mFill);
            mSecondInput = true;
            mSecondDiffers = mSecondDiffers || in1 != in0;
        } else {
            std::fill_n(mInput[1].begin() + mFill, take, 0.0f);
        }
        mFill += take;
        done += take;
        if (mFill == mPartition)
            ProcessBlock(spectra, rings, scratch);
    }
}

void ReverbSegment::ProcessBlock(const ReverbSlots::SegmentSpectra* spectra, const ReverbRings& rings, float* scratch)
{
    const int n = mFftSize;
    const int p = mPartition;
    // Start time and flags are saved and the next block is set up before the early return, so the
    // block timing holds even without spectra.
    const int64_t outputStart = mBlockStart + mLayout.mOffset;
    const bool second = mSecondInput;
    const bool mayDiffer = mSecondDiffers;
    mBlockStart += p;
    mFill = 0;
    mSecondInput = false;
    mSecondDiffers = false;
    if (spectra == nullptr)
        return;

    // The new head replaces the oldest block; with its entry cleared, a lane counts as silent
    // unless it is marked below.
    mHead = (mHead + 1) % mLayout.mPartitions;
    Entry& entry = mEntries[static_cast<size_t>(mHead)];
    entry = Entry{{0, 0}, 0};
    for (int lane = 0; lane < 2; ++lane) {
        const float* x = mInput[lane].data();
        if (lane == 1) {
            if (!second)
                break;
            bool same = true;
            for (int i = 0; i < p && same && mayDiffer; ++i)
                same = std::fabs(x[i] - mInput[0][static_cast<size_t>(i)]) <= kSameInput;
            if (same) {
                entry.mSameAsFirst = 1;
                break;
            }
        }
        if (Loudest(x, p) <= kSilentInput)
            continue;
        std::copy_n(x, p, scratch);
        // A block of p samples with p taps gives 2p - 1 results, which fit into n = 2p without
        // wrapping round thanks to the zeros. The n / 2 + 1 complex bins need n + 2 floats.
        std::fill(scratch + p, scratch + n + 2, 0.0f);
        Fft::ForwardReal(scratch, n);
        ReverbVectors::ToSplit(scratch, n / 2 + 1, mPadded, Spectrum(mHead, lane));
        entry.mActive[lane] = 1;
    }

    // Output k: input k with response lane k, or with the only lane of a one-lane response.
    float* sum = scratch + n + 8; // split accumulator after the transform's room
    for (int out = 0; out < 2; ++out) {
        const int responseLane = spectra->mLanes == 2 ? out : 0;
        bool any = false;
        for (int j = 0; j < mLayout.mPartitions; ++j) {
            if (!spectra->Active(j, responseLane))
                continue;
            // Partition j lies j blocks later in the response and its input j blocks earlier, so
            // the shifts cancel and each product belongs at the same outputStart. One inverse
            // transform therefore serves the whole sum.
            const float* x = Input(j, out);
            if (x == nullptr)
                continue;
            if (!any)
                std::fill_n(sum, 2 * mPadded, 0.0f);
            SplitMultiplyAdd(sum, x, spectra->Partition(j, responseLane), mPadded);
            any = true;
        }
        if (!any)
            continue;
        ReverbVectors::ToInterleaved(sum, n / 2 + 1, mPadded, scratch);
        // No scaling follows, because the response spectra already carry the factor 1 / n.
        Fft::InverseReal(scratch, n);
        using namespace ReverbVectors;
        float* ring = rings.mChannel[out];
        for (int m = 0; m < n;) {
            const int64_t at = (outputStart + m) & rings.mMask;
            // A run stops at the ring's end: from index 32760 of 32768, a result of 128 floats is
            // added as 8 and then 120.
            const int run = static_cast<int>(std::min<int64_t>(n - m, rings.mMask + 1 - at));
            float* r = ring + at;
            const float* y = scratch + m;
            int i = 0;
            for (; i + 4 <= run; i += 4)
                At4(r + i) += At4(y + i);
            for (; i < run; ++i)
                r[i] += y[i];
            m += run;
        }
    }
}

size_t ReverbSegment::MemoryBytes() const
{
    return (mInput[0].capacity() + mInput[1].capacity() + mLine.capacity()) * sizeof(float) +
           mEntries.capacity() * sizeof(Entry);
}

} // namespace Processor
} // namespace Tessoly
