// Effect type 4: a mono echo fed from the left channel, with a slowly modulated delay time, a
// tone control in the feedback path and a peak limiter that keeps the loop below full scale.
// The same echo is added to both channels.
#pragma once

#include <vector>

#include "soundengine/src/effects/GlidingValue.h"
#include "soundengine/src/effects/SwitchedMix.h"

namespace Tessoly {
namespace Processor {

class Delay {
public:
    static constexpr int kLength = 768000;       // the longest L: the ring holds L + 1 samples
    static constexpr double kLongestDelay = 1.0; // seconds: "DelayTime" at its maximum
    static constexpr int kUpdate = 100;          // samples between modulation updates

    // The ring, sized for the longest delay at the rate (190 kB at 48 kHz, at most L = kLength);
    // without it the delay leaves the signal unchanged. Not while processing.
    bool Allocate();
    bool HasLine() const { return !mLine.empty(); }

    // A ring that exists is sized again for the new rate. Not while processing.
    void SetSampleRate(float rate);
    // kParamDelay and kParamDelayMix both set the mix; a change glides over glideSeconds (0: at
    // once).
    void SetSwitch(float x, double glideSeconds);
    void SetMix(float x, double glideSeconds);
    void SetTime(float x);     // kParamDelayTime
    void SetFeedback(float x); // kParamDelayFeedback
    void SetTone(float x);     // kParamDelayTone
    void SetDepth(float x);    // kParamDelayDepth
    void SetRate(float x);     // kParamDelayRate

    // When the delay is chosen: the delay time glides up from 0 and the ring reads as silence.
    // O(1): nothing large is cleared.
    void Reset();
    void Process(float* left, float* right, int count);

    float TimeSeconds() const { return mTime; }
    float CurrentDelaySamples() const { return static_cast<float>(mCurrent); }
    // The longest delay the ring serves, in samples.
    double MaxDelaySamples() const { return mLength - 1; }
    int RingLength() const { return mLength; }

private:
    float Sample(int index) const;

    float mRate = 44100.0f;
    std::vector<float> mLine;
    int mLength = kLength; // L of the ring allocated

    SwitchedMix mMix;
    float mTime = 0.012f;
    float mFeedback = 0.0f;
    float mRelease = 0.8f;
    float mDirect = 1.0f, mLowWeight = 0.0f, mExponent = 0.0f;
    float mDepth = 0.0f;
    float mRateHz = 0.05f;

    int mWrite = 0;
    int mWritten = 0;      // samples written since the reset, up to L + 1
    double mCurrent = 0.0; // D
    double mTarget = 0.0;  // B
    double mStep = 0.0;
    int mCounter = 0;
    double mPhase = 0.0;
    float mLowPass = 0.0f;
    float mEnvelope = 0.0f;
};

} // namespace Processor
} // namespace Tessoly
