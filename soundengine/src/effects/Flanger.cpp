/*
 * Subtracts a swept, delayed copy of each stereo channel from the input. The setters turn 0..1
 * knobs into a rate, a depth in samples, a feedback gain and a sweep share, which Process reads
 * once per call. One oscillator drives both delay lines, and its phase, the write position and the
 * last delayed samples carry over between calls.
 */
#include "soundengine/src/effects/Flanger.h"

#include <cmath>
#include <cstring>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/effects/Flush.h"

namespace Tessoly {
namespace Processor {
namespace {

// "FlangRate" sweeps 0.0025..2.5 Hz along an exponential knob curve.
constexpr double kMinRateHz = 0.0025;
constexpr double kRateSpanHz = 2.4975;
constexpr double kRateCurve = 5.0;

constexpr int kMask = Flanger::kLineLength - 1;

} // namespace

void Flanger::SetSwitch(float x, double glideSeconds)
{
    const float mix = EngineParameters::Switch(x) ? 0.6f : 0.0f;
    if (glideSeconds > 0.0)
        mMix.GlideTo(mix, glideSeconds, mRate);
    else
        mMix.Set(mix);
}

void Flanger::SetRate(float x)
{
    mRateHz = static_cast<float>(kRateSpanHz * EngineParameters::ExpCurve(EngineParameters::Clamp(x), kRateCurve) +
                                 kMinRateHz);
}

void Flanger::SetDepth(float x)
{
    x = EngineParameters::Clamp(x);
    // Depth is in samples, so 0.5 gives 500; the maximum of 2000 plus the interpolation neighbour
    // must fit within kLineLength.
    mDepth = 2000.0f * x * x;
}

void Flanger::SetResonance(float x) { mFeedback = 1.9f * EngineParameters::Clamp(x) - 0.95f; }

void Flanger::SetSweep(float x) { mSweep = EngineParameters::Clamp(x); }

void Flanger::Reset()
{
    mSign = 1.0f;
    mWrite = 0;
    mLastL = mLastR = 0.0f;
    mPhase = 0.0f;
    std::memset(mLineL, 0, sizeof(mLineL));
    std::memset(mLineR, 0, sizeof(mLineR));
}

void Flanger::Process(float* left, float* right, int count)
{
    if (count <= 0)
        return;
    float increment = 0.0f;
    if (mRateHz >= 0.005f)
        increment = 4.0f * mRateHz / mRate;
    else
        mPhase = 0.0f; // the sweep stops

    const float s = mSweep;
    // The delay spans base to base + 2 * swing, which equals mDepth: at depth 500, sweep 1 gives
    // 20..500 and sweep 0 holds 500.
    const float base = (1.0f - s) * mDepth + 0.04f * s * mDepth;
    const float swing = 0.48f * s * mDepth;
    const float k = mFeedback;
    const LinearRamp mix(mMix.Value(), mMix.Advance(count), count);

    float g = mPhase, h = mSign, eL = mLastL, eR = mLastR;
    int w = mWrite;
    for (int n = 0; n < count; ++n) {
        const float inL = left[n], inR = right[n];
        g += increment;
        // Each pass of g from -1 to 1 draws one parabolic half wave; flipping h turns the next one
        // over, so a cycle takes four phase units.
        if (g > 1.0f) {
            g -= 2.0f;
            h = -h;
        }
        // Writing moves downward, so w + n holds the sample from n steps ago.
        w = (w - 1) & kMask;
        // Flushed as it enters the feedback loop, so a decaying loop ends at 0.
        mLineL[w] = Flushed(k * eL + inL);
        mLineR[w] = Flushed(k * eR + inR);

        const float d = swing * (1.0f + h * (1.0f - g * g)) + base;
        const int whole = static_cast<int>(d); // d is 0 .. D, never negative
        const int i = (w + whole) & kMask;
        const int j = (i + 1) & kMask;
        const float f = d - static_cast<float>(whole);
        eL = mLineL[i] + (mLineL[j] - mLineL[i]) * f;
        eR = mLineR[i] + (mLineR[j] - mLineR[i]) * f;

        const float m = mix.At(n);
        // The full mix of 0.6 gives 0.64 dry and 0.84 wet.
        const float dry = 1.0f - m * m;
        const float wet = 2.0f * m - m * m;
        left[n] = dry * inL - wet * eL;
        right[n] = dry * inR - wet * eR;
    }
    if (std::fabs(eL) <= 1e-10f)
        eL = eR = 0.0f;
    mPhase = g;
    mSign = h;
    mLastL = eL;
    mLastR = eR;
    mWrite = w;
}

} // namespace Processor
} // namespace Tessoly
