// The upper manual's percussion: a single-trigger envelope that decays on the footages chosen
// for it, then waits while upper keys are held and recovers once all are released, followed
// by a double high-pass that gives the attack its click.
#pragma once

namespace Tessoly {
namespace Processor {

class Percussion {
public:
    enum Phase { kIdle = 0, kDecaying = 1, kSustained = 2, kRecovering = 3 };

    void SetCoefficients(double first, double second)
    {
        mFirstK = first;
        mSecondK = second;
    }

    // Back to idle (a reset from releasing all keys).
    void Reset();
    // The held-upper count is cleared whenever all keys are released.
    void ClearHeld() { mHeldUpper = 0; }

    // An upper key's contact 0 closed (fromKey) or a percussion switch changed with upper keys
    // held (the count stays as it is).
    void KeyDown(bool fromKey, int activeFootages);
    void KeyUp(int activeFootages);
    // A percussion footage switch changed.
    void FootagesChanged(int activeFootages);

    // Applies the envelope and filters to the two percussion inputs for one sample.
    void Process(double decay, double& q1, double& q2);

    Phase CurrentPhase() const { return mPhase; }
    double Level() const { return mLevel; }
    int HeldUpper() const { return mHeldUpper; }

private:
    void Trigger();
    double Filter(double input, double envelope, double& first, double& second) const;

    Phase mPhase = kIdle;
    double mLevel = 0.0;
    int mHeldUpper = 0;
    double mFirstK = 0.0, mSecondK = 0.0;
    double mState[2][2] = {};
};

} // namespace Processor
} // namespace Tessoly
