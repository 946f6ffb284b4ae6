/*
 * Runs each channel through a chain of first-order all-pass stages whose centre frequency follows
 * a sine, with feedback, then blends it with the input. Process cuts the block into chunks of at
 * most kChunk samples; ProcessChunk updates the oscillator and coefficients once per chunk, the
 * filters and mix per sample. Phases, stage states, last outputs and the feedback fade persist
 * between calls until Reset clears them.
 */
#include "soundengine/src/effects/Phaser.h"

#include <algorithm>
#include <cmath>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/Flush.h"

namespace Tessoly {
namespace Processor {
namespace {

// "PhaserRate" sweeps 0..12 Hz along an exponential knob curve.
constexpr double kMaxRateHz = 12.0;
constexpr double kRateCurve = 5.0;

// The oscillator asks for at most 100 semitones either way, which this range covers; the ratios
// run from 2^-10 to 2^16.
constexpr int kLowestSemitone = -120;
constexpr int kHighestSemitone = 192;
constexpr int kTableSize = kHighestSemitone - kLowestSemitone + 1; // 313

struct SemitoneTable {
    float mRatio[kTableSize];
    SemitoneTable()
    {
        for (int k = 0; k < kTableSize; ++k)
            mRatio[k] = static_cast<float>(std::pow(2.0, (k + kLowestSemitone) / 12.0));
    }
};

const SemitoneTable& Semitones()
{
    static const SemitoneTable table;
    return table;
}

} // namespace

Phaser::Phaser()
{
    Semitones(); // built here, so the audio thread only reads it
}

float Phaser::SemitonesToRatio(float s)
{
    const float* ratio = Semitones().mRatio;
    // The negated test also catches NaN, which gets ratio 1. Returning here for 192 and above
    // keeps i + 1 inside the table further down.
    if (!(s < static_cast<float>(kHighestSemitone)))
        return s != s ? ratio[-kLowestSemitone] : ratio[kTableSize - 1];
    if (s < static_cast<float>(kLowestSemitone))
        return ratio[0];
    // Rounding down rather than toward zero keeps f in 0..1 for negative s: -0.5 gives whole -1
    // and f 0.5.
    const float whole = std::floor(s);
    const int i = static_cast<int>(whole) - kLowestSemitone;
    const float f = s - whole;
    return ratio[i] + (ratio[i + 1] - ratio[i]) * f;
}

float Phaser::MaxCentre(float rate)
{
    // The coefficient b below is the cubic Taylor polynomial of e^(-2 pi f / rate); it leaves
    // (-1, 1) once f passes about 0.4 of the rate. 0.375 keeps |b| below 0.77 and changes
    // nothing from 42.7 kHz up.
    return std::min(16000.0f, 0.375f * rate);
}

void Phaser::SetSwitch(float x, double glideSeconds)
{
    const float t = EngineParameters::Switch(x) ? 1.0f : 0.0f;
    if (glideSeconds > 0.0)
        mSwitch.GlideTo(t, glideSeconds, mRate);
    else
        mSwitch.Set(t);
}

void Phaser::SetRate(float x)
{
    mOscRate = static_cast<float>(kMaxRateHz * EngineParameters::ExpCurve(EngineParameters::Clamp(x), kRateCurve));
}
void Phaser::SetDepth(float x) { mDepth = EngineParameters::Clamp(x); }
void Phaser::SetFeedback(float x) { mFeedback = EngineParameters::Clamp(x); }
void Phaser::SetStereo(float x) { mStereo = EngineParameters::Clamp(x); }

void Phaser::Reset()
{
    for (auto& channel : mState)
        for (float& z : channel)
            z = 0.0f;
    mPhase[0] = mPhase[1] = 0.0;
    mLast[0] = mLast[1] = 0.0f;
    mFade = 0.0f;
}

void Phaser::Process(float* left, float* right, int count)
{
    for (int done = 0; done < count; done += kChunk) {
        const int n = std::min(kChunk, count - done);
        ProcessChunk(left + done, right + done, n);
    }
}

void Phaser::ProcessChunk(float* left, float* right, int count)
{
    // The phase advances by a whole chunk at half of mOscRate, so 12 gives six sine cycles per
    // second.
    const double step = kTwoPi * count * mOscRate * 0.5 / mRate;
    const double sine[2] = {std::sin(mPhase[0]), std::sin(mPhase[1] + mStereo * kPi)};
    const float top = MaxCentre(mRate);
    float a[2], b[2];
    for (int c = 0; c < 2; ++c) {
        mPhase[c] += step;
        if (mPhase[c] >= kTwoPi)
            mPhase[c] -= kTwoPi;
        // Depth 0.12 at the sine's peak means 12 semitones, about 1040 Hz; wider swings are held
        // between 10 Hz and top.
        const float f = std::clamp(520.0f * SemitonesToRatio(static_cast<float>(100.0 * mDepth * sine[c])), 10.0f, top);
        mCentre[c] = f;
        const double e = -kTwoPi * f / mRate;
        a[c] = static_cast<float>(1.0 - (1.0 + e + e * e / 2.0 + e * e * e / 6.0));
        b[c] = 1.0f - a[c];
    }

    const LinearRamp t(mSwitch.Value(), mSwitch.Advance(count), count);
    const float fb = mFeedback;
    float* io[2] = {left, right};
    for (int n = 0; n < count; ++n) {
        const float tn = t.At(n);
        const float dry = 1.0f - tn * tn;
        // The wet gain swells in mid-glide: tn = 0.5 gives 1.125 wet with 0.75 dry, while tn = 1
        // leaves the wet signal alone.
        const float wet = (2.0f * tn - tn * tn) * ((2.0f - 2.0f * tn) * tn + 1.0f);
        for (int c = 0; c < 2; ++c) {
            float* z = mState[c];
            const float ac = a[c], bc = b[c];
            const float in = io[c][n];
            // One all-pass stage: (b - z^-1) / (1 - b z^-1).
            auto stage = [ac, bc](float& state, float v) {
                const float u = state - ac * v;
                state = Flushed(bc * u - ac * v);
                return u + v;
            };
            const float y1 = stage(z[0], in);
            // Feedback enters after the first stage, and tanh bounds it to -1..1 however large the
            // last output was.
            float v = y1 - std::tanh(fb * mLast[c]);
            for (int s = 1; s < kStages; ++s)
                v = stage(z[s], v);
            // After Reset mFade starts at 0 and closes 8 % of its gap to 1 per sample, so the
            // feedback builds up gradually. Both channels share it, so it moves on only after both
            // are done.
            mLast[c] = v * mFade;
            io[c][n] = dry * in + Flushed(wet * v);
        }
        mFade += (1.0f - mFade) * 0.08f;
    }
}

} // namespace Processor
} // namespace Tessoly
