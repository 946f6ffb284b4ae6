// Speaker type 1: a rotating two-way speaker. The summed input is split by a fixed crossover
// into the drum (low) and horn (high) bands; each band is amplitude-modulated and panned by its
// rotor's angle, the horn band also passes a short Doppler delay that follows the horn. The
// rotors accelerate and brake toward stop, slow and fast with their own inertia.
#pragma once

namespace Tessoly {
namespace Processor {

class RotarySpeaker {
public:
    static constexpr int kSegment = 32;
    static constexpr int kMinRing = 201;       // the ring in use up to about 75 kHz
    static constexpr int kRingCapacity = 4096; // full Doppler depth up to 1.55 MHz

    RotarySpeaker();

    // Rate set-up on every rate change, before the parameters are applied again: the inertia
    // and targets follow the new rate, the current speeds stay, the Doppler ring is sized.
    void SetSampleRate(float rate);
    void SetSpeed(float x);     // kParamLesSpeed: stop, slow, fast
    void SetRate(float x);      // kParamLesRate
    void SetLowWidth(float x);  // kParamLesLowWidth
    void SetLowShape(float x);  // kParamLesLowShape
    void SetHighWidth(float x); // kParamLesHighWidth
    void SetHighShape(float x); // kParamLesHighShape
    void SetHighDepth(float x); // kParamLesHighDepth
    void SetOutput(float x);    // kParamLesOutput

    // When the rotary is chosen: rotors at rest (the horn at 1.6 rad), filters and ring cleared.
    void Reset();
    void Process(float* left, float* right, int count);

    // Radians per sample.
    double DrumSpeed() const { return mDrumSpeed; }
    double HornSpeed() const { return mHornSpeed; }
    double DrumTarget() const { return mDrumTarget; }
    double HornTarget() const { return mHornTarget; }
    double DrumPhase() const { return mDrumPhase; }
    double HornPhase() const { return mHornPhase; }
    int RingLength() const { return mRingLength; }
    double DopplerDepth() const { return mDopplerDepth; }
    float OutputGain() const { return mOutput; }

private:
    void UpdateTargets();
    void UpdateRamps();
    void StartSegment();

    float mRate = 44100.0f;
    double mPreviousRate = 0.0; // 0 until a rate has been set
    float mCrossover;
    float mC1 = 0.0f, mC2 = 0.0f;

    int mMode = 0;
    double mRateFactor = 0.0;
    double mDrumSpeed = 0.0, mHornSpeed = 0.0;
    double mDrumTarget = 0.0, mHornTarget = 0.0;
    double mDrumRamp = 0.0, mHornRamp = 0.0;
    double mDrumPhase = 0.0, mHornPhase = 1.6;

    // The modulation values, moving linearly between segment starts; `mAhead` holds where
    // they arrive at the next segment start.
    enum { kHornCube, kDrumCos, kHornSin, kDrumSin, kModulations };
    float mModulation[kModulations] = {};
    float mIncrement[kModulations] = {};
    float mAhead[kModulations] = {};
    int mCounter = 0;
    bool mFresh = true; // the modulation values start from the phases

    float mLowWidth = 0.0f, mLowShape = 0.0f, mHighWidth = 0.0f, mHighShape = 0.0f;
    float mHighDepthValue = 0.0f;
    double mDopplerDepth = 0.0;
    float mOutput = 0.04f;

    float mRing[kRingCapacity] = {};
    int mRingLength = kMinRing;
    int mWrite = 0;
};

} // namespace Processor
} // namespace Tessoly
