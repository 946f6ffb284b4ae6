/*
 * Decodes clamped parameter values into the settings of the sound stages and runs each block
 * through them in place. Both public parameter calls end in Apply, which stores the value;
 * SetUpProcessing replays that store after a rate change. The reverb switch, effect type and
 * speaker type decide what Process runs, while settings reach their stage whether it is chosen or
 * not. Initialize comes first, and neither it nor SetUpProcessing may overlap Process, because
 * they size the delay lines.
 */
#include "soundengine/src/effects/EffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tessoly {
namespace Processor {
namespace {

using namespace EngineParameters;

constexpr int kReverbGlideChunk = 32; // the reverb mix moves per chunk while it glides
constexpr int kLastMonoModel = 6;     // models 7..10 are two-channel

} // namespace

EffectChain::EffectChain() = default;

// The results of the two Allocate calls are not needed here: a chorus or delay without its line
// passes the signal on dry. The selectors go back to their "none" values before the zeros are
// applied, so the comparisons in Apply start from a known state.
void EffectChain::Initialize()
{
    mChorus.Allocate();
    mDelay.Allocate();
    mReverbOn = false;
    mReverbModel = ReverbConvolver::kNoModel;
    mEffectType = kNoEffect;
    mSpeakerType = kNoSpeaker;
    mCabinetSlot = -1;
    mAmplifier.SetCabinetEnabled(true);
    mAmplifier.SetCabinetStereo(true);
    // The index range also spans parameters of other sections; IsEffect skips those.
    for (uint32_t index = 0; index <= kParamAmpMic; ++index)
        if (IsEffect(index))
            Apply(index, 0.0f, 0.0);
}

bool EffectChain::SetUpProcessing(float rate)
{
    // Written as a negation so that NaN is caught along with zero and negative rates. Nothing has
    // changed at this point, and true means no reverb warning is due.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return true; // the engine refuses such rates itself
    // Set before any value is applied again, since Apply hands mRate to the swell and the reverb
    // mix.
    mRate = rate;
    const bool reverbReady = mReverb.SetUpProcessing(rate);
    mRotary.SetSampleRate(rate);
    mAmplifier.SetAmplifierRate(rate);
    mFlanger.SetSampleRate(rate);
    mPhaser.SetSampleRate(rate);
    mChorus.SetSampleRate(rate);
    mDelay.SetSampleRate(rate);
    mWahPedal.SetSampleRate(rate);

    // Everything rate-dependent is decoded again, the settings before the selectors so that a
    // stage is prepared with its new values; choosing again resets the chosen effect, speaker
    // and reverb for the new rate.
    mReverbOn = false;
    // With a stored type of 4 the replay finds 4 != 0 and calls ChooseEffect, which resets the
    // delay; a stored 0 matches and needs no reset. Without this line an unchanged type would be
    // skipped.
    mEffectType = kNoEffect;
    mSpeakerType = kNoSpeaker;
    const auto selector = [](uint32_t index) {
        return index == kParamReverb || index == kParamFxType || index == kParamAmpType;
    };
    for (uint32_t index = 0; index <= kParamAmpMic; ++index)
        if (IsEffect(index) && !selector(index))
            Apply(index, mValues[index], 0.0);
    // kParamReverb also has to follow kParamVerbModel, because switching on asks whether the slot
    // of mReverbModel is usable.
    for (uint32_t index : {kParamReverb, kParamFxType, kParamAmpType})
        Apply(index, mValues[index], 0.0);
    // A reverb that failed does not stop the other stages from being set up; only the result
    // reports it.
    return reverbReady;
}

bool EffectChain::ApplyParameter(uint32_t index, float value) { return Apply(index, value, 0.0); }

// The glide time matters only to the swell, the reverb mix and the switch and mix setters of
// flanger, phaser, chorus and delay; the other cases ignore it.
bool EffectChain::GlideParameter(uint32_t index, float value) { return Apply(index, value, Spec(index).mGlideTime); }

bool EffectChain::Apply(uint32_t index, float value, double glideSeconds)
{
    if (!IsEffect(index))
        return false;
    const float x = Clamp(value);
    // Stored before the switch because UpdateCabinet reads its two knobs from mValues, not from x.
    mValues[index] = x;
    switch (index) {
    case kParamReverb:
    case kParamVerbMix:
    case kParamVerbModel: ApplyReverb(index, x, glideSeconds); break;
    case kParamSwell: mSwell.SetSwell(x, glideSeconds, mRate); break;
    case kParamFxType: {
        const int type = Discrete(x, 7);
        // A repeated type is ignored, so sending the same value again does not cut off a running
        // echo or chorus.
        if (type != mEffectType)
            ChooseEffect(type);
        break;
    }
    case kParamFlanger: mFlanger.SetSwitch(x, glideSeconds); break;
    case kParamFlangRate: mFlanger.SetRate(x); break;
    case kParamFlangDepth: mFlanger.SetDepth(x); break;
    case kParamFlangRes: mFlanger.SetResonance(x); break;
    case kParamFlangDelay: mFlanger.SetSweep(x); break;
    case kParamPhaser: mPhaser.SetSwitch(x, glideSeconds); break;
    case kParamPhaserRate: mPhaser.SetRate(x); break;
    case kParamPhaserDepth: mPhaser.SetDepth(x); break;
    case kParamPhaserFeedback: mPhaser.SetFeedback(x); break;
    case kParamPhaserStereo: mPhaser.SetStereo(x); break;
    case kParamChorus: mChorus.SetSwitch(x, glideSeconds); break;
    case kParamChorusType: mChorus.SetType(x); break;
    case kParamChorusRate: mChorus.SetRate(x); break;
    case kParamChorusAmount: mChorus.SetAmount(x); break;
    case kParamChorusStereoRate: mChorus.SetStereoRate(x); break;
    case kParamChorusStereoWidth: mChorus.SetStereoWidth(x); break;
    case kParamChorusDelay: mChorus.SetDelay(x); break;
    case kParamChorusMix: mChorus.SetMix(x, glideSeconds); break;
    case kParamDelay: mDelay.SetSwitch(x, glideSeconds); break;
    case kParamDelayTime: mDelay.SetTime(x); break;
    case kParamDelayFeedback: mDelay.SetFeedback(x); break;
    case kParamDelayTone: mDelay.SetTone(x); break;
    case kParamDelayDepth: mDelay.SetDepth(x); break;
    case kParamDelayRate: mDelay.SetRate(x); break;
    case kParamDelayMix: mDelay.SetMix(x, glideSeconds); break;
    case kParamOverdrive: mOverdrive.SetSwitch(x); break;
    case kParamOverdriveDrive: mOverdrive.SetDrive(x); break;
    case kParamOverdriveTone: mOverdrive.SetTone(x); break;
    case kParamOverdriveGain: mOverdrive.SetGain(x); break;
    case kParamWahPedal: mWahPedal.SetPedal(x); break;
    case kParamAmpType: {
        const int type = Discrete(x, 3);
        if (type != mSpeakerType)
            ChooseSpeaker(type);
        break;
    }
    case kParamLesSpeed: mRotary.SetSpeed(x); break;
    case kParamLesRate: mRotary.SetRate(x); break;
    case kParamLesLowWidth: mRotary.SetLowWidth(x); break;
    case kParamLesLowShape: mRotary.SetLowShape(x); break;
    case kParamLesHighWidth: mRotary.SetHighWidth(x); break;
    case kParamLesHighShape: mRotary.SetHighShape(x); break;
    case kParamLesHighDepth: mRotary.SetHighDepth(x); break;
    case kParamLesOutput: mRotary.SetOutput(x); break;
    case kParamAmpDrive: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Drive, x); break;
    case kParamAmpVol: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Volume, x); break;
    case kParamAmpReverb: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Reverb, x); break;
    case kParamAmpLow: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Low, x); break;
    case kParamAmpMid: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Mid, x); break;
    case kParamAmpHigh: mAmplifier.SetAmplifierSetting(Amplifier::Setting::High, x); break;
    case kParamAmpCab:
    case kParamAmpMic: UpdateCabinet(); break;
    default: break;
    }
    return true;
}

