// Effect type 6: both channels summed into one resonant band-pass whose centre (440 Hz to about
// 2.2 kHz) and width follow the pedal; its coefficients glide toward a new pedal position with
// a time constant of 1000 samples. The same signal leaves on both channels.
#pragma once

namespace Tessoly {
namespace Processor {

class WahPedal {
public:
    void SetSampleRate(float rate) { mRate = rate; }
    void SetPedal(float x); // kParamWahPedal

    // When the wah is chosen: histories cleared, coefficients at their targets.
    void Reset();
    void Process(float* left, float* right, int count);

    static double CentreHz(float x);
    double TargetCoefficient1() const { return mTarget1; }
    double TargetCoefficient2() const { return mTarget2; }
    float TargetGain() const { return mTargetGain; }

private:
    float mRate = 44100.0f;
    float mPedal = 0.0f;
    double mTarget1 = 0.0, mTarget2 = 0.0;
    float mTargetGain = 0.1f;

    double mC1 = 0.0, mC2 = 0.0, mGain = 0.1;
    float mX1 = 0.0f, mX2 = 0.0f;
    double mY1 = 0.0, mY2 = 0.0;
};

} // namespace Processor
} // namespace Tessoly
