#include "soundengine/src/PitchOscillators.h"

#include <algorithm>
#include <cmath>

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
    }
    Reset();
    UpdateEffectiveDepth();
}

void PitchOscillators::Reset()
{
    for (int p = 0; p < kPitchClassCount; ++p) mValue[p] = ToneWheelTables::kOscillatorStartPhases[p];
    mVibratoPhase = mTremoloPhase = mHumPhase = 0.0;
}

void PitchOscillators::SetTuning(int pitchClass, double factor, double rate)
{
    mTuning[pitchClass] = factor;
    mIncrement[pitchClass] = factor / rate;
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
}

void PitchOscillators::SetVibratoDepth(double depthCents)
{
    mVibratoDepth = depthCents;
    UpdateEffectiveDepth();
}

// Above 5.15 Hz the depth shrinks so that depth x rate stays constant up to 8.7 Hz.
void PitchOscillators::UpdateEffectiveDepth()
{
    mEffectiveDepth = mVibratoDepth / 1200.0;
    if (mVibratoRate > 5.15) mEffectiveDepth = mEffectiveDepth * 5.15 / std::min(mVibratoRate, 8.7);
}

void PitchOscillators::Advance(bool quiet)
{
    const double twoPi = kTwoPi;
    if (mVibratoOn) {
        const double m = std::exp2(std::sin(kTwoPi * mVibratoPhase) * mEffectiveDepth);
        for (int p = 0; p < kPitchClassCount; ++p) {
            mValue[p] += m * mIncrement[p] * ToneWheelTables::kBandLimitFactors[p];
            if (quiet && mValue[p] >= twoPi) mValue[p] -= std::floor(mValue[p]);
        }
    } else {
        for (int p = 0; p < kPitchClassCount; ++p) {
            mValue[p] += mIncrement[p];
            if (quiet && mValue[p] >= twoPi) mValue[p] -= std::floor(mValue[p]);
        }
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
