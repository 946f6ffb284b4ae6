// The monophonic bass voice: it sounds the lowest held bass key, waits for one period of its
// 16-foot note before the attack so that every note starts at the same phase, and mixes its
// flute, reed and saw parts through its own filters.
#pragma once

#include "soundengine/src/OrganSettings.h"
#include "soundengine/src/PitchOscillators.h"
#include "soundengine/src/WavetableSet.h"

namespace Tessoly {
namespace Processor {

class BassVoice {
public:
    enum State { kIdle = 0, kRequested = 1, kWaiting = 2, kAttack = 3, kSustained = 4, kRelease = 5 };

    struct Coefficients {
        double mLowPass1 = 0.0, mLowPass2 = 0.0, mHighPass = 0.0, mReed = 0.0, mOutput = 0.0;
    };
    void SetCoefficients(const Coefficients& c) { mK = c; }

    State CurrentState() const { return mState; }
    int Key() const { return mKey; }

    void Stop() { mState = kIdle; }
    void Request(int key)
    {
        mKey = key;
        mState = kRequested;
    }
    // Begins waiting for the phase reference; only from idle or requested.
    void Start(int key, const PitchOscillators& oscillators);
    // No bass key is left: a waiting note is dropped, a sounding one released.
    void NoneFound() { mState = mState < kAttack ? kIdle : kRelease; }
    void ClearFilters();

    // One sample of the bass with its share of the leakage.
    double Render(double leak, const WavetableSet& tables, const PitchOscillators& oscillators,
                  const OrganSettings& settings);

private:
    double Envelope(const OrganSettings& settings);

    Coefficients mK;
    State mState = kIdle;
    int mKey = 0;
    int mWraps = 0;
    double mLastFraction = 0.0;
    double mLastPhase = 0.0; // for the read ahead only
    double mLevel = 0.0;
    double mPolarity = 1.0;
    double mFlute1 = 0.0, mFlute2 = 0.0, mHigh = 0.0, mReedState = 0.0, mOut = 0.0, mVoiceModel = 0.0;
};

} // namespace Processor
} // namespace Tessoly
