// The twelve pitch-class oscillators that every wheel and bass note of a class reads (so
// the octaves of a class stay locked in phase), with the vibrato that modulates them and the
// low-frequency phases of the tremolo and the mains hum.
#pragma once

#include "soundengine/src/data/ToneWheelTables.h"

namespace Tessoly {
namespace Processor {

class PitchOscillators {
public:
    // Samples an oscillator plan can hold.
    static constexpr int kPlanLength = 64;

    PitchOscillators();
    PitchOscillators(const PitchOscillators&) = delete; // it points into itself
    PitchOscillators& operator=(const PitchOscillators&) = delete;

    // Start phases; vibrato, tremolo and hum phases at 0.
    void Reset();

    // Works out the next `count` samples (at most kPlanLength) while the organ sounds, so
    // that the wheels of a whole run can be read together; Advance then steps through them.
    // A changed setting or a quiet sample drops the rest of the plan.
    void Plan(int count);
    int PlannedCount() const { return mPlanCount; }
    void DropPlan();
    // Value of a pitch class at each planned sample; [0] is the current one.
    const double* PlannedValues(int pitchClass) const { return mPlanValues[pitchClass]; }

    void SetTuning(int pitchClass, double factor, double rate);
    double TuningFactor(int pitchClass) const { return mTuning[pitchClass]; }
    void SetVibratoOn(bool on)
    {
        DropPlan();
        mVibratoOn = on;
    }
    void SetVibrato(double rateHz, double depthCents, double sampleRate);
    void SetVibratoRate(double rateHz, double sampleRate);
    void SetVibratoDepth(double depthCents);
    void SetTremoloIncrement(double increment)
    {
        DropPlan();
        mTremoloIncrement = increment;
    }
    void SetHumIncrement(double increment)
    {
        DropPlan();
        mHumIncrement = increment;
    }

    bool VibratoOn() const { return mVibratoOn; }
    double VibratoRate() const { return mVibratoRate; }
    double VibratoDepth() const { return mVibratoDepth; }
    double EffectiveDepth() const { return mEffectiveDepth; }

    // Oscillator value of a pitch class; a wheel's phase is the fractional part of its note
    // frequency times this.
    double Value(int pitchClass) const { return mCurrent->mValue[pitchClass]; }
    double TremoloPhase() const { return mCurrent->mTremolo; }
    double HumPhase() const { return mCurrent->mHum; }
    double VibratoPhase() const { return mCurrent->mVibrato; }

    // One output sample. Integer parts are removed only while `quiet`: doing it while a tone
    // sounds would shift the phase of every non-integer frequency reading the oscillator.
    void Advance(bool quiet);

private:
    struct State {
        double mValue[kPitchClassCount];
        double mVibrato;
        double mTremolo;
        double mHum;
        double mPad;
    };

    void Step(bool quiet);
    void UpdateEffectiveDepth();

    // The state stepped forward; the one readers see is mState itself, or a planned sample.
    alignas(16) State mState;
    const State* mCurrent = &mState;
    alignas(16) double mIncrement[kPitchClassCount];
    alignas(16) double mDetune[kPitchClassCount];
    double mTuning[kPitchClassCount];
    bool mVibratoOn = false;
    double mVibratoRate = 8.7;
    double mVibratoDepth = 1.0;
    double mVibratoIncrement = 0.0;
    double mEffectiveDepth = 0.0;
    double mTremoloIncrement = 0.0;
    double mHumIncrement = 0.0;

    // A plan: the states of samples 0..count-1 (mState holds the one after), and the values
    // again per pitch class for the wheels.
    int mPlanCount = 0;
    int mPlanPosition = 0;
    alignas(16) State mPlan[kPlanLength];
    alignas(16) double mPlanValues[kPitchClassCount][kPlanLength + 2]; // rows stay 16-byte aligned
};

} // namespace Processor
} // namespace Tessoly
