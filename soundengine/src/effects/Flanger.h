// Effect type 1: a short delay per channel swept by a parabolic oscillator, with feedback; the
// delayed signal is subtracted from the dry one.
#pragma once

#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {

class Flanger {
public:
    static constexpr int kLineLength = 2048;

    void SetSampleRate(float rate) { mRate = rate; }
    // kParamFlanger: mix 0.6 when on, else 0; a change glides over glideSeconds (0: at once).
    void SetSwitch(float x, double glideSeconds);
    void SetRate(float x);      // kParamFlangRate
    void SetDepth(float x);     // kParamFlangDepth
    void SetResonance(float x); // kParamFlangRes
    void SetSweep(float x);     // kParamFlangDelay

    // When the flanger is chosen: sweep restarted, lines and feedback cleared.
    void Reset();
    void Process(float* left, float* right, int count);

    float RateHz() const { return mRateHz; }
    float DepthSamples() const { return mDepth; }
    float Feedback() const { return mFeedback; }
    float Mix() const { return mMix.Value(); }

private:
    float mRate = 44100.0f;
    GlidingValue mMix;
    float mRateHz = 0.0025f;
    float mDepth = 0.0f;
    float mFeedback = -0.95f;
    float mSweep = 0.0f;

    float mLineL[kLineLength] = {};
    float mLineR[kLineLength] = {};
    int mWrite = 0;
    float mPhase = 0.0f;
    float mSign = 1.0f;
    float mLastL = 0.0f;
    float mLastR = 0.0f;
};

} // namespace Processor
} // namespace Tessoly
