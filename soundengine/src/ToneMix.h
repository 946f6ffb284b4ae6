// Turns the footage accumulators of one sample into the organ's mono sample: footage levels,
// percussion routing, the flute, reed and saw voices of each manual, tremolo on the upper
// manual, the bass voice, wheel leakage, noise and mains hum, and the voice-model output
// filters.
#pragma once

#include "soundengine/src/BassVoice.h"
#include "soundengine/src/Keyboard.h"
#include "soundengine/src/OrganSettings.h"
#include "soundengine/src/Percussion.h"
#include "soundengine/src/PitchOscillators.h"
#include "soundengine/src/RandomGenerator.h"
#include "soundengine/src/WavetableSet.h"
#include "soundengine/src/WheelReader.h"

namespace Tessoly {
namespace Processor {

class ToneMix {
public:
    struct Coefficients {
        double mVoiceLowPass1 = 0.0;
        double mVoiceLowPass2 = 0.0; // follows VoiceModel
        double mTremolo = 0.0;
        double mOutputHighPass = 0.0;
        double mVoiceModelSlow = 0.0;
        double mVoiceModelFast = 0.0;
        double mNoise = 0.0;
    };
    void SetCoefficients(const Coefficients& c) { mK = c; }
    void SetVoiceLowPass2(double k) { mK.mVoiceLowPass2 = k; }

    // Voice, voice-model and output stage states to 0, tremolo gain to 1.
    void Clear();
    void ClearVoiceModel();

    struct Sources {
        const Keyboard& mKeyboard;
        WheelReader& mReader;
        const WavetableSet& mTables;
        const PitchOscillators& mOscillators;
        const OrganSettings& mSettings;
        Percussion& mPercussion;
        BassVoice& mBass;
        RandomGenerator& mRandom;
    };
    float Mix(const Sources& s);

private:
    double Voice(int manual, double x1, double x2, double leak, const OrganSettings& settings);
    double VoiceModelStage(int manual, double m);

    Coefficients mK;
    double mNoiseState = 0.0;
    double mVoiceState[2][3] = {};
    double mVoiceModelState[2][3] = {};
    double mOutputState[2] = {};
    double mTremoloGain = 1.0;
};

} // namespace Processor
} // namespace Tessoly
