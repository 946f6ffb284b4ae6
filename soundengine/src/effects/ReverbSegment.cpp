#include "soundengine/src/effects/ReverbSegment.h"

#include <algorithm>
#include <cmath>

#include "soundengine/src/effects/Fft.h"

namespace Tessoly {
namespace Processor {
namespace {

// An input block within this of zero is not transformed: it would add nothing one could hear.
constexpr float kSilentInput = 1e-6f;
// Inputs this close count as one signal, so a two-channel response needs one transform only.
constexpr float kSameInput = 1e-7f;

// y += x * h over n complex values.
void MultiplyAdd(float* y, const float* x, const float* h, int n)
{
    for (int k = 0; k < n; ++k) {
        const float xr = x[2 * k];
        const float xi = x[2 * k + 1];
        const float hr = h[2 * k];
        const float hi = h[2 * k + 1];
        y[2 * k] += xr * hr - xi * hi;
        y[2 * k + 1] += xr * hi + xi * hr;
    }
}

// y += x * conj(h[-k]): the packed response with its second channel negated, which turns the
// half difference of the inputs into + left and - right.
void MultiplyAddMirrored(float* y, const float* x, const float* h, int n)
{
    for (int k = 0; k < n; ++k) {
        const int m = (n - k) & (n - 1);
        const float xr = x[2 * k];
        const float xi = x[2 * k + 1];
        const float hr = h[2 * m];
        const float hi = -h[2 * m + 1];
        y[2 * k] += xr * hr - xi * hi;
        y[2 * k + 1] += xr * hi + xi * hr;
    }
}

}  // namespace

void ReverbSegment::SetUp(const ReverbSlots::SegmentLayout& layout)
{
    mLayout = layout;
    mFftSize = layout.mFftSize;
    mPartition = layout.mFftSize / 2;
    const size_t lineFloats = static_cast<size_t>(layout.mPartitions) * 2 * mFftSize;
    for (auto& input : mInput)
        input.assign(static_cast<size_t>(mPartition), 0.0f);
    mSumLine.assign(lineFloats, 0.0f);
    mDiffLine.assign(lineFloats, 0.0f);
    mSumActive.assign(static_cast<size_t>(layout.mPartitions), 0);
    mDiffActive.assign(static_cast<size_t>(layout.mPartitions), 0);
    Reset();
}

void ReverbSegment::Reset()
{
    // The lead-in: a block that starts with zeros before time 0. It only moves this segment's
    // block boundaries; its zeros contribute nothing.
    mFill = std::min(mLayout.mLeadIn, mPartition);
    for (auto& input : mInput)
        std::fill_n(input.begin(), mFill, 0.0f);
    mBlockStart = -mFill;
    std::fill(mSumActive.begin(), mSumActive.end(), 0);
    std::fill(mDiffActive.begin(), mDiffActive.end(), 0);
    mHead = 0;
}

float* ReverbSegment::History(std::vector<float>& line, int age)
{
    const int partitions = mLayout.mPartitions;
    const int slot = (mHead - age + partitions) % partitions;
    return line.data() + static_cast<size_t>(slot) * 2 * mFftSize;
}

void ReverbSegment::Feed(const float* in0, const float* in1, int count, const ReverbSlots::SegmentSpectra* spectra,
                         Mode mode, const ReverbRings& rings, float* scratch)
{
    if (mPartition == 0)
        return;
    int done = 0;
    while (done < count) {
        const int take = std::min(mPartition - mFill, count - done);
        std::copy_n(in0 + done, take, mInput[0].begin() + mFill);
        if (in1 != nullptr)
            std::copy_n(in1 + done, take, mInput[1].begin() + mFill);
        else
            std::fill_n(mInput[1].begin() + mFill, take, 0.0f);
        mFill += take;
        done += take;
        if (mFill == mPartition)
            ProcessBlock(spectra, mode, rings, scratch);
    }
}

void ReverbSegment::ProcessBlock(const ReverbSlots::SegmentSpectra* spectra, Mode mode, const ReverbRings& rings,
                                 float* scratch)
{
    const int n = mFftSize;
    const int p = mPartition;
    const float* x0 = mInput[0].data();
    const float* x1 = mInput[1].data();
    const int64_t outputStart = mBlockStart + mLayout.mOffset;
    mBlockStart += p;
    mFill = 0;
    if (spectra == nullptr)
        return;

    mHead = (mHead + 1) % mLayout.mPartitions;
    float* sum = History(mSumLine, 0);
    float* diff = History(mDiffLine, 0);
    uint8_t& sumActive = mSumActive[static_cast<size_t>(mHead)];
    uint8_t& diffActive = mDiffActive[static_cast<size_t>(mHead)];

    bool loud = false;
    bool differ = false;
    for (int i = 0; i < p; ++i) {
        loud = loud || std::fabs(x0[i]) > kSilentInput || std::fabs(x1[i]) > kSilentInput;
        differ = differ || std::fabs(x0[i] - x1[i]) > kSameInput;
    }
    sumActive = 0;
    diffActive = 0;
    if (loud) {
        if (mode == Mode::kMono) {
            for (int i = 0; i < p; ++i) {
                sum[2 * i] = x0[i];
                sum[2 * i + 1] = x1[i];
            }
        } else {
            // Half sum as the real, half difference as the imaginary part: one transform for both.
            for (int i = 0; i < p; ++i) {
                sum[2 * i] = 0.5f * (x0[i] + x1[i]);
                sum[2 * i + 1] = differ ? 0.5f * (x0[i] - x1[i]) : 0.0f;
            }
        }
        std::fill(sum + 2 * p, sum + 2 * n, 0.0f);
        Fft::Forward(sum, n);
        sumActive = 1;
        if (mode == Mode::kStereo && differ) {
            // Split the spectra of the two real signals: S = (W[k] + W*[-k]) / 2, D = (W[k] - W*[-k]) / 2i.
            for (int k = 0; k <= n / 2; ++k) {
                const int m = (n - k) & (n - 1);
                const float ur = sum[2 * k], ui = sum[2 * k + 1];
                const float vr = sum[2 * m], vi = -sum[2 * m + 1];  // conj(W[-k])
                const float wr = sum[2 * m], wi = sum[2 * m + 1];
                const float zr = sum[2 * k], zi = -sum[2 * k + 1];  // conj(W[k]), for bin m
                sum[2 * k] = 0.5f * (ur + vr);
                sum[2 * k + 1] = 0.5f * (ui + vi);
                diff[2 * k] = 0.5f * (ui - vi);
                diff[2 * k + 1] = -0.5f * (ur - vr);
                if (m != k) {
                    sum[2 * m] = 0.5f * (wr + zr);
                    sum[2 * m + 1] = 0.5f * (wi + zi);
                    diff[2 * m] = 0.5f * (wi - zi);
                    diff[2 * m + 1] = -0.5f * (wr - zr);
                }
            }
            diffActive = 1;
        }
    }

    bool any = false;
    std::fill_n(scratch, 2 * n, 0.0f);
    for (int j = 0; j < mLayout.mPartitions; ++j) {
        if (!spectra->mActive[static_cast<size_t>(j)])
            continue;
        const int slot = (mHead - j + mLayout.mPartitions) % mLayout.mPartitions;
        const float* h = spectra->Partition(j, n);
        if (mSumActive[static_cast<size_t>(slot)]) {
            MultiplyAdd(scratch, History(mSumLine, j), h, n);
            any = true;
        }
        if (mode == Mode::kStereo && mDiffActive[static_cast<size_t>(slot)]) {
            MultiplyAddMirrored(scratch, History(mDiffLine, j), h, n);
            any = true;
        }
    }
    if (!any)
        return;
    Fft::Inverse(scratch, n);
    for (int m = 0; m < n; ++m) {
        const int64_t at = (outputStart + m) & rings.mMask;
        rings.mChannel[0][at] += scratch[2 * m];
        rings.mChannel[1][at] += scratch[2 * m + 1];
    }
}

size_t ReverbSegment::MemoryBytes() const
{
    return (mInput[0].capacity() + mInput[1].capacity() + mSumLine.capacity() + mDiffLine.capacity()) * sizeof(float) +
           mSumActive.capacity() + mDiffActive.capacity();
}

}  // namespace Processor
}  // namespace Tessoly
