// Effect type 2: five first-order all-pass filters per channel swept by a sine oscillator, with
// saturated feedback around the last four. Runs in chunks of at most 32 samples; the
// oscillators and coefficients move once per chunk.
#pragma once

#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {

class Phaser {
public:
    static constexpr int kChunk = 32;
    static constexpr int kStages = 5;

    Phaser();

    void SetSampleRate(float rate) { mRate = rate; }
    // kParamPhaser: on gives the all-pass chain alone; a change glides over glideSeconds (0: at
    // once).
    void SetSwitch(float x, double glideSeconds);
    void SetRate(float x);     // kParamPhaserRate
    void SetDepth(float x);    // kParamPhaserDepth
    void SetFeedback(float x); // kParamPhaserFeedback
    void SetStereo(float x);   // kParamPhaserStereo

    void Reset();
    // Any count; split into chunks of at most kChunk samples.
    void Process(float* left, float* right, int count);

    // 2^(s / 12) from a table of whole semitones -120..192, interpolated linearly, held at the ends.
    static float SemitonesToRatio(float semitones);
    // The highest centre frequency: 16 kHz, lowered at low rates so the all-pass stays stable.
    static float MaxCentre(float rate);

    // The centre frequency of each channel at the last chunk.
    float CentreLeft() const { return mCentre[0]; }
    float CentreRight() const { return mCentre[1]; }

private:
    void ProcessChunk(float* left, float* right, int count);

    float mRate = 44100.0f;
    GlidingValue mSwitch;
    float mOscRate = 0.0f; // r: the oscillator runs at r / 2 Hz
    float mDepth = 0.0f;
    float mFeedback = 0.0f;
    float mStereo = 0.0f;

    float mState[2][kStages] = {};
    double mPhase[2] = {};
    float mLast[2] = {};
    float mFade = 0.0f;
    float mCentre[2] = {520.0f, 520.0f};
};

} // namespace Processor
} // namespace Tessoly