void EffectChain::ApplyReverb(uint32_t index, float x, double glideSeconds)
{
    switch (index) {
    case kParamReverb: {
        // An unusable slot keeps the reverb off even though the stored switch value says on.
        const bool on = Switch(x) && mReverb.SlotUsable(mReverbModel);
        // Reset only on the step from off to on; a repeated "on" lets the sounding tail continue.
        if (on && !mReverbOn)
            mReverb.Reset();
        mReverbOn = on;
        break;
    }
    case kParamVerbMix: {
        // Maps 0..1 to 0.05..1.0, so 0.5 gives 0.525; a reverb that is on never has a target mix
        // of zero.
        const float mix = 0.95f * x + 0.05f;
        if (glideSeconds > 0.0)
            mReverbMix.GlideTo(mix, glideSeconds, mRate);
        else
            mReverbMix.Set(mix);
        break;
    }
    case kParamVerbModel: {
        const int model = Discrete(x, ReverbConvolver::kModelCount);
        if (model != mReverbModel) {
            mReverbModel = model;
            // Failure silences the reverb, but success does not switch it on: only kParamReverb
            // sets mReverbOn to true.
            if (!mReverb.SelectModel(model))
                mReverbOn = false;
        }
        break;
    }
    default: break;
    }
}

// Only the chosen effect is processed, so its state may date from an earlier use; the reset drops
// that before the next block. Its settings are already current, as Apply passes them on at all
// times.
void EffectChain::ChooseEffect(int type)
{
    mEffectType = type;
    switch (type) {
    case kFlangerEffect: mFlanger.Reset(); break;
    case kPhaserEffect: mPhaser.Reset(); break;
    case kChorusEffect: mChorus.Reset(); break;
    case kDelayEffect: mDelay.Reset(); break;
    case kOverdriveEffect: mOverdrive.Reset(); break;
    case kWahEffect: mWahPedal.Reset(); break;
    default: break;
    }
}

