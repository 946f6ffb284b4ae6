// The effect section behind the organ: in this order the pre-stage (convolution reverb added to
// the dry signal, then the swell pedal), at most one effect chosen by "FxType" (flanger, phaser,
// chorus, delay, overdrive, wah pedal) and at most one speaker chosen by "AmpType" (rotary
// speaker or amplifier). It decodes the effect section's engine parameters (kParamReverb..
// kParamVerbModel and kParamSwell..kParamAmpMic).
//
// How the engine drives it:
//   Initialize()            in the engine's Initialize, before it applies the parameters;
//                           allocates every line (once) and applies 0 to every effect parameter.
//   SetUpProcessing(rate)   on every rate change; allocates (reverb slots, amplifier FFTs), then
//                           re-applies the stored effect values itself, so the chosen effect and
//                           speaker are prepared for the new rate. False: "Reverb may not be
//                           available." should be sent.
//   ApplyParameter(i, v)    SetParameter, Initialize and re-application: takes effect at once.
//   GlideParameter(i, v)    a timed change inside Process: a parameter with a glide time in the
//                           parameter table glides over it, everything else as ApplyParameter.
//   Process(L, R, n)        per sub-block: L holds the organ's mono signal, R anything; on return
//                           both hold the output. Allocates nothing, clears no large buffer.
// The two Apply calls return false for an index outside the effect section.
#pragma once

#include <cstdint>

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/effects/Amplifier.h"
#include "soundengine/src/effects/Chorus.h"
#include "soundengine/src/effects/Delay.h"
#include "soundengine/src/effects/Flanger.h"
#include "soundengine/src/effects/Overdrive.h"
#include "soundengine/src/effects/Phaser.h"
#include "soundengine/src/effects/ReverbConvolver.h"
#include "soundengine/src/effects/RotarySpeaker.h"
#include "soundengine/src/effects/Swell.h"
#include "soundengine/src/effects/WahPedal.h"

namespace Tessoly {
namespace Processor {

class EffectChain {
public:
    enum EffectType {
        kNoEffect = 0,
        kFlangerEffect,
        kPhaserEffect,
        kChorusEffect,
        kDelayEffect,
        kOverdriveEffect,
        kWahEffect
    };
    enum SpeakerType { kNoSpeaker = 0, kRotarySpeaker, kAmplifierSpeaker };

    EffectChain();
    EffectChain(const EffectChain&) = delete;
    EffectChain& operator=(const EffectChain&) = delete;

    void Initialize();
    // Lets go of the shared sets of the current rate before SetUpProcessing builds another's.
    void ReleaseRateTables() { mReverb.ReleaseSlots(); }
    bool SetUpProcessing(float rate);
    bool ApplyParameter(uint32_t index, float value);
    bool GlideParameter(uint32_t index, float value);
    void Process(float* left, float* right, int count);

    float SampleRate() const { return mRate; }
    int EffectTypeChosen() const { return mEffectType; }
    int SpeakerTypeChosen() const { return mSpeakerType; }
    bool ReverbOn() const { return mReverbOn; }
    int ReverbModel() const { return mReverbModel; }
    float ReverbMix() const { return mReverbMix.Value(); }
    float SwellGain() const { return mSwell.Gain(); }
    float StoredValue(uint32_t index) const { return index <= kParamAmpMic ? mValues[index] : 0.0f; }

    const Flanger& GetFlanger() const { return mFlanger; }
    const Phaser& GetPhaser() const { return mPhaser; }
    const Chorus& GetChorus() const { return mChorus; }
    const Delay& GetDelay() const { return mDelay; }
    const Overdrive& GetOverdrive() const { return mOverdrive; }
    const WahPedal& GetWahPedal() const { return mWahPedal; }
    const RotarySpeaker& GetRotarySpeaker() const { return mRotary; }
    const Amplifier& GetAmplifier() const { return mAmplifier; }

private:
    bool Apply(uint32_t index, float value, double glideSeconds);
    void ApplyReverb(uint32_t index, float value, double glideSeconds);
    void ChooseEffect(int type);
    void ChooseSpeaker(int type);
    void UpdateCabinet();
    void PreStage(float* left, float* right, int count);

    float mRate = 44100.0f;
    float mValues[kParamAmpMic + 1] = {};

    bool mReverbOn = false;
    int mReverbModel = ReverbConvolver::kNoModel;
    GlidingValue mReverbMix;
    int mEffectType = kNoEffect;
    int mSpeakerType = kNoSpeaker;
    int mCabinetSlot = -1;

    ReverbConvolver mReverb;
    Swell mSwell;
    Flanger mFlanger;
    Phaser mPhaser;
    Chorus mChorus;
    Delay mDelay;
    Overdrive mOverdrive;
    WahPedal mWahPedal;
    RotarySpeaker mRotary;
    Amplifier mAmplifier;
};

} // namespace Processor
} // namespace Tessoly
