/*
 * Runs a stereo signal through input gain, preamp, one tone stack per channel, cabinet
 * convolution, a peak limiter shared by both channels, and a reverb scaled by the output gain.
 * Settings other than the cabinet only store a target; UpdateControls glides towards the targets
 * once per ProcessAmplifier call and hands the results to the stages.
 */
#include "soundengine/src/effects/Amplifier.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace Processor {
namespace {
// Settings come from normalised parameters; a NaN counts as 0 so nothing downstream breaks.
float Limit(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }
} // namespace

// mRate is declared ahead of the stages, so it already holds the corrected rate when they are
// constructed from it.
Amplifier::Amplifier(float rate)
    : mRate(rate > 0.0f ? rate : 44100.0f), mStackLeft(mRate), mStackRight(mRate), mCabinetLeft(mRate),
      mCabinetRight(mRate), mReverb(mRate)
{
    mCabinetLeft.SetCabinetMix(0.8f, 0.0f);
    mCabinetRight.SetCabinetMix(0.8f, 0.0f);
    SetAmplifierRate(mRate);
}

void Amplifier::SetAmplifierRate(float rate)
{
    mRate = rate > 0.0f ? rate : 44100.0f;
    mCabinetLeft.SetCabinetRate(mRate);
    mCabinetRight.SetCabinetRate(mRate);
    mStackLeft.SetSampleRate(mRate);
    mStackRight.SetSampleRate(mRate);
    mReverb.SetSampleRate(mRate);
    // Per-sample factors that shrink the envelope's distance to the peak to 1% in 0.1 ms (attack)
    // or 0.4 s (release). At 44,100 Hz the attack spans 4.41 samples, a factor of about 0.35.
    mAttack = std::pow(0.01, 1.0 / (0.0001 * mRate));
    mRelease = std::pow(0.01, 1.0 / (0.4 * mRate));
}

void Amplifier::SetAmplifierSetting(Setting setting, float value)
{
    const float v = Limit(value);
    switch (setting) {
    case Setting::Drive: mDrive.mTarget = v; break;
    case Setting::Volume: mVolume.mTarget = v; break;
    case Setting::Reverb: mReverbMix.mTarget = v; break;
    case Setting::Low: mLow.mTarget = v; break;
    case Setting::Mid: mMid.mTarget = v; break;
    case Setting::High: mHigh.mTarget = v; break;
    case Setting::Cabinet:
        mCabinetSetting = v;
        mCabinetLeft.SelectCabinetSlot(static_cast<int>(15.0f * v));
        mCabinetRight.SelectCabinetSlot(static_cast<int>(15.0f * v));
        break;
    }
}

int Amplifier::CabinetSlot(float ampCab, float ampMic)
{
    // A setting of exactly 1 would give 4, hence the cap. For example, 0.5 and 1.0 give cabinet 2
    // and microphone 3, slot 11.
    const int cabinet = std::min(static_cast<int>(4.0f * Limit(ampCab)), 3);
    const int microphone = std::min(static_cast<int>(4.0f * Limit(ampMic)), 3);
    return 4 * cabinet + microphone;
}

float Amplifier::CabinetSetting(int slot)
{
    if (slot <= 0)
        return 0.0f;
    if (slot >= 15)
        return 1.0f;
    // Aims at the middle of the slot's step so that rounding cannot tip the truncation: slot 7
    // gives 0.5, and int(7.5) is 7.
    return (2.0f * static_cast<float>(slot) + 1.0f) / 30.0f;
}

void Amplifier::ResetAmplifier()
{
    mCabinetLeft.ClearCabinet();
    mCabinetRight.ClearCabinet();
    mStackLeft.Reset();
    mStackRight.Reset();
    mPreamp.Reset();
    mEnvelope = 0.0;
    mReverb.Reset();
}

void Amplifier::UpdateControls()
{
    mOutputGain = 2.0f * mVolume.Step();

    // Each Step moves the glide on, so drive advances three times per call and volume once; adding
    // or removing a Step changes the glide speed.
    mInputGain = mDrive.Step();
    const float drive = 0.8f * mDrive.Step();
    const float level = 0.6f - 0.3f * mDrive.Step();
    mPreamp.SetDriveLevel(drive, level);

    // The right stack always sees its control one step further on.
    mStackLeft.SetTreble(mHigh.Step());
    mStackRight.SetTreble(mHigh.Step());
    mStackLeft.SetMid(0.4f * mMid.Step() + 0.6f);
    mStackRight.SetMid(0.4f * mMid.Step() + 0.6f);
    mStackLeft.SetLow(mLow.Step());
    mStackRight.SetLow(mLow.Step());

    mReverb.SetMix(0.35f * mReverbMix.Step());
}

void Amplifier::ProcessAmplifier(float* left, float* right, int count)
{
    // Comes before the count check, so the controls glide on even in an empty call.
    UpdateControls();
    if (count <= 0)
        return;

    const float ig = mInputGain;
    for (int i = 0; i < count; ++i) {
        float l = left[i] * ig, r = right[i] * ig;
        mPreamp.ProcessSample(l, r);
        left[i] = static_cast<float>(mStackLeft.ProcessSample(l) * 6.0);
        right[i] = static_cast<float>(mStackRight.ProcessSample(r) * 6.0);
    }

    if (mCabinetEnabled) {
        mCabinetLeft.ProcessCabinet(left, count);
        if (mCabinetStereo)
            mCabinetRight.ProcessCabinet(right, count);
        else
            std::copy(left, left + count, right);
    }

    const float og = mOutputGain;
    double envelope = mEnvelope;
    for (int i = 0; i < count; ++i) {
        float l = left[i], r = right[i];
        // One envelope follows the louder channel and divides both, which keeps the stereo
        // balance.
        const double peak = std::max(std::fabs(l), std::fabs(r));
        envelope = peak + (envelope - peak) * (peak > envelope ? mAttack : mRelease);
        if (envelope >= 0.99989998) {
            l = static_cast<float>(l / envelope);
            r = static_cast<float>(r / envelope);
        }
        // The reverb follows the limiter, so its tail does not feed the envelope.
        left[i] = mReverb.ProcessSample(0, l) * og;
        right[i] = mReverb.ProcessSample(1, r) * og;
    }
    mEnvelope = envelope;
}

} // namespace Processor
} // namespace Tessoly
