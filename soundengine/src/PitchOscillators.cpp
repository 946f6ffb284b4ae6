#include "soundengine/src/PitchOscillators.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace Tessoly {
namespace Processor {
namespace {

constexpr double kTwoPi = 6.28318530717958647692;

inline void Wrap(double& phase)
{
    if (phase >= 1.0) phase -= std::floor(phase);
}

}  // namespace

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
    mPlanCount = 0;
    for (int p = 0; p < kPitchClassCount; ++p) mValue[p] = ToneWheelTables::kOscillatorStartPhases[p];
    mVibratoPhase = mTremoloPhase = mHumPhase = 0.0;
}

void PitchOscillators::SetTuning(int pitchClass, double factor, double rate)
{
    mTuning[pitchClass] = factor;
    mIncrement[pitchClass] = factor / rate;
    mPlanCount = 0;
}

void PitchOscillators::SetVibrato(double rateHz, double depthCents, double sampleRate)
{
    mVibratoDepth = depthCents;
    SetVibratoRate(rateHz, sampleRate);
}

void PitchOscillators::SetVibratoRate(double rateHz, double sampleRate)
{
    mVibratoRate = rateHz;
    mVibratoIncrement = rateHz / sampleRate;
    UpdateEffectiveDepth();
    mPlanCount = 0;
}

void PitchOscillators::SetVibratoDepth(double depthCents)
{
    mVibratoDepth = depthCents;
    UpdateEffectiveDepth();
    mPlanCount = 0;
}

// Above 5.15 Hz the depth shrinks so that depth x rate stays constant up to 8.7 Hz.
void PitchOscillators::UpdateEffectiveDepth()
{
    mEffectiveDepth = mVibratoDepth / 1200.0;
    if (mVibratoRate > 5.15) mEffectiveDepth = mEffectiveDepth * 5.15 / std::min(mVibratoRate, 8.7);
}

// The planned samples are computed by the same steps as unplanned ones, so stepping
// through them gives exactly the values that advancing would.
void PitchOscillators::Plan(int count)
{
    count = std::min(std::max(count, 0), kPlanLength);
    mPlanCount = 0;
    mPlanPosition = 0;
    for (int n = 0; n <= count; ++n) {
        for (int p = 0; p < kPitchClassCount; ++p) mPlanValues[p][n] = mValue[p];
        mPlanPhases[n] = {mVibratoPhase, mTremoloPhase, mHumPhase};
        if (n < count) Step(false);
    }
    for (int p = 0; p < kPitchClassCount; ++p) mValue[p] = mPlanValues[p][0];
    mVibratoPhase = mPlanPhases[0].mVibrato;
    mTremoloPhase = mPlanPhases[0].mTremolo;
    mHumPhase = mPlanPhases[0].mHum;
    mPlanCount = count;
}

void PitchOscillators::Advance(bool quiet)
{
    if (mPlanPosition < mPlanCount && !quiet) {
        const int n = ++mPlanPosition;
        for (int p = 0; p < kPitchClassCount; ++p) mValue[p] = mPlanValues[p][n];
        mVibratoPhase = mPlanPhases[n].mVibrato;
        mTremoloPhase = mPlanPhases[n].mTremolo;
        mHumPhase = mPlanPhases[n].mHum;
        if (n == mPlanCount) mPlanCount = 0;
        return;
    }
    mPlanCount = 0;
    Step(quiet);
}

// Two classes at a time: the same operations, in the same order, as one at a time.
void PitchOscillators::Step(bool quiet)
{
    if (mVibratoOn) {
        const __m128d m = _mm_set1_pd(std::exp2(std::sin(kTwoPi * mVibratoPhase) * mEffectiveDepth));
        for (int p = 0; p < kPitchClassCount; p += 2) {
            const __m128d step = _mm_mul_pd(_mm_mul_pd(m, _mm_load_pd(mIncrement + p)), _mm_load_pd(mDetune + p));
            _mm_store_pd(mValue + p, _mm_add_pd(_mm_load_pd(mValue + p), step));
        }
    } else {
        for (int p = 0; p < kPitchClassCount; p += 2)
            _mm_store_pd(mValue + p, _mm_add_pd(_mm_load_pd(mValue + p), _mm_load_pd(mIncrement + p)));
    }
    if (quiet) {
        for (double& value : mValue)
            if (value >= kTwoPi) value -= std::floor(value);
    }
    mVibratoPhase += mVibratoIncrement;
    Wrap(mVibratoPhase);
    mTremoloPhase += mTremoloIncrement;
    Wrap(mTremoloPhase);
    mHumPhase += mHumIncrement;
    Wrap(mHumPhase);
}

}  // namespace Processor
}  // namespace Tessoly
