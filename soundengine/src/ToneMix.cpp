/*
 * Computes one mono output sample at a time: leakage, noise and hum, then the footage sums with
 * the percussion split off, the two manual voices, tremolo, bass and the output filters. Filter
 * states, noise state and tremolo gain carry over between calls, so Mix has to run once per output
 * sample, in order. The voice model setting decides whether percussion joins before or after the
 * voice filters, and which output filters run.
 */
#include "soundengine/src/ToneMix.h"

#include "soundengine/src/MathConstants.h"
#include "soundengine/src/OnePole.h"

#include <cmath>

namespace Tessoly {
namespace Processor {
namespace {

// Footages that feed the percussion instead of the manual while their switch is on.
constexpr int kPercussionFootageNormal[3] = {2, 3, 4};
constexpr int kPercussionFootageExt[4] = {2, 4, 5, 8};

} // namespace

void ToneMix::Clear()
{
    for (auto& manual : mVoiceState)
        for (double& s : manual)
            s = 0.0;
    ClearVoiceModel();
    mOutputState[0] = mOutputState[1] = 0.0;
    mTremoloGain = 1.0;
}

void ToneMix::ClearVoiceModel()
{
    for (auto& manual : mVoiceModelState)
        for (double& s : manual)
            s = 0.0;
}

// The flute path runs through two low-passes in series, while the reed path takes b almost
// unfiltered; x2 enters through the saw level alone. For a steady b of 1 with reed 1 and the other
// levels 0, s1 settles at 1.259, r at 1.1259 and the result at about 0.507.
double ToneMix::Voice(int manual, double x1, double x2, double leak, const OrganSettings& settings)
{
    const float* voice = settings.mVoice[manual];
    double* state = mVoiceState[manual];
    const double b = x1 + leak;
    const double s1 = OnePole(state[0], 1.259 * b, mK.mVoiceLowPass1);
    const double s2 = OnePole(state[1], s1, mK.mVoiceLowPass2);
    const double r = (0.1 * s1 + b) * voice[kReed] + voice[kSaw] * x2 * 1.41;
    const double s3 = OnePole(state[2], r, mK.mVoiceLowPass2);
    return voice[kFlute] * s2 + 0.35 * r + 0.1 * s3;
}

// Subtracting a slow average of y removes any constant offset: a steady m of 1 gives y = 1.25 x
// 2.13 = 2.6625, d settles at the same value and the output at 0.
double ToneMix::VoiceModelStage(int manual, double m)
{
    double* state = mVoiceModelState[manual];
    const double a = OnePole(state[0], m, mK.mVoiceModelSlow);
    const double c = OnePole(state[1], m, mK.mVoiceModelFast);
    const double y = (1.25 * a + m - c) * 2.13;
    const double d = OnePole(state[2], y, mK.mVoiceModelSlow);
    return y - d;
}

float ToneMix::Mix(const Sources& s)
{
    const OrganSettings& settings = s.mSettings;
    const PitchOscillators& osc = s.mOscillators;

    // Leakage: the twelve octave sums at the phase of their pitch class's lowest wheel.
    double w = s.mReader.Leakage();

    const double n = 2.0 * s.mRandom.Next() / RandomGenerator::kMax - 1.0;
    mNoiseState = (n + mNoiseState) * mK.mNoise;
    const double v = 0.0056 * n + 0.00022 * mNoiseState + 0.000033 * w;

    const double h = kTwoPi * osc.HumPhase();
    const double hum = std::sin(h) + 0.33 * std::sin(3.0 * h) + 0.2 * std::sin(5.0 * h) + 0.07 * std::sin(7.0 * h);
    const double g = settings.mNoiseFloorGain;
    // Scaled only after v has taken the raw leakage: v is multiplied by g below, and the other
    // order would apply g to it twice.
    w = w * g;
    const double u = (v - 0.0093 * hum) * g;

    // Upper manual, with the percussion footages split off.
    const Keyboard& keys = s.mKeyboard;
    double upper1 = 0.0, upper2 = 0.0, q1 = 0.0, q2 = 0.0;
    if (settings.mExtMode) {
        // Indexed by footage number, which counts from 1, so entry 0 stays unused: the third
        // switch marks footage 5. Marked footages skip their mFootage level.
        bool toPercussion[9] = {};
        for (int i = 0; i < 4; ++i)
            toPercussion[kPercussionFootageExt[i]] = settings.mPercussionFootage[i];
        for (int j = 1; j <= 8; ++j) {
            if (toPercussion[j]) {
                q1 += keys.Accumulator(kUpper, 0, j);
                q2 += keys.Accumulator(kUpper, 1, j);
            } else {
                upper1 += settings.mFootage[kUpper][j] * keys.Accumulator(kUpper, 0, j);
                upper2 += settings.mFootage[kUpper][j] * keys.Accumulator(kUpper, 1, j);
            }
        }
    } else {
        bool toPercussion[9] = {};
        for (int i = 0; i < 3; ++i)
            toPercussion[kPercussionFootageNormal[i]] = settings.mPercussionFootage[i];
        for (int j = 1; j <= 5; ++j) {
            if (toPercussion[j])
                q1 += keys.Accumulator(kUpper, 0, j);
            else
                upper1 += settings.mFootage[kUpper][j] * keys.Accumulator(kUpper, 0, j);
        }
    }

    double lower1 = 0.0, lower2 = 0.0;
    const int lowerFootages = settings.mExtMode ? 8 : 4;
    for (int j = 1; j <= lowerFootages; ++j) {
        lower1 += settings.mFootage[kLower][j] * keys.Accumulator(kLower, 0, j);
        if (settings.mExtMode)
            lower2 += settings.mFootage[kLower][j] * keys.Accumulator(kLower, 1, j);
    }

    s.mPercussion.Process(settings.mPercussionDecay, q1, q2);
    if (settings.mVoiceModel) {
        upper1 += 2.82 * q1;
        upper2 += 2.82 * q2;
    }

    double upper = Voice(kUpper, upper1, upper2, 0.000022 * w, settings);
    double lower = Voice(kLower, lower1, lower2, 0.000022 * w, settings);

    const double target = settings.mTremoloOn && osc.TremoloPhase() >= 0.5 ? settings.mTremoloLowGain : 1.0;
    // Smooths the jump between the two targets into a glide, and leads the gain back to 1 after
    // tremolo is switched off.
    OnePole(mTremoloGain, target, mK.mTremolo);
    upper = (settings.mVoiceModel ? upper : upper + q1) * mTremoloGain;

    const double bass = s.mBass.Render(0.000082 * w, s.mTables, osc, settings);

    double sample;
    if (settings.mVoiceModel) {
        upper = VoiceModelStage(kUpper, upper);
        lower = VoiceModelStage(kLower, lower);
        sample = -(lower + bass + upper + u);
    } else {
        // Input minus its low-passed copy leaves a high-pass. Lower manual and bass share one
        // state; noise and hum are added unfiltered.
        const double e1 = OnePole(mOutputState[0], upper, mK.mOutputHighPass);
        const double e2 = OnePole(mOutputState[1], lower + bass, mK.mOutputHighPass);
        sample = (lower + bass - e2) + (upper - e1) + u;
    }
    return static_cast<float>(sample);
}

} // namespace Processor
} // namespace Tessoly
