/*
 * Shapes two percussion signals with one shared envelope that starts only from idle, so keys added
 * to a held chord do not strike it again. Key and footage changes move the phase, and Process
 * advances the level and filters by one sample. Releasing the last key starts the recovery back to
 * idle.
 */
#include "soundengine/src/Percussion.h"

#include "soundengine/src/OnePole.h"

namespace Tessoly {
namespace Processor {
namespace {

// Exponential approaches stretched to land exactly on their target after five time
// constants: 1 / (1 - e^-5) and its mirror below zero.
constexpr double kRiseTarget = 1.0067836549063043;
// Lying below zero, it lets the level really cross 0; an approach to 0 itself would only creep
// nearer.
constexpr double kFallTarget = -0.006783654906304231;

} // namespace

void Percussion::Reset()
{
    mPhase = kIdle;
    mLevel = 0.0;
}

void Percussion::Trigger()
{
    mLevel = 1.0;
    mState[0][0] = mState[0][1] = mState[1][0] = mState[1][1] = 0.0;
    mPhase = kDecaying;
}

void Percussion::KeyDown(bool fromKey, int activeFootages)
{
    // Counted even with no footage active, so a footage switched on later finds the held keys.
    if (fromKey)
        ++mHeldUpper;
    if (activeFootages == 0)
        return;
    if (mPhase == kIdle)
        Trigger();
    else if (mPhase == kRecovering && mHeldUpper > 0)
        mPhase = kDecaying; // the decay goes on from the level reached
}

void Percussion::KeyUp(int activeFootages)
{
    // The count may already have been cleared while keys were down.
    if (mHeldUpper > 0)
        --mHeldUpper;
    if (mHeldUpper == 0 && activeFootages > 0)
        mPhase = kRecovering;
}

void Percussion::FootagesChanged(int activeFootages)
{
    if (mHeldUpper == 0)
        return;
    if (activeFootages > 0)
        KeyDown(false, activeFootages);
    else
        mPhase = kRecovering;
}

double Percussion::Filter(double input, double envelope, double& first, double& second) const
{
    const double y = envelope * input;
    const double a = OnePole(first, y, mFirstK);
    const double b = OnePole(second, a - y, mSecondK);
    // Each stage subtracts its low-pass from its input; the two sign changes cancel.
    return 1.25 * (b - (a - y));
}

void Percussion::Process(double decay, double& q1, double& q2)
{
    // Kept from before the switch, so the sample that completes the recovery is still muted.
    const Phase phase = mPhase;
    double envelope = 0.0;
    switch (phase) {
    case kIdle: q1 = q2 = 0.0; return;
    case kDecaying:
        mLevel = mLevel + (kFallTarget - mLevel) * decay;
        if (mLevel > 0.0) {
            // Runs from 1.0 at full level to 0.02 at zero, meeting the sustained value without a
            // step.
            envelope = 0.98 * mLevel + 0.02;
        } else {
            mPhase = kSustained;
            mLevel = 0.0;
            envelope = 0.02;
        }
        break;
    case kSustained: envelope = 0.02; break;
    case kRecovering:
        mLevel = mLevel + (kRiseTarget - mLevel) * decay;
        if (mLevel >= 1.0) {
            mLevel = 1.0;
            mPhase = kIdle;
        }
        break;
    }
    // The filters keep running while recovering, but nothing is heard.
    const double f1 = Filter(q1, envelope, mState[0][0], mState[0][1]);
    const double f2 = Filter(q2, envelope, mState[1][0], mState[1][1]);
    q1 = phase == kRecovering ? 0.0 : f1;
    q2 = phase == kRecovering ? 0.0 : f2;
}

} // namespace Processor
} // namespace Tessoly