void EffectChain::ChooseSpeaker(int type)
{
    if (type == kRotarySpeaker)
        mRotary.Reset();
    if (type == kAmplifierSpeaker)
        mAmplifier.ResetAmplifier();
    mSpeakerType = type;
}

// Cabinet and microphone together select one slot. Knob movements that stay within the same slot
// stop here and do not reach the amplifier.
void EffectChain::UpdateCabinet()
{
    const int slot = Amplifier::CabinetSlot(mValues[kParamAmpCab], mValues[kParamAmpMic]);
    if (slot == mCabinetSlot)
        return;
    mCabinetSlot = slot;
    mAmplifier.SetAmplifierSetting(Amplifier::Setting::Cabinet, Amplifier::CabinetSetting(slot));
}

// Turns the mono signal in left into a filled stereo pair. The swell runs after the reverb, so the
// pedal scales the reverb tail as well as the dry sound.
void EffectChain::PreStage(float* left, float* right, int count)
{
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    if (!mReverbOn) {
        // One channel is enough while both are equal; right is filled by the copy afterwards.
        mSwell.Process(left, nullptr, count);
        std::memcpy(right, left, bytes);
        return;
    }
    // The wet signal is added on top of the dry one.
    const bool twoChannel = mReverbModel > kLastMonoModel;
    // A two-channel model adds its wet signal to both outputs, so right must hold the dry signal
    // first instead of whatever the caller left there.
    if (twoChannel)
        std::memcpy(right, left, bytes);
    for (int done = 0; done < count;) {
        // A block of 100 samples is split into 32, 32, 32 and 4 while the mix glides, each part
        // with one constant mix. Once the glide ends, the rest of the block goes through in a
        // single call.
        const int n = mReverbMix.Running() ? std::min(kReverbGlideChunk, count - done) : count - done;
        const float mix = mReverbMix.Advance(n);
        mReverb.ProcessAdding(left + done, nullptr, left + done, twoChannel ? right + done : nullptr, n, mix);
        done += n;
    }
    if (twoChannel) {
        mSwell.Process(left, right, count);
    } else {
        mSwell.Process(left, nullptr, count);
        std::memcpy(right, left, bytes);
    }
}

void EffectChain::Process(float* left, float* right, int count)
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;
    // Has to come first: right has no defined content until this call fills it, and the stages
    // below process both channels.
    PreStage(left, right, count);

    switch (mEffectType) {
    case kFlangerEffect: mFlanger.Process(left, right, count); break;
    case kPhaserEffect: mPhaser.Process(left, right, count); break;
    case kChorusEffect: mChorus.Process(left, right, count); break;
    case kDelayEffect: mDelay.Process(left, right, count); break;
    case kOverdriveEffect: mOverdrive.Process(left, right, count); break;
    case kWahEffect: mWahPedal.Process(left, right, count); break;
    default: break;
    }

    // The speaker comes last and hears the output of the chosen effect. With no speaker chosen,
    // that output is the result.
    switch (mSpeakerType) {
    case kRotarySpeaker: mRotary.Process(left, right, count); break;
    case kAmplifierSpeaker: mAmplifier.ProcessAmplifier(left, right, count); break;
    default: break;
    }
}

} // namespace Processor
} // namespace Tessoly
