// The organ proper: keys, contacts and voices, the pitch-class oscillators, the tone mix with
// percussion and bass, and the decoding of the organ's own parameters. It renders one mono
// sample at a time; routing, timing and the effect section live in OrganProcessor.
#pragma once

#include "soundengine/src/BassVoice.h"
#include "soundengine/src/ContactNoise.h"
#include "soundengine/src/Keyboard.h"
#include "soundengine/src/OrganSettings.h"
#include "soundengine/src/Percussion.h"
#include "soundengine/src/PitchOscillators.h"
#include "soundengine/src/RandomGenerator.h"
#include "soundengine/src/ToneMix.h"
#include "soundengine/src/WavetableSet.h"
#include "soundengine/src/WheelReader.h"

#include <cstdint>
#include <memory>

namespace Tessoly {
namespace Processor {

class Organ : private IContactListener {
public:
    explicit Organ(RandomGenerator& random);

    // Start phases, cleared filter states, all keys released, defaults of the quantities that
    // Initialize sets before it applies the parameters.
    void Reset();

    // Rate-dependent coefficients of the tone mix and the keys.
    void SetSampleRate(double rate);
    void SetTables(std::shared_ptr<const WavetableSet> tables);
    void BuildContactNoise(float rate);
    bool HasTables() const { return mTables != nullptr; }
    const WavetableSet* Tables() const { return mTables.get(); }

    // Decodes one of the organ's parameters (kParamBassFlute..kParamBassDecay,
    // kParamVibrato..kParamTuningC + 11). Returns true when the held keys must be played again (an
    // ExtMode change).
    bool Apply(uint32_t index, float value, double rate);
    // MIDI mode 2 forces the bass switch on.
    void SetBassForced(bool forced);

    // The quantity a glide of `index` drives; null when the index does not glide here.
    float* GlideQuantity(uint32_t index);
    // The other half of a flute/reed pair (kParamBassFlute/kParamBassReed and the lower and
    // upper pairs), else 0.
    static uint32_t GlidePartner(uint32_t index);

    void PressKey(int section, int key, int velocity)
    {
        EndRun();
        mKeyboard.Press(section, key, velocity);
    }
    void ReleaseKey(int section, int key, int velocity)
    {
        EndRun();
        mKeyboard.Release(section, key, velocity);
    }
    bool KeyDown(int section, int key) const;
    void ReleaseAll(bool resetPercussion);
    int CollectPressed(uint8_t* codes) const { return mKeyboard.CollectPressed(codes); }

    void SetSteadySums(bool on) { mKeyboard.SetSteadySums(on); }

    // Starts the next `count` samples, of which it returns how many to render before the
    // next call (at least one while `count` > 0). Nothing may change in between: while a held
    // chord sounds unchanged they are read ahead together, which gives the same samples.
    int BeginRun(int count);
    // One output sample of the organ.
    float RenderSample();

    const OrganSettings& Settings() const { return mSettings; }
    const Keyboard& Keys() const { return mKeyboard; }
    const Percussion& PercussionState() const { return mPercussion; }
    const BassVoice& Bass() const { return mBass; }
    const PitchOscillators& Oscillators() const { return mOscillators; }
    const ContactNoise& Noise() const { return mNoise; }

private:
    void OnPercussionContact(bool closed) override;
    void OnBassContact(int bassKey, bool closed) override;
    void OnBassBounceEnd(int bassKey) override;
    void ChooseBass();
    // The parts of Apply; each returns whether the index was its own.
    bool ApplyVoice(uint32_t index, float v);
    bool ApplyBass(uint32_t index, float v, double rate);
    bool ApplyModulation(uint32_t index, float v, double rate);
    bool ApplyCharacter(uint32_t index, float v, double rate, bool& replay);
    void ApplyContactAge(float v);
    void UpdateFlutePair(int section);
    void UpdateActivePercussion();
    void EndRun();

    RandomGenerator& mRandom;
    OrganSettings mSettings;
    PitchOscillators mOscillators;
    WheelReader mReader;
    Keyboard mKeyboard;
    Percussion mPercussion;
    BassVoice mBass;
    ToneMix mToneMix;
    ContactNoise mNoise;
    std::shared_ptr<const WavetableSet> mTables;
    double mRate = 44100.0;
    float mRawFluteReed[3][2] = {}; // the normalised flute and reed values of each section
    bool mBassValue = false;        // the "Bass" switch as set
    bool mBassForced = false;       // MIDI mode 2
};

} // namespace Processor
} // namespace Tessoly
