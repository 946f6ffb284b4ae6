// Effect type 3: a stereo chorus of one to three voices per channel. Each voice reads its
// channel's long delay line at the set delay bent exponentially by its own sine oscillator; a
// stereo oscillator moves the left and right reads apart. Dry and wet are crossfaded by a
// square law.
#pragma once

#include "soundengine/src/effects/ChorusDelayLine.h"
#include "soundengine/src/effects/GlidingValue.h"
#include "soundengine/src/effects/SwitchedMix.h"

namespace Tessoly {
namespace Processor {

class Chorus {
public:
    static constexpr int kMaxVoices = 3;
    static constexpr int kExponentSize = 8192;

    Chorus();

    // The two delay lines, sized for the rate (2 x 58 kB at 48 kHz); the chorus stays dry-only
    // without them.
    bool Allocate();
    bool HasLines() const { return mLines[0].HasBuffer() && mLines[1].HasBuffer(); }

    // Lines that exist are sized again for the new rate. Not while processing.
    void SetSampleRate(float rate);
    // kParamChorus and kParamChorusMix both set the mix; a change glides over glideSeconds (0: at
    // once).
    void SetSwitch(float x, double glideSeconds);
    void SetMix(float x, double glideSeconds);
    void SetType(float x);        // kParamChorusType: one to three voices
    void SetRate(float x);        // kParamChorusRate
    void SetAmount(float x);      // kParamChorusAmount
    void SetStereoRate(float x);  // kParamChorusStereoRate
    void SetStereoWidth(float x); // kParamChorusStereoWidth
    void SetDelay(float x);       // kParamChorusDelay

    // When the chorus is chosen: smoothed values from 0, lines silent. Clears nothing large.
    void Reset();
    void Process(float* left, float* right, int count);

    int Voices() const { return mVoices; }
    float RateHz() const { return mRateHz; }
    double DelaySeconds() const { return mDelayTarget; }
    float Mix() const { return mMix.Value(); }

    // 4^(i / 4095.5 - 1): 0.25 at 0, 4.0 at 8191. Built once per process.
    static const float* ExponentTable();

private:
    float mRate = 44100.0f;
    const float* mExponent;
    ChorusDelayLine mLines[2];

    SwitchedMix mMix;
    int mVoices = 1;
    float mRateHz = 0.04f;
    float mStereoRate = 0.0f;
    double mAmountTarget = 0.0;
    double mWidthTarget = 0.0;
    double mDelayTarget = 0.0;

    double mFade = 0.0, mDelay = 0.0, mAmount = 0.0, mWidth = 0.0;
    double mSmoothing = 1.0;
    double mVoicePhase[kMaxVoices] = {};
    double mStereoPhase = 0.0;
};

} // namespace Processor
} // namespace Tessoly
