#include "soundengine/src/effects/EffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tessoly {
namespace Processor {
namespace {

using namespace EffectDecoding;

constexpr int kReverbGlideChunk = 32;  // the reverb mix moves per chunk while it glides
constexpr int kLastMonoModel = 6;      // models 7..10 are two-channel

}  // namespace

EffectChain::EffectChain() = default;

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
    for (uint32_t index = 0; index <= kFxAmpMic; ++index)
        if (IsEffectParameter(index)) Apply(index, 0.0f, false);
}

bool EffectChain::SetUpProcessing(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate)) return true;  // the engine refuses such rates itself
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
    mEffectType = kNoEffect;
    mSpeakerType = kNoSpeaker;
    const auto selector = [](uint32_t index) { return index == kFxReverb || index == kFxType || index == kFxAmpType; };
    for (uint32_t index = 0; index <= kFxAmpMic; ++index)
        if (IsEffectParameter(index) && !selector(index)) Apply(index, mValues[index], false);
    for (uint32_t index : {kFxReverb, kFxType, kFxAmpType}) Apply(index, mValues[index], false);
    return reverbReady;
}

bool EffectChain::Glides(uint32_t index)
{
    switch (index) {
    case kFxVerbMix: case kFxSwell: case kFxFlanger: case kFxPhaser:
    case kFxChorus: case kFxChorusMix: case kFxDelay: case kFxDelayMix:
        return true;
    default:
        return false;
    }
}

bool EffectChain::ApplyParameter(uint32_t index, float value) { return Apply(index, value, false); }

bool EffectChain::GlideParameter(uint32_t index, float value) { return Apply(index, value, Glides(index)); }

bool EffectChain::Apply(uint32_t index, float value, bool glide)
{
    if (!IsEffectParameter(index)) return false;
    const float x = Clamp(value);
    mValues[index] = x;
    switch (index) {
    case kFxReverb: case kFxVerbMix: case kFxVerbModel: ApplyReverb(index, x, glide); break;
    case kFxSwell: mSwell.SetSwell(x, glide, mRate); break;
    case kFxType: {
        const int type = Discrete(x, 7);
        if (type != mEffectType) ChooseEffect(type);
        break;
    }
    case kFxFlanger: mFlanger.SetSwitch(x, glide); break;
    case kFxFlangRate: mFlanger.SetRate(x); break;
    case kFxFlangDepth: mFlanger.SetDepth(x); break;
    case kFxFlangRes: mFlanger.SetResonance(x); break;
    case kFxFlangDelay: mFlanger.SetSweep(x); break;
    case kFxPhaser: mPhaser.SetSwitch(x, glide); break;
    case kFxPhaserRate: mPhaser.SetRate(x); break;
    case kFxPhaserDepth: mPhaser.SetDepth(x); break;
    case kFxPhaserFeedback: mPhaser.SetFeedback(x); break;
    case kFxPhaserStereo: mPhaser.SetStereo(x); break;
    case kFxChorus: mChorus.SetSwitch(x, glide); break;
    case kFxChorusType: mChorus.SetType(x); break;
    case kFxChorusRate: mChorus.SetRate(x); break;
    case kFxChorusAmount: mChorus.SetAmount(x); break;
    case kFxChorusStereoRate: mChorus.SetStereoRate(x); break;
    case kFxChorusStereoWidth: mChorus.SetStereoWidth(x); break;
    case kFxChorusDelay: mChorus.SetDelay(x); break;
    case kFxChorusMix: mChorus.SetMix(x, glide); break;
    case kFxDelay: mDelay.SetSwitch(x, glide); break;
    case kFxDelayTime: mDelay.SetTime(x); break;
    case kFxDelayFeedback: mDelay.SetFeedback(x); break;
    case kFxDelayTone: mDelay.SetTone(x); break;
    case kFxDelayDepth: mDelay.SetDepth(x); break;
    case kFxDelayRate: mDelay.SetRate(x); break;
    case kFxDelayMix: mDelay.SetMix(x, glide); break;
    case kFxOverdrive: mOverdrive.SetSwitch(x); break;
    case kFxOverdriveDrive: mOverdrive.SetDrive(x); break;
    case kFxOverdriveTone: mOverdrive.SetTone(x); break;
    case kFxOverdriveGain: mOverdrive.SetGain(x); break;
    case kFxWahPedal: mWahPedal.SetPedal(x); break;
    case kFxAmpType: {
        const int type = Discrete(x, 3);
        if (type != mSpeakerType) ChooseSpeaker(type);
        break;
    }
    case kFxLesSpeed: mRotary.SetSpeed(x); break;
    case kFxLesRate: mRotary.SetRate(x); break;
    case kFxLesLowWidth: mRotary.SetLowWidth(x); break;
    case kFxLesLowShape: mRotary.SetLowShape(x); break;
    case kFxLesHighWidth: mRotary.SetHighWidth(x); break;
    case kFxLesHighShape: mRotary.SetHighShape(x); break;
    case kFxLesHighDepth: mRotary.SetHighDepth(x); break;
    case kFxLesOutput: mRotary.SetOutput(x); break;
    case kFxAmpDrive: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Drive, x); break;
    case kFxAmpVol: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Volume, x); break;
    case kFxAmpReverb: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Reverb, x); break;
    case kFxAmpLow: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Low, x); break;
    case kFxAmpMid: mAmplifier.SetAmplifierSetting(Amplifier::Setting::Mid, x); break;
    case kFxAmpHigh: mAmplifier.SetAmplifierSetting(Amplifier::Setting::High, x); break;
    case kFxAmpCab: case kFxAmpMic: UpdateCabinet(); break;
    default: break;
    }
    return true;
}

