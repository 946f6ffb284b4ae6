/*
 * Makes one bass sample per Render call from wavetables, an envelope and a chain of one-pole
 * filters. Start puts the voice into waiting; Render counts the wraps of a reference phase,
 * latches a polarity and begins the attack, and Envelope then moves the state on to sustain or,
 * after a release, to idle. Phases come from the shared oscillators at each sample, so the voice
 * has none of its own to advance. The flute and reed filters run in every state, which lets tails
 * ring out and leakage through.
 */
#include "soundengine/src/BassVoice.h"

#include "soundengine/src/OnePole.h"
#include "soundengine/src/data/ToneWheelTables.h"

namespace Tessoly {
namespace Processor {
namespace {

// The rise aims slightly above 1, so the exponential approach reaches 1.0 in finite time; aiming
// at exactly 1 would only near it.
constexpr double kRiseTarget = 1.0067836549063043;
constexpr double kFallTarget = -0.006783654906304231;

inline double Fraction(double x) { return x - static_cast<double>(static_cast<int64_t>(x)); }

inline double NotePhase(int entry, const PitchOscillators& oscillators, int key)
{
    return Fraction(static_cast<double>(ToneWheelTables::kNoteFrequencies[entry]) *
                    oscillators.Value(key % kPitchClassCount));
}

} // namespace

void BassVoice::Start(int key, const PitchOscillators& oscillators)
{
    // A waiting or sounding note is left alone; for a new key, Stop or Request has to come first.
    if (mState != kIdle && mState != kRequested)
        return;
    mState = kWaiting;
    mKey = key;
    mWraps = 0;
    mLastFraction = NotePhase(36 + key, oscillators, key);
}

void BassVoice::ClearFilters() { mFlute1 = mFlute2 = mHigh = mReedState = mOut = mVoiceModel = 0.0; }

double BassVoice::Envelope(const OrganSettings& settings)
{
    switch (mState) {
    case kAttack:
        mLevel = mLevel + (kRiseTarget - mLevel) * settings.mBassAttack;
        if (mLevel >= 1.0) {
            mState = kSustained;
            mLevel = 1.0;
            return 1.0;
        }
        // Maps the level from 0.25..1 to a gain of 0..1: 0.625 gives 0.5. Release uses the same
        // map, so it starts from the gain the attack had reached.
        return (mLevel - 0.25) * 4.0 / 3.0;
    case kSustained: return 1.0;
    case kRelease:
        mLevel = mLevel + (kFallTarget - mLevel) * settings.mBassDecay;
        if (mLevel > 0.25)
            return (mLevel - 0.25) * 4.0 / 3.0;
        mState = kIdle;
        return 0.0;
    default: return 0.0;
    }
}

double BassVoice::Render(double leak, const WavetableSet& tables, const PitchOscillators& oscillators,
                         const OrganSettings& settings)
{
    // The attack waits for eight periods of the note three octaves up: one period of the
    // 16-foot note.
    if (mState == kWaiting) {
        const double fraction = NotePhase(36 + mKey, oscillators, mKey);
        // Only a wrap (0.98 to 0.01, say) is counted, and the eighth starts the attack.
        if (fraction < mLastFraction && ++mWraps == 8) {
            mPolarity = NotePhase(12 + mKey, oscillators, mKey) >= 0.5 ? 1.0 : -1.0;
            mLevel = 0.25;
            mState = kAttack;
        } else {
            mLastFraction = fraction;
        }
    }
    const double v = Envelope(settings);

    double c = 0.0, d = 0.0;
    if (mState >= kAttack) {
        const int entry = settings.mBassFootage ? mKey : mKey + 12;
        const Wavetable& main = tables.Main(settings.mBassFootage ? mKey : mKey + 13);
        const double phase = NotePhase(entry, oscillators, mKey);
        const double o = main.At(phase);
        // The next sample reads one step on: asked for now, it is at hand then.
        double next = phase + (phase - mLastPhase);
        next -= next >= 1.0 ? 1.0 : 0.0;
        // Just after a wrap the estimated step is negative: 0.98 then 0.01 gives -0.96. The
        // current phase stands in, which keeps the prefetch index from going negative.
        next = next >= 0.0 && next < 1.0 ? next : phase;
        mLastPhase = phase;
        __builtin_prefetch(
            &main.mSamples[static_cast<std::size_t>(static_cast<uint32_t>(next * main.mLength + 0.5)) * main.mStride]);
        if (settings.mExtMode) {
            const Wavetable& second = tables.Second(settings.mBassFootage ? mKey : mKey + 12);
            __builtin_prefetch(
                &second.mSamples[static_cast<std::size_t>(static_cast<uint32_t>(next * second.mLength + 0.5)) *
                                 second.mStride]);
            const double s = second.At(phase);
            c = (1.0 - settings.mVoice[kBass][kReed]) * 1.27 + mPolarity * s * 1.19;
        }
        c = c * 1.668 * v;
        d = (mPolarity * o + 1.27) * 1.668 * v;
    }

    const double flute = settings.mVoice[kBass][kFlute];
    const double reed = settings.mVoice[kBass][kReed];
    const double saw = settings.mVoice[kBass][kSaw];
    const double f1 = OnePole(mFlute1, flute * (d + leak), mK.mLowPass1);
    const double f2 = OnePole(mFlute2, f1, mK.mLowPass2);
    const double m = OnePole(mHigh, f2, mK.mHighPass);
    double x = saw * c + reed * (d + leak);
    const double l = OnePole(mReedState, x, mK.mReed);
    x = x + 3.353 * l;
    const double o2 = OnePole(mOut, x, mK.mOutput);
    if (settings.mVoiceModel)
        return OnePole(mVoiceModel, (f2 - m) + 0.24 * (x - o2), mK.mReed);
    return (f2 - m) + 0.17 * (x - o2);
}

} // namespace Processor
} // namespace Tessoly
