/*
 * Resamples interleaved frames by moving a fractional read position over a history buffer and
 * blending, for each output frame, its dot products with two neighbouring rows of a windowed-sinc
 * kernel. A caller sets taps and rates, then repeats two steps: write input where InputArea
 * points, and pass the frame count to Convert. Convert rebuilds the kernel when the settings have
 * changed, produces output while enough history remains, and discards frames the position has
 * passed. The position is derived from frame counts, so every step that moves the history must
 * keep those counts in line.
 */
#include "soundengine/src/effects/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/ReverbVectors.h"

namespace Tessoly {
namespace Processor {

namespace {

// The two neighbouring kernel phases against one channel's history, four taps per vector.
ZEM_REVERB_FAST_PATH void DotPair(const double* k1, const double* k2, const double* x, int taps, double& sum1,
                                  double& sum2)
{
    using namespace ReverbVectors;
    Double4 a = {0.0, 0.0, 0.0, 0.0}, b = a, c = a, d = a;
    int t = 0;
    // With 70 taps this loop covers 64 and the scalar loop below the last six; under 8 taps
    // everything is scalar.
    for (; t + 8 <= taps; t += 8) {
        const Double4 x0 = At4(x + t), x1 = At4(x + t + 4);
        a += At4(k1 + t) * x0;
        b += At4(k1 + t + 4) * x1;
        c += At4(k2 + t) * x0;
        d += At4(k2 + t + 4) * x1;
    }
    const Double4 s1 = a + b, s2 = c + d;
    sum1 = (s1[0] + s1[1]) + (s1[2] + s1[3]);
    sum2 = (s2[0] + s2[1]) + (s2[2] + s2[3]);
    for (; t < taps; ++t) {
        sum1 += k1[t] * x[t];
        sum2 += k2[t] * x[t];
    }
}

// Groups its additions as DotPair does for k2, so Convert can swap one for the other.
ZEM_REVERB_FAST_PATH double Dot(const double* k, const double* x, int taps)
{
    using namespace ReverbVectors;
    Double4 a = {0.0, 0.0, 0.0, 0.0}, b = a;
    int t = 0;
    for (; t + 8 <= taps; t += 8) {
        a += At4(k + t) * At4(x + t);
        b += At4(k + t + 4) * At4(x + t + 4);
    }
    const Double4 s = a + b;
    double sum = (s[0] + s[1]) + (s[2] + s[3]);
    for (; t < taps; ++t)
        sum += k[t] * x[t];
    return sum;
}

} // namespace

SampleRateConverter::SampleRateConverter() = default;

void SampleRateConverter::SetUpConverter(int taps, int phases)
{
    // A new size reaches the kernel at the next Convert, which compares it with the size last
    // built.
    mTaps = std::clamp(taps, 4, 8192);
    mPhases = std::clamp(phases, 2, 4096);
}

void SampleRateConverter::SetConverterRates(double inputRate, double outputRate)
{
    // NaN fails every comparison: treat it like a rate below 1.
    if (!(inputRate >= 1.0))
        inputRate = 1.0;
    if (!(outputRate >= 1.0))
        outputRate = 1.0;
    if (inputRate != mInputRate || outputRate != mOutputRate) {
        // A stream under way goes on from where it is, at the new step.
        mOrigin = Position();
        // The counts restart only after Position() has used them with the old step; cleared
        // earlier, the stream would jump back.
        mOutputFrames = 0;
        mDroppedFrames = 0;
        mInputRate = inputRate;
        mOutputRate = outputRate;
        mStep = inputRate / outputRate;
    }
}

void SampleRateConverter::BuildKernel(double cutOff)
{
    const int taps = mTaps;
    const int phases = mPhases;
    const int k = taps * phases;
    // One extra phase beyond k, because the last row of the table reads up to entry k.
    std::vector<double> entry(static_cast<size_t>(k + phases));
    for (int i = -k / 2; i < k / 2 + phases; ++i) {
        const double t = 2.0 * kPi * (i + k / 2) / k;
        double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
        // At i = 0 the sinc is 0 / 0; its limit is 1, so the window value stands alone there.
        if (i != 0) {
            const double d = kPi * cutOff * i / phases;
            w *= std::sin(d) / d;
        }
        entry[static_cast<size_t>(i + k / 2)] = w;
    }
    double sum = 0.0;
    for (int i = 0; i < k; ++i)
        sum += entry[static_cast<size_t>(i)];
    // The k entries then sum to `phases`, so the taps of one row sum to about 1 and a constant
    // input keeps its level.
    const double norm = phases / sum;

    // Row `phases` is row 0 moved on by one tap. It serves positions just past a whole frame,
    // where j is 0.
    mKernel.assign(static_cast<size_t>(phases + 1) * taps, 0.0);
    for (int p = 0; p <= phases; ++p)
        for (int t = 0; t < taps; ++t)
            mKernel[static_cast<size_t>(p) * taps + t] =
                static_cast<float>(entry[static_cast<size_t>(p + t * phases)] * norm);
    mCutOff = cutOff;
    mKernelTaps = taps;
    mKernelPhases = phases;
}

double* SampleRateConverter::InputArea(int frames, int channels)
{
    if (channels < 1 || channels > kMaxChannels || frames < 0)
        return nullptr;
    if (channels != mChannels) {
        // A new channel layout starts a new stream.
        ResetConverter();
        mChannels = channels;
    }
    if (!mPrimed) {
        const int lead = mTaps / 2 - 1;
        mHistory.assign(static_cast<size_t>(lead) * channels, 0.0);
        mValidFrames = lead;
        mOrigin = 0.0;
        mOutputFrames = 0;
        mDroppedFrames = 0;
        mPrimed = true;
    }
    const size_t need = static_cast<size_t>(mValidFrames + frames) * channels;
    // The vector's size is only room, grown by at least half to make resizing rare; mValidFrames
    // tells how much of it is signal.
    if (mHistory.size() < need)
        mHistory.resize(std::max(need, mHistory.size() + mHistory.size() / 2));
    mPendingFrames = frames;
    // The pointer holds until the next InputArea or Convert, which may reallocate or shift the
    // history. A second InputArea without a Convert hands out the same place again.
    return mHistory.data() + static_cast<size_t>(mValidFrames) * channels;
}

int SampleRateConverter::Convert(double* output, int framesGiven, int framesWanted, int channels)
{
    if (channels < 1 || channels > kMaxChannels || channels != mChannels || !mPrimed)
        return 0;
    mValidFrames += std::clamp(framesGiven, 0, mPendingFrames);
    mPendingFrames = 0;

    // The cut-off is relative to half the input rate. Going from 96 kHz to 48 kHz the step is 2
    // and the cut-off 1 / 2.06, about 0.485, a little below the new half rate to leave room for
    // the filter's slope.
    const double cutOff = mStep > 1.0 ? 1.0 / (mStep * 1.03) : 1.0;
    if (cutOff != mCutOff || mTaps != mKernelTaps || mPhases != mKernelPhases)
        BuildKernel(cutOff);

    const int taps = mTaps;
    const int phases = mPhases;
    int written = 0;
    if (output != nullptr) {
        while (written < framesWanted) {
            const double position = Position();
            const int m = static_cast<int>(position);
            // The taps read frames m to m + taps - 1, and the test keeps two more in hand. With 64
            // taps the 31 leading zeros need 35 input frames before the first output.
            if (m >= mValidFrames - taps - 1)
                break;
            // With 32 phases, position 10.3 gives f = 9.6, j = 9 and g = 0.6: rows 23 and 22 are
            // weighted 0.4 and 0.6. Rows run backwards because a later position lies closer to the
            // later taps.
            const double f = (position - m) * phases;
            // Should the product round up to `phases`, j stays in range and g becomes 1, which
            // selects row 0 instead of reading before the table.
            const int j = std::min(static_cast<int>(f), phases - 1);
            const double g = f - j;
            const double* k1 = mKernel.data() + static_cast<size_t>(phases - j - 1) * taps;
            const double* k2 = k1 + taps;
            const double* in = mHistory.data() + static_cast<size_t>(m) * channels;
            for (int c = 0; c < channels; ++c) {
                double sum1, sum2;
                if (channels == 1 && g == 0.0) {
                    // On a kernel phase (every frame of an integer step): the other phase has weight 0.
                    sum1 = 0.0;
                    sum2 = Dot(k2, in, taps);
                } else if (channels == 1) {
                    DotPair(k1, k2, in, taps, sum1, sum2);
                } else {
                    sum1 = sum2 = 0.0;
                    for (int t = 0; t < taps; ++t) {
                        const double x = in[static_cast<size_t>(t) * channels + c];
                        sum1 += k1[t] * x;
                        sum2 += k2[t] * x;
                    }
                }
                output[static_cast<size_t>(written) * channels + c] = (1.0 - g) * sum2 + g * sum1;
            }
            ++written;
            ++mOutputFrames;
        }
    }

    // Drop the frames before the integer position; the fraction stays.
    const int drop = std::min(static_cast<int>(Position()), mValidFrames);
    // A large step can put the position beyond the valid frames; the rest of the distance then
    // stays in Position() and is skipped from later input.
    if (drop > 0) {
        std::memmove(mHistory.data(), mHistory.data() + static_cast<size_t>(drop) * channels,
                     static_cast<size_t>(mValidFrames - drop) * channels * sizeof(double));
        mValidFrames -= drop;
        mDroppedFrames += drop;
    }
    return written;
}

void SampleRateConverter::ResetConverter()
{
    // Rates, kernel and channel count survive; the next InputArea puts the leading zeros in again.
    mHistory.clear();
    mValidFrames = 0;
    mPendingFrames = 0;
    mPrimed = false;
    mOrigin = 0.0;
    mOutputFrames = 0;
    mDroppedFrames = 0;
}

double SampleRateConverter::Position() const
{
    return mOrigin + static_cast<double>(mOutputFrames) * mStep - static_cast<double>(mDroppedFrames);
}

} // namespace Processor
} // namespace Tessoly
