#include "soundengine/src/effects/Chorus.h"

#include <cmath>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/MathConstants.h"

namespace Tessoly {
namespace Processor {
namespace {

// "ChorusRate" sweeps 0.04..8.5 Hz and "ChorusDelay" 0..25 ms along exponential knob curves.
constexpr double kMinRateHz = 0.04;
constexpr double kRateSpanHz = 8.46;
constexpr double kRateCurve = 3.0;
constexpr double kMaxDelaySeconds = 0.025;
constexpr double kDelayCurve = 1.0;

// Voices 2 and 3 run at the rate over sqrt(2) and over 2 sqrt(2).
constexpr double kVoiceRate[Chorus::kMaxVoices] = {1.0, 0.70710677, 0.35355338};

struct ExponentTableData {
    float mValues[Chorus::kExponentSize];
    ExponentTableData()
    {
        for (int i = 0; i < Chorus::kExponentSize; ++i)
            mValues[i] = static_cast<float>(std::pow(4.0, i / 4095.5 - 1.0));
    }
};

// One smoothing step; snaps onto the target once the distance is negligible, so a value
// gliding toward 0 never turns denormal.
inline void Smooth(double& value, double target, double c)
{
    const double distance = target - value;
    value = std::fabs(distance) < 1e-15 ? target : value + distance * c;
}

// A sine oscillator for one call: started from its phase, it turns by a fixed step per sample
// (a rotation instead of a sine per sample), and its phase moves on by the whole call at the end.
struct Rotor {
    double s, c, stepSin, stepCos;
    Rotor(double phase, double step)
        : s(std::sin(phase)), c(std::cos(phase)), stepSin(std::sin(step)), stepCos(std::cos(step))
    {}
    double Next()
    {
        const double next = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = next;
        return s;
    }
};

inline void Reduce(double& phase) { phase -= std::trunc(phase / kTwoPi) * kTwoPi; }

} // namespace

const float* Chorus::ExponentTable()
{
    static const ExponentTableData table;
    return table.mValues;
}

Chorus::Chorus() : mExponent(ExponentTable()) {}

bool Chorus::Allocate()
{
    const bool left = mLines[0].Allocate(mRate);
    const bool right = mLines[1].Allocate(mRate);
    return left && right;
}

void Chorus::SetSampleRate(float rate)
{
    mRate = rate;
    if (mLines[0].HasBuffer() || mLines[1].HasBuffer())
        Allocate();
}

void Chorus::SetSwitch(float x, double glideSeconds) { mMix.SetSwitch(x, glideSeconds, mRate); }

void Chorus::SetMix(float x, double glideSeconds) { mMix.SetMix(x, glideSeconds, mRate); }

void Chorus::SetType(float x) { mVoices = EngineParameters::Discrete(x, kMaxVoices) + 1; }

void Chorus::SetRate(float x)
{
    mRateHz = static_cast<float>(kRateSpanHz * EngineParameters::ExpCurve(EngineParameters::Clamp(x), kRateCurve) +
                                 kMinRateHz);
}

void Chorus::SetAmount(float x) { mAmountTarget = 0.4 * EngineParameters::Clamp(x); }
void Chorus::SetStereoRate(float x) { mStereoRate = 1.5f * EngineParameters::Clamp(x); }
void Chorus::SetStereoWidth(float x) { mWidthTarget = EngineParameters::Clamp(x); }

void Chorus::SetDelay(float x)
{
    mDelayTarget = kMaxDelaySeconds * EngineParameters::ExpCurve(EngineParameters::Clamp(x), kDelayCurve);
}

void Chorus::Reset()
{
    mFade = mDelay = mAmount = mWidth = 0.0;
    mSmoothing = 1.0 - std::exp(-1.0 / (0.001 * mRate));
    for (ChorusDelayLine& line : mLines)
        line.Reset(mRate);
}

void Chorus::Process(float* left, float* right, int count)
{
    if (count <= 0)
        return;
    const LinearRamp mix(mMix.Value(), mMix.Advance(count), count);
    const double c = mSmoothing;
    const double voiceStep = kTwoPi * mRateHz / mRate;
    const double stereoStep = kTwoPi * mStereoRate / mRate;
    const int voices = mVoices;

    Rotor stereo(mStereoPhase, stereoStep);
    Rotor voice[kMaxVoices] = {{mVoicePhase[0], voiceStep * kVoiceRate[0]},
                               {mVoicePhase[1], voiceStep * kVoiceRate[1]},
                               {mVoicePhase[2], voiceStep * kVoiceRate[2]}};

    for (int n = 0; n < count; ++n) {
        const float inL = left[n], inR = right[n];
        Smooth(mFade, 1.0, c);
        Smooth(mDelay, mDelayTarget, c);
        Smooth(mAmount, mAmountTarget, c);
        Smooth(mWidth, mWidthTarget, c);

        const double s = stereo.Next();
        const double offsetL = (1.0 + s) * mWidth * 0.05;
        const double offsetR = (1.0 - s) * mWidth * 0.05;

        mLines[0].Write(inL);
        mLines[1].Write(inR);

        double wetL = 0.0, wetR = 0.0;
        for (int v = 0; v < voices; ++v) {
            const double sv = voice[v].Next();
            const double q = (sv * mAmount + 1.0) * 4095.5; // 2457 .. 5734, never negative
            const int i = static_cast<int>(q);
            const double f = q - i;
            const int j = i + 1 < kExponentSize ? i + 1 : i;
            const double delay = (mExponent[i] * (1.0 - f) + mExponent[j] * f) * mDelay;
            wetL += mLines[0].Read(delay + offsetL);
            wetR += mLines[1].Read(delay + offsetR);
        }

        const float m = mix.At(n);
        const float dry = 1.0f - m * m;
        const float wet = static_cast<float>((2.0f * m - m * m) * mFade);
        left[n] = dry * inL + wet * static_cast<float>(wetL);
        right[n] = dry * inR + wet * static_cast<float>(wetR);
    }

    // Every oscillator runs whether its voice sounds or not, so voices stay in step.
    mStereoPhase += count * stereoStep;
    Reduce(mStereoPhase);
    for (int v = 0; v < kMaxVoices; ++v) {
        mVoicePhase[v] += count * voiceStep * kVoiceRate[v];
        Reduce(mVoicePhase[v]);
    }
}

} // namespace Processor
} // namespace Tessoly
