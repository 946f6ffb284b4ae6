#include "soundengine/src/PitchOscillators.h"

#include "soundengine/src/MathConstants.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace Tessoly {
namespace Processor {
namespace {

inline void Wrap(double& phase)
{
    if (phase >= 1.0)
        phase -= std::floor(phase);
}

} // namespace

PitchOscillators::PitchOscillators()
{
    for (int p = 0; p < kPitchClassCount; ++p) {
        mTuning[p] = 1.0;
        mIncrement[p] = 1.0 / 44100.0;
        mDetune[p] = ToneWheelTables::kBandLimitFactors[p];
    }
    Reset();
    UpdateEffectiveDepth();
}

void PitchOscillators::Reset()
{
    DropPlan();
    for (int p = 0; p < kPitchClassCount; ++p)
        mState.mValue[p] = ToneWheelTables::kOscillatorStartPhases[p];
    mState.mVibrato = mState.mTremolo = mState.mHum = 0.0;
}

// The sample being read becomes the state to step on from.
void PitchOscillators::DropPlan()
{
    if (mCurrent != &mState)
        mState = *mCurrent;
    mCurrent = &mState;
    mPlanCount = 0;
}

void PitchOscillators::SetTuning(int pitchClass, double factor, double rate)
{
    DropPlan();
    mTuning[pitchClass] = factor;
    mIncrement[pitchClass] = factor / rate;
}

void PitchOscillators::SetVibrato(double rateHz, double depthCents, double sampleRate)
{
    DropPlan();
    mVibratoDepth = depthCents;
    SetVibratoRate(rateHz, sampleRate);
}

void PitchOscillators::SetVibratoRate(double rateHz, double sampleRate)
{
    DropPlan();
    mVibratoRate = rateHz;
    mVibratoIncrement = rateHz / sampleRate;
    UpdateEffectiveDepth();
}

void PitchOscillators::SetVibratoDepth(double depthCents)
{
    DropPlan();
    mVibratoDepth = depthCents;
    UpdateEffectiveDepth();
}

// Above 5.15 Hz the depth shrinks so that depth x rate stays constant up to 8.7 Hz.
void PitchOscillators::UpdateEffectiveDepth()
{
    mEffectiveDepth = mVibratoDepth / 1200.0;
    if (mVibratoRate > 5.15)
        mEffectiveDepth = mEffectiveDepth * 5.15 / std::min(mVibratoRate, 8.7);
}

// The planned samples are computed by the same steps as unplanned ones, so stepping
// through them gives exactly the values that advancing would.
void PitchOscillators::Plan(int count)
{
    DropPlan();
    count = std::min(std::max(count, 0), kPlanLength);
    if (count == 0)
        return;
    for (int n = 0; n < count; ++n) {
        mPlan[n] = mState;
        for (int p = 0; p < kPitchClassCount; ++p)
            mPlanValues[p][n] = mState.mValue[p];
        Step(false);
    }
    mPlanPosition = 0;
    mPlanCount = count;
    mCurrent = &mPlan[0];
}

void PitchOscillators::Advance(bool quiet)
{
    if (mPlanPosition < mPlanCount && !quiet) {
        const int n = ++mPlanPosition;
        if (n < mPlanCount) {
            mCurrent = &mPlan[n];
        } else {
            mCurrent = &mState;
            mPlanCount = 0;
        }
        return;
    }
    DropPlan();
    Step(quiet);
}

// Two classes at a time: the same operations, in the same order, as one at a time.
void PitchOscillators::Step(bool quiet)
{
    if (mVibratoOn) {
        const __m128d m = _mm_set1_pd(std::exp2(std::sin(kTwoPi * mState.mVibrato) * mEffectiveDepth));
        for (int p = 0; p < kPitchClassCount; p += 2) {
            const __m128d step = _mm_mul_pd(_mm_mul_pd(m, _mm_load_pd(mIncrement + p)), _mm_load_pd(mDetune + p));
            _mm_store_pd(mState.mValue + p, _mm_add_pd(_mm_load_pd(mState.mValue + p), step));
        }
    } else {
        for (int p = 0; p < kPitchClassCount; p += 2)
            _mm_store_pd(mState.mValue + p, _mm_add_pd(_mm_load_pd(mState.mValue + p), _mm_load_pd(mIncrement + p)));
    }
    if (quiet) {
        for (double& value : mState.mValue)
            if (value >= kTwoPi)
                value -= std::floor(value);
    }
    mState.mVibrato += mVibratoIncrement;
    Wrap(mState.mVibrato);
    mState.mTremolo += mTremoloIncrement;
    Wrap(mState.mTremolo);
    mState.mHum += mHumIncrement;
    Wrap(mState.mHum);
}

} // namespace Processor
} // namespace Tessoly
