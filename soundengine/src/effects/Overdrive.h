// Effect type 5: each channel bent toward a signed square root, smoothed by a tone low-pass and
// scaled back to the input's level, so the knobs change the colour rather than the loudness.
// The wet gain ramps in and out once per call.
#pragma once

namespace Tessoly {
namespace Processor {

class Overdrive {
public:
    void SetSwitch(float x); // kParamOverdrive
    void SetDrive(float x);  // kParamOverdriveDrive
    void SetTone(float x);   // kParamOverdriveTone
    void SetGain(float x);   // kParamOverdriveGain

    void Reset();
    void Process(float* left, float* right, int count);

    float WetGain() const { return mWet; }
    float TargetGain() const { return mTarget; }

private:
    void UpdateTarget();

    float mSwitchValue = 0.0f;
    float mGainValue = 0.0f;
    float mTarget = 0.0f;
    float mAmount = 0.0f; // a
    float mPole = 0.999f; // q

    float mWet = 1.0f; // s
    float mToneL = 0.0f, mToneR = 0.0f;
    float mEnvelopeIn = 0.0f, mEnvelopeOut = 0.0f;
};

} // namespace Processor
} // namespace Tessoly