void EffectChain::ApplyReverb(uint32_t index, float x, bool glide)
{
    switch (index) {
    case kFxReverb: {
        const bool on = Switch(x) && mReverb.SlotUsable(mReverbModel);
        if (on && !mReverbOn) mReverb.Reset();
        mReverbOn = on;
        break;
    }
    case kFxVerbMix: {
        const float mix = 0.95f * x + 0.05f;
        if (glide)
            mReverbMix.GlideTo(mix, kShortGlide, mRate);
        else
            mReverbMix.Set(mix);
        break;
    }
    case kFxVerbModel: {
        const int model = Discrete(x, ReverbConvolver::kModelCount);
        if (model != mReverbModel) {
            mReverbModel = model;
            if (!mReverb.SelectModel(model)) mReverbOn = false;
        }
        break;
    }
    default: break;
    }
}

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
    if (type == kRotarySpeaker) mRotary.Reset();
    if (type == kAmplifierSpeaker) mAmplifier.ResetAmplifier();
    mSpeakerType = type;
}

void EffectChain::UpdateCabinet()
{
    const int slot = Amplifier::CabinetSlot(mValues[kFxAmpCab], mValues[kFxAmpMic]);
    if (slot == mCabinetSlot) return;
    mCabinetSlot = slot;
    mAmplifier.SetAmplifierSetting(Amplifier::Setting::Cabinet, Amplifier::CabinetSetting(slot));
}

void EffectChain::PreStage(float* left, float* right, int count)
{
    const size_t bytes = static_cast<size_t>(count) * sizeof(float);
    if (!mReverbOn) {
        mSwell.Process(left, nullptr, count);
        std::memcpy(right, left, bytes);
        return;
    }
    // The wet signal is added on top of the dry one.
    const bool twoChannel = mReverbModel > kLastMonoModel;
    if (twoChannel) std::memcpy(right, left, bytes);
    for (int done = 0; done < count;) {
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
    if (left == nullptr || right == nullptr || count <= 0) return;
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

    switch (mSpeakerType) {
    case kRotarySpeaker: mRotary.Process(left, right, count); break;
    case kAmplifierSpeaker: mAmplifier.ProcessAmplifier(left, right, count); break;
    default: break;
    }
}

}  // namespace Processor
}  // namespace Tessoly
