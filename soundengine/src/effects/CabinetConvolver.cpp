/*
 * Convolves one channel with a selected cabinet response by FFT overlap-add, then lifts the treble
 * with a one-pole filter. ProcessCabinet collects input and plays the previous block's result from
 * the same position; each time 32 samples are in, CompleteBlock transforms them, multiplies by the
 * current spectrum and refills the ready block and the tail. SetCabinetRate fixes the FFT size and
 * the shared spectrum set, and must have run before a slot is selected, because slot pointers and
 * gains depend on both.
 */
#include "soundengine/src/effects/CabinetConvolver.h"

#include "soundengine/src/data/CabinetResponses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace Tessoly {
namespace Processor {
namespace {

// These must match what FftSizeFor returns for the two response lengths: the spectra are built
// with these sizes but indexed with mN.
constexpr int kShortFft = 512;
constexpr int kLongFft = 1024;

// Smallest power of two that holds the response plus one block. Convolving 32 samples with a
// response of the given length yields length + 31 samples, so nothing wraps round: 480 gives 512,
// 481 gives 1024.
int FftSizeFor(int length)
{
    int n = CabinetConvolver::kBlock;
    while (n < length + CabinetConvolver::kBlock)
        n *= 2;
    return n;
}

struct KissDeleter {
    void operator()(kiss_fftr_state* cfg) const { kiss_fftr_free(cfg); }
};

// The spectra of all sixteen responses of one set, zero-padded to the set's FFT size.
std::vector<kiss_fft_cpx> BuildSpectra(bool longSet)
{
    const CabinetResponses& responses = CabinetResponses::Get();
    const int n = longSet ? kLongFft : kShortFft;
    const int bins = n / 2 + 1;
    std::unique_ptr<kiss_fftr_state, KissDeleter> cfg(kiss_fftr_alloc(n, 0, nullptr, nullptr));
    if (!cfg)
        throw std::bad_alloc();
    std::vector<kiss_fft_cpx> spectra(static_cast<size_t>(bins) * CabinetConvolver::kSlotCount);
    std::vector<float> padded(static_cast<size_t>(n));
    for (int slot = 0; slot < CabinetConvolver::kSlotCount; ++slot) {
        const int length = longSet ? CabinetResponses::kLongLength : CabinetResponses::ShortLength(slot);
        const float* h = longSet ? responses.LongResponse(slot) : responses.ShortResponse(slot);
        // The buffer is reused for every slot, so the remains of a longer response must be cleared
        // first.
        std::fill(padded.begin(), padded.end(), 0.0f);
        std::copy(h, h + length, padded.begin());
        kiss_fftr(cfg.get(), padded.data(), spectra.data() + static_cast<size_t>(bins) * slot);
    }
    return spectra;
}

// Built once per process on first use; the magic statics make concurrent first uses safe.
const std::vector<kiss_fft_cpx>& SharedSpectra(bool longSet)
{
    // Each set has its own static inside its branch, so a set is computed only when a rate calls
    // for it. The vectors live until the process ends, so instances may keep pointers into them.
    if (longSet) {
        static const std::vector<kiss_fft_cpx> spectra = BuildSpectra(true);
        return spectra;
    }
    static const std::vector<kiss_fft_cpx> spectra = BuildSpectra(false);
    return spectra;
}

} // namespace

CabinetConvolver::CabinetConvolver(float rate)
    : mLiftCoefficient(static_cast<float>(1.0 - std::exp(-10000.0 / 44100.0)))
{
    SetCabinetRate(rate > 0.0f ? rate : 44100.0f);
}

CabinetConvolver::~CabinetConvolver()
{
    kiss_fftr_free(mForward);
    kiss_fftr_free(mInverse);
}

void CabinetConvolver::SetCabinetRate(float rate)
{
    // A rate that is not positive keeps the previous one; the rest still runs.
    if (rate > 0.0f)
        mRate = rate;
    const bool longSet = mRate >= kLongRate;
    const int length = longSet ? CabinetResponses::kLongLength : CabinetResponses::kShortLength;
    const int n = FftSizeFor(length);

    // Both new set-ups are obtained before the old ones are released, so if either allocation
    // fails the old pair and mN stay in place. When the size is unchanged, the buffers and the
    // ringing tail are kept.
    if (n != mN || !mForward || !mInverse) {
        kiss_fftr_cfg forward = kiss_fftr_alloc(n, 0, nullptr, nullptr);
        kiss_fftr_cfg inverse = kiss_fftr_alloc(n, 1, nullptr, nullptr);
        if (!forward || !inverse) {
            kiss_fftr_free(forward);
            kiss_fftr_free(inverse);
            throw std::bad_alloc();
        }
        kiss_fftr_free(mForward);
        kiss_fftr_free(mInverse);
        mForward = forward;
        mInverse = inverse;
        mN = n;
        mInput.assign(static_cast<size_t>(n), 0.0f);
        mWork.assign(static_cast<size_t>(n / 2 + 1), kiss_fft_cpx{0.0f, 0.0f});
        mOutput.assign(static_cast<size_t>(n), 0.0f);
        mTail.assign(static_cast<size_t>(n - kBlock), 0.0f);
    }
    mSpectra = &SharedSpectra(longSet);
    // Selecting again is needed even for the same slot: mCurrent must point into the new set, and
    // the gain depends on mN and the rate.
    SelectCabinetSlot(mSlot);
}

float CabinetConvolver::SlotLevel(int slot)
{
    switch (slot) {
    case 0:
    case 5:
    case 9: return 0.08f;
    case 13:
    case 14:
    case 15: return 0.12f;
    default: return 0.1f;
    }
}

// Clears nothing: what the previous response left in the tail still plays out, scaled by the new
// gain.
void CabinetConvolver::SelectCabinetSlot(int slot)
{
    mSlot = std::clamp(slot, 0, kSlotCount - 1);
    mCurrent = SlotSpectrum(mSlot);
    // A KissFFT forward and inverse pair scales the signal by N, which the division undoes. Slot 0
    // at N = 512 gets 0.08 / 512 = 0.00015625.
    mGain = SlotLevel(mSlot) / static_cast<float>(mN);
    if (mRate > kLongRate)
        mGain *= 0.5f;
}

const kiss_fft_cpx* CabinetConvolver::SlotSpectrum(int slot) const
{
    return mSpectra->data() +
           static_cast<size_t>(mN / 2 + 1) * static_cast<size_t>(std::clamp(slot, 0, kSlotCount - 1));
}

void CabinetConvolver::SetCabinetMix(float wet, float dry)
{
    // The doubling offsets the 0.5 that ProcessCabinet applies to its input.
    mWet = 2.0f * wet;
    mDry = 2.0f * dry;
}

void CabinetConvolver::ClearCabinet()
{
    std::fill(mInput.begin(), mInput.end(), 0.0f);
    std::fill(mWork.begin(), mWork.end(), kiss_fft_cpx{0.0f, 0.0f});
    std::fill(mOutput.begin(), mOutput.end(), 0.0f);
    std::fill(mTail.begin(), mTail.end(), 0.0f);
    std::fill(std::begin(mReady), std::end(mReady), 0.0f);
}

void CabinetConvolver::CompleteBlock()
{
    // Only the first 32 input entries are ever written, so the zero padding behind them stays
    // intact from block to block.
    kiss_fftr(mForward, mInput.data(), mWork.data());

    const int half = mN / 2;
    // The first and last bins of a real signal's spectrum have no imaginary part, so they need
    // only a real product.
    mWork[0].r *= mCurrent[0].r;
    mWork[0].i = 0.0f;
    for (int k = 1; k < half; ++k) {
        const kiss_fft_cpx a = mWork[k], b = mCurrent[k];
        mWork[k].r = a.r * b.r - a.i * b.i;
        mWork[k].i = a.r * b.i + a.i * b.r;
    }
    mWork[half].r *= mCurrent[half].r;
    mWork[half].i = 0.0f;

    kiss_fftri(mInverse, mWork.data(), mOutput.data());

    // The constant keeps the overlap buffers clear of denormals.
    float* out = mOutput.data();
    float* tail = mTail.data();
    // The tail has mN - 32 entries, the last at mN - 33; the final 32 outputs have nothing to add.
    for (int i = 0; i <= mN - 33; ++i)
        out[i] = out[i] + tail[i] + 1e-18f;
    // The output already includes the old tail, so shifting it down by one block carries responses
    // longer than a block across several blocks. This must follow the addition above.
    for (int i = kBlock; i < mN; ++i)
        tail[i - kBlock] = out[i] + 1e-18f;
    for (int i = 0; i < kBlock; ++i)
        mReady[i] = out[i] + 1e-18f;
    mStarted = true;
}

void CabinetConvolver::ProcessCabinet(float* buffer, int count)
{
    const float wetGain = mGain * mWet;
    float* input = mInput.data();
    for (int i = 0; i < count; ++i) {
        const float x = 0.5f * buffer[i];
        input[mPosition] = x;
        const float w = mReady[mPosition];
        // The dry part uses the current sample and is not delayed, unlike the wet part.
        buffer[i] = x * mDry + w * wetGain + 1e-18f;
        if (++mPosition == kBlock) {
            // The ready block is replaced only after its last sample was read: each block's
            // convolution comes out one block after its input, whatever the call sizes.
            CompleteBlock();
            mPosition = 0;
        }
    }

    const float u = mLiftCoefficient;
    float lp = mLift;
    for (int i = 0; i < count; ++i) {
        const float y = buffer[i];
        lp = lp + (y - lp) * u;
        // Adds 1.89 times what the low-pass leaves over. A steady signal ends up with a gain of
        // 1.45, while a jump from 0 to 1 first gives about 3.63, since lp has only reached 0.203.
        buffer[i] = ((y - lp) * 1.89f + y) * 1.45f;
    }
    mLift = lp;
}

} // namespace Processor
} // namespace Tessoly
