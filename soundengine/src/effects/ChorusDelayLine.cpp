/*
 * Keeps one channel's recent samples and returns them negated and smoothed at a fractional delay.
 * Allocate sizes the buffer, and Reset sets the scale and forgets the past by zeroing a counter. A
 * delay of 0 means the sample last written. Reads start in the upper half and step back, so their
 * indices need no wrapping.
 */
#include "soundengine/src/effects/ChorusDelayLine.h"

#include <cmath>
#include <new>

namespace Tessoly {
namespace Processor {

namespace {
constexpr int kSpare = 4; // beyond the longest read and its two neighbours
}

bool ChorusDelayLine::Allocate(double rate)
{
    const double wanted = std::ceil(kLongestRead * rate) + kSpare;
    const int mirror = wanted < kMirror ? static_cast<int>(wanted) : kMirror;
    if (HasBuffer() && mirror == mMirror)
        return true;
    try {
        std::vector<float>(static_cast<size_t>(2 * mirror), 0.0f).swap(mBuffer);
    } catch (const std::bad_alloc&) {
        std::vector<float>().swap(mBuffer);
        return false;
    }
    mMirror = mirror;
    // The rate has only sized the buffer; the old scale stays until the owner calls Reset with a
    // new one.
    Reset(mScale);
    return true;
}

void ChorusDelayLine::Reset(double scale)
{
    mWrite = mMirror;
    mMirrorIndex = 0;
    mLastWritten = mMirror;
    mWritten = 0;
    mScale = scale;
}

void ChorusDelayLine::Write(float x)
{
    if (!HasBuffer())
        return;
    mBuffer[mWrite] = x;
    mBuffer[mMirrorIndex] = x;
    mLastWritten = mWrite;
    if (++mWrite == 2 * mMirror) {
        mWrite = mMirror;
        mMirrorIndex = 0;
    } else {
        ++mMirrorIndex;
    }
    if (mWritten < mMirror)
        ++mWritten;
}

float ChorusDelayLine::Read(double delaySeconds) const
{
    if (!HasBuffer())
        return 0.0f;
    double p = delaySeconds * mScale;
    if (!(p > 0.0))
        p = 0.0;
    if (p > mMirror - 3)
        p = mMirror - 3;               // only at rates far above any host's
    const int i = static_cast<int>(p); // p is not negative here
    const double f = p - i;
    // The cap above keeps n at 3 or more, so n - 2 stays inside the buffer.
    const int n = mLastWritten - i;
    // The weights sum to 1: f = 0 gives 0.5, 0.5, 0 and f = 0.5 gives 0.125, 0.75, 0.125.
    const double w0 = 0.5 * (1.0 - f) * (1.0 - f);
    const double w1 = 0.5 + f - f * f;
    const double w2 = 0.5 * f * f;
    if (i + 2 < mWritten)
        return static_cast<float>(-(w0 * mBuffer[n] + w1 * mBuffer[n - 1] + w2 * mBuffer[n - 2]));
    return static_cast<float>(-(w0 * At(n, i) + w1 * At(n - 1, i + 1) + w2 * At(n - 2, i + 2)));
}

} // namespace Processor
} // namespace Tessoly
