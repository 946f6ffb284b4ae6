/*
 * Distorts each channel with a square-root curve, low-passes the result and rescales it by the
 * ratio of two level followers. The setters only store derived coefficients; Process moves the wet
 * gain a quarter of the way to its target per call and ramps across the block. The length of a
 * fade therefore depends on the number of calls, not on samples.
 */
#include "soundengine/src/effects/Overdrive.h"

#include <cmath>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/effects/Flush.h"
#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {
namespace {

inline float Shape(float v, float a)
{
    // An a of 0 keeps v and 1 gives its signed root; v = 0.25 with a = 0.5 becomes 0.375.
    const float root = std::sqrt(std::fabs(v));
    return ((v < 0.0f ? -root : root) - v) * a + v;
}

} // namespace

void Overdrive::UpdateTarget()
{
    mTarget = EngineParameters::Switch(mSwitchValue) ? std::pow(10.0f, 0.5f * mGainValue * mGainValue) : 0.0f;
}

void Overdrive::SetSwitch(float x)
{
    mSwitchValue = EngineParameters::Clamp(x);
    UpdateTarget();
}

void Overdrive::SetGain(float x)
{
    mGainValue = EngineParameters::Clamp(x);
    UpdateTarget();
}

void Overdrive::SetDrive(float x)
{
    x = EngineParameters::Clamp(x);
    mAmount = x * x;
}

void Overdrive::SetTone(float x) { mPole = 0.999f * (1.0f - EngineParameters::Clamp(x)); }

void Overdrive::Reset()
{
    mWet = 1.0f;
    mToneL = mToneR = 0.0f;
    mEnvelopeIn = mEnvelopeOut = 0.0f;
}

void Overdrive::Process(float* left, float* right, int count)
{
    if (count <= 0)
        return;
    const float from = mWet;
    // The wet gain snaps onto its target once within -120 dB of it: a fading gain ends at
    // exactly 0 (not in denormals, nor at the tiny fixed point an add-and-subtract flush leaves).
    mWet += (mTarget - mWet) * 0.25f;
    if (std::fabs(mTarget - mWet) < 1e-6f)
        mWet = mTarget;
    const LinearRamp wet(from, mWet, count);
    const float a = mAmount, k = 1.0f - mPole;

    float tL = mToneL, tR = mToneR, eIn = mEnvelopeIn, eOut = mEnvelopeOut;
    for (int n = 0; n < count; ++n) {
        const float inL = left[n], inR = right[n];
        eIn = Flushed(eIn + (std::fabs(inL) + std::fabs(inR) - eIn) * 0.01f);
        tL = Flushed(tL + (Shape(inL, a) - tL) * k);
        tR = Flushed(tR + (Shape(inR, a) - tR) * k);
        eOut = Flushed(eOut + (std::fabs(tL) + std::fabs(tR) - eOut) * 0.01f);
        // Both followers sum left and right, so one factor serves both channels and keeps their
        // balance. An eOut of 0 would divide by zero, so the factor is then 1.
        const float level = eOut != 0.0f ? eIn / eOut : 1.0f;
        const float s = wet.At(n);
        // The wet gain can reach about 3.16; above 1 the dry share stays at 0 instead of turning
        // negative.
        const float dry = 1.0f - s > 0.0f ? 1.0f - s : 0.0f;
        left[n] = tL * level * s + inL * dry;
        right[n] = tR * level * s + inR * dry;
    }
    mToneL = tL;
    mToneR = tR;
    mEnvelopeIn = eIn;
    mEnvelopeOut = eOut;
}

} // namespace Processor
} // namespace Tessoly
