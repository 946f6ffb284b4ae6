/*
 * Decodes the organ's parameters into settings and filter coefficients, and renders the organ one
 * mono sample at a time. For each sample the wheel reader is prepared, the keyboard adds up its
 * contacts, the tone mix makes the output and the oscillators step on. Contact events come back
 * from the keyboard through the listener methods and drive the percussion and the bass. BeginRun
 * may work out several samples ahead while a chord is held, so code that changes keys, parameters,
 * tables or rate calls EndRun first to discard them.
 */
#include "soundengine/src/Organ.h"

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OnePole.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace Processor {

using namespace EngineParameters;

namespace {

// Time constants of the one-pole sections, in seconds; a low or high pass at f Hz has
// 1 / (2 pi f).
constexpr double kVoiceLowPass1 = 0.0003183;      // 500 Hz
constexpr double kVoiceLowPass2 = 0.0008842;      // 180 Hz
constexpr double kVoiceModelLowPass2 = 0.0004421; // 360 Hz, while the voice model is on
constexpr double kTremoloSmoothing = 0.022;
constexpr double kOutputHighPass = 0.0019894; // 80 Hz
constexpr double kVoiceModelSlow = 0.0007074; // 225 Hz
constexpr double kVoiceModelFast = 0.0000398; // 4 kHz
constexpr double kNoiseSmoothing = 0.0082;
constexpr double kBassLowPass1 = 0.0010268;       // 155 Hz
constexpr double kBassLowPass2 = 0.0002894;       // 550 Hz
constexpr double kBassHighPass = 0.0063662;       // 25 Hz
constexpr double kBassReed = 0.0001061;           // 1.5 kHz
constexpr double kBassOutput = 0.0039789;         // 40 Hz
constexpr double kPercussionLowPass1 = 0.0002653; // 600 Hz
constexpr double kPercussionLowPass2 = 0.0005305; // 300 Hz
constexpr double kHumHz = 50.0;                   // the mains hum under the tone

// Vibrato defaults until the parameters are applied: rate in Hz and depth.
constexpr double kResetVibratoHz = 8.7;
constexpr double kResetVibratoDepth = 1.0;

// Percussion decay time constants, in seconds.
constexpr double kPercussionLong = 0.15;
constexpr double kPercussionShort = 0.04;

// Shared by reset, rate change and the voice model switch, so the three agree on the filter in
// use.
double VoiceLowPass2(bool voiceModel) { return voiceModel ? kVoiceModelLowPass2 : kVoiceLowPass2; }

} // namespace

// The reader is bound in the body because the load counters live in the keyboard, which is
// constructed after it. The tables stay null until SetTables binds again. The rate is set before
// Reset, which derives its vibrato and filter values from mRate.
Organ::Organ(RandomGenerator& random) : mRandom(random), mKeyboard(mSettings, random, *this, mReader)
{
    mReader.Bind(nullptr, &mOscillators, mKeyboard.Load(kUpper), mKeyboard.Load(kLower));
    SetSampleRate(mRate);
    Reset();
}

void Organ::Reset()
{
    EndRun();
    mOscillators.Reset();
    mOscillators.SetVibrato(kResetVibratoHz, kResetVibratoDepth, mRate);
    mSettings.mActivePercussion = 0;
    mSettings.mExtMode = false;
    mReader.SetSecondLevels(false);
    // The voice model is held in three places: this flag, the low-pass coefficient in the tone mix
    // and the reader's own switch. They have to change together, here as in ApplyCharacter.
    mSettings.mVoiceModel = false;
    mToneMix.SetVoiceLowPass2(OnePoleCoefficient(mRate, VoiceLowPass2(false)));
    mReader.SetVoiceModel(false);
    ReleaseAll(true);
    mToneMix.Clear();
    mBass.ClearFilters();
}

// Covers the fixed time constants. Values that Apply computes from its own rate argument, such as
// the bass and percussion decays, are not recomputed here, so those parameters need applying again
// after a rate change.
void Organ::SetSampleRate(double rate)
{
    EndRun();
    mRate = rate;
    mKeyboard.SetSampleRate(rate);
    ToneMix::Coefficients mix;
    mix.mVoiceLowPass1 = OnePoleCoefficient(rate, kVoiceLowPass1);
    mix.mVoiceLowPass2 = OnePoleCoefficient(rate, VoiceLowPass2(mSettings.mVoiceModel));
    mix.mTremolo = OnePoleCoefficient(rate, kTremoloSmoothing);
    mix.mOutputHighPass = OnePoleCoefficient(rate, kOutputHighPass);
    mix.mVoiceModelSlow = OnePoleCoefficient(rate, kVoiceModelSlow);
    mix.mVoiceModelFast = OnePoleCoefficient(rate, kVoiceModelFast);
    // Unlike its neighbours this is the share kept per sample, not the share taken in: about
    // 0.9972 at 44100 Hz.
    mix.mNoise = 1.0 - OnePoleCoefficient(rate, kNoiseSmoothing);
    mToneMix.SetCoefficients(mix);
    BassVoice::Coefficients bass;
    bass.mLowPass1 = OnePoleCoefficient(rate, kBassLowPass1);
    bass.mLowPass2 = OnePoleCoefficient(rate, kBassLowPass2);
    bass.mHighPass = OnePoleCoefficient(rate, kBassHighPass);
    bass.mReed = OnePoleCoefficient(rate, kBassReed);
    bass.mOutput = OnePoleCoefficient(rate, kBassOutput);
    mBass.SetCoefficients(bass);
    mPercussion.SetCoefficients(OnePoleCoefficient(rate, kPercussionLowPass1),
                                OnePoleCoefficient(rate, kPercussionLowPass2));
    // In cycles per sample: 50 / 44100 is about 0.00113.
    mOscillators.SetHumIncrement(kHumHz / rate);
}

// The reader is handed a raw pointer while mTables holds the ownership, so the two must be
// replaced together. Samples already planned came from the previous tables and are dropped first.
void Organ::SetTables(std::shared_ptr<const WavetableSet> tables)
{
    EndRun();
    mTables = std::move(tables);
    mReader.Bind(mTables.get(), &mOscillators, mKeyboard.Load(kUpper), mKeyboard.Load(kLower));
}

void Organ::BuildContactNoise(float rate)
{
    mNoise.Build(rate, mRandom);
    // The keyboard's noise pointer is null until this first call. It then points at a member of
    // this organ, so a later rebuild keeps the same address.
    mKeyboard.SetContactNoise(&mNoise);
}

// The percussion and the bass follow contact events, so they are cleared by hand along with the
// key records. The flag chooses whether the percussion is reset as well as its held keys.
void Organ::ReleaseAll(bool resetPercussion)
{
    EndRun();
    mKeyboard.Clear();
    mPercussion.ClearHeld();
    mBass.Stop();
    if (resetPercussion)
        mPercussion.Reset();
}

// A key that is still opening its contacts counts as up.
bool Organ::KeyDown(int section, int key) const
{
    const uint8_t state = mKeyboard.Record(Keyboard::Code(section, key)).mState;
    return state == Keyboard::kPressing || state == Keyboard::kHeld;
}

// Flute and reed of one section load each other: the reed takes 1/8 of the flute's level
// away, the flute 1/8 (bass: 3/8) of the reed's.
void Organ::UpdateFlutePair(int section)
{
    // Both results come from the raw values, so neither depends on the order of the two lines and
    // repeated calls do not compound. With flute and reed at 1 a manual gets 0.875 for each, the
    // bass 0.875 and 0.625.
    const float flute = mRawFluteReed[section][0];
    const float reed = mRawFluteReed[section][1];
    const float reedShare = section == kBass ? 0.375f : 0.125f;
    mSettings.mVoice[section][kFlute] = flute * (1.0f - 0.125f * reed);
    mSettings.mVoice[section][kReed] = reed * (1.0f - reedShare * flute);
}

// The fourth footage counts only in ExtMode, so mExtMode must be up to date before the call.
void Organ::UpdateActivePercussion()
{
    int count = 0;
    for (int i = 0; i < 3; ++i)
        count += mSettings.mPercussionFootage[i] ? 1 : 0;
    if (mSettings.mExtMode && mSettings.mPercussionFootage[3])
        ++count;
    mSettings.mActivePercussion = count;
}

void Organ::SetBassForced(bool forced)
{
    EndRun();
    mBassForced = forced;
    // Either source turns the switch on. ApplyBass passes the current forced value back in just to
    // have this line worked out again.
    const bool on = mBassForced || mBassValue;
    if (on != mSettings.mBassSwitch) {
        mSettings.mBassSwitch = on;
        // The switch decides which section's keys play the bass, so the bass key must be chosen
        // anew from the keys now down.
        ChooseBass();
    }
}

// Each group is asked in turn and the first that owns the index ends the search; an index nobody
// owns is ignored. The result is true only when ApplyCharacter asks for a replay.
bool Organ::Apply(uint32_t index, float v, double rate)
{
    EndRun();
    if (ApplyVoice(index, v) || ApplyBass(index, v, rate) || ApplyModulation(index, v, rate))
        return false;
    bool replay = false;
    if (ApplyCharacter(index, v, rate, replay))
        return replay;
    if (index >= kParamPercFt1 && index < kParamPercFt1 + 4) {
        const bool on = Switch(v);
        bool& current = mSettings.mPercussionFootage[index - kParamPercFt1];
        if (on != current) {
            current = on;
            UpdateActivePercussion();
            // Runs after the recount, since it is passed the new number of active footages.
            mPercussion.FootagesChanged(mSettings.mActivePercussion);
        }
    } else if (index >= kParamTuningC && index < kParamTuningC + kPitchClassCount) {
        // The value spans 100 cents around the centre: 0 gives -50 cents (ratio about 0.9715), 0.5
        // gives ratio 1 and 1 gives +50 cents (about 1.0293).
        mOscillators.SetTuning(static_cast<int>(index - kParamTuningC), std::pow(2.0, (100.0 * v - 50.0) / 1200.0),
                               rate);
    }
    return false;
}

// Footages, flute, reed and saw of the three sections.
bool Organ::ApplyVoice(uint32_t index, float v)
{
    switch (index) {
    case kParamBassFlute:
    case kParamBassReed:
        // The difference serves as the column, 0 for flute and 1 for reed, which needs the two
        // parameter indices to be adjacent. The lower and upper pairs rely on the same.
        mRawFluteReed[kBass][index - kParamBassFlute] = v;
        UpdateFlutePair(kBass);
        return true;
    case kParamBassSaw: mSettings.mVoice[kBass][kSaw] = v; return true;
    case kParamLowerFlute:
    case kParamLowerReed:
        mRawFluteReed[kLower][index - kParamLowerFlute] = v;
        UpdateFlutePair(kLower);
        return true;
    case kParamLowerSaw: mSettings.mVoice[kLower][kSaw] = v; return true;
    case kParamUpperFlute:
    case kParamUpperReed:
        mRawFluteReed[kUpper][index - kParamUpperFlute] = v;
        UpdateFlutePair(kUpper);
        return true;
    case kParamUpperSaw: mSettings.mVoice[kUpper][kSaw] = v; return true;
    default: break;
    }
    if (index >= kParamLowerFt1 && index < kParamLowerFt1 + 8) {
        // The eight parameters fill footages 1 to 8; slot 0 is not written here.
        mSettings.mFootage[kLower][index - kParamLowerFt1 + 1] = v;
        return true;
    }
    if (index >= kParamUpperFt1 && index < kParamUpperFt1 + 8) {
        mSettings.mFootage[kUpper][index - kParamUpperFt1 + 1] = v;
        return true;
    }
    return false;
}

bool Organ::ApplyBass(uint32_t index, float v, double rate)
{
    switch (index) {
    case kParamBass:
        mBassValue = Switch(v);
        SetBassForced(mBassForced);
        return true;
    case kParamBassFt: mSettings.mBassFootage = Switch(v); return true;
    case kParamBassDecay:
        // The same form as OnePoleCoefficient. The attack time constant goes from about 11.3 ms at
        // 0 to 11.9 ms at 1, the decay from about 73 ms to 848 ms.
        mSettings.mBassAttack = 1.0 / ((0.0031 + 0.00015 * v) * 3.66 * rate + 1.0);
        mSettings.mBassDecay = 1.0 / ((0.02 + 0.21165 * v) * 3.66 * rate + 1.0);
        return true;
    default: return false;
    }
}

// Vibrato and tremolo.
bool Organ::ApplyModulation(uint32_t index, float v, double rate)
{
    switch (index) {
    case kParamVibrato: mOscillators.SetVibratoOn(Switch(v)); return true;
    case kParamVibRate: mOscillators.SetVibratoRate(0.01 + 12.99 * Curve3(v), rate); return true;
    case kParamVibDepth: mOscillators.SetVibratoDepth(1.0 + 34.0 * v); return true;
    case kParamTremolo: mSettings.mTremoloOn = Switch(v); return true;
    case kParamTremRate: mOscillators.SetTremoloIncrement((1.0 + 19.0 * Curve1(v)) / rate); return true;
    // Falls from 0.989 at value 0 to 0.0316, about -30 dB, at value 1.
    case kParamTremDepth: mSettings.mTremoloLowGain = 0.989 - 0.9574 * v; return true;
    default: return false;
    }
}

// The percussion decay, ExtMode, the voice model, the noise floor and the contacts' age;
// `replay` tells that the held keys must be played again.
bool Organ::ApplyCharacter(uint32_t index, float v, double rate, bool& replay)
{
    switch (index) {
    case kParamPercLong:
        mSettings.mPercussionDecay = OnePoleCoefficient(rate, Switch(v) ? kPercussionLong : kPercussionShort);
        return true;
    case kParamExtMode: {
        const bool on = Switch(v);
        // An unchanged switch returns before replay is set, so sending the same value again does
        // not restart held keys.
        if (on == mSettings.mExtMode)
            return true;
        mSettings.mExtMode = on;
        mReader.SetSecondLevels(on);
        UpdateActivePercussion();
        // A key record keeps the contact set chosen at its first press, so held keys follow the
        // new mode only once they are played again.
        replay = true;
        return true;
    }
    case kParamVoiceModel: {
        const bool on = Switch(v);
        if (on == mSettings.mVoiceModel)
            return true;
        mSettings.mVoiceModel = on;
        mToneMix.SetVoiceLowPass2(OnePoleCoefficient(rate, VoiceLowPass2(on)));
        mToneMix.ClearVoiceModel();
        mReader.SetVoiceModel(on);
        return true;
    }
    // Applying the curve to 1 - v and subtracting from 1 mirrors it, so it bends the opposite way.
    // ApplyContactAge does the same for the noise gain.
    case kParamNoiseFloor: mSettings.mNoiseFloorGain = DecibelGain(59.9 * (1.0 - Curve1(1.0 - v)) - 45.7); return true;
    case kParamContactAge: ApplyContactAge(v); return true;
    default: return false;
    }
}

// One age value widens the contact spread from 0.011 to 0.025, a quarter of it fixed and three
// quarters depending on velocity: 0.00625 and 0.01875 at full age.
void Organ::ApplyContactAge(float v)
{
    const double spread = 0.011 + 0.014 * v;
    mSettings.mBaseSpread = spread / 4.0;
    mSettings.mVelocitySpread = 3.0 * spread / 4.0;
    mSettings.mContactJitter = (0.4 + 0.6 * v) * 0.001;
    mSettings.mContactNoiseGain = static_cast<float>(0.127 + 0.228 * (1.0 - Curve3(1.0 - v)));
    // Aged keys begin above the middle of the range: 0.5 gives none, 0.6 gives 10 and 1 gives 49,
    // a whole manual. Adding 0.5 before the cast rounds to nearest.
    mSettings.mAgedKeys = v > 0.5f ? static_cast<int>((v - 0.5) * 98.0 + 0.5) : 0;
}

// Points straight into the settings, so a write through it passes by both UpdateFlutePair and
// EndRun. For flute and reed it is the value after mutual loading, not the raw one. The index
// mapping must match ApplyVoice.
float* Organ::GlideQuantity(uint32_t index)
{
    switch (index) {
    case kParamBassFlute: return &mSettings.mVoice[kBass][kFlute];
    case kParamBassReed: return &mSettings.mVoice[kBass][kReed];
    case kParamBassSaw: return &mSettings.mVoice[kBass][kSaw];
    case kParamLowerFlute: return &mSettings.mVoice[kLower][kFlute];
    case kParamLowerReed: return &mSettings.mVoice[kLower][kReed];
    case kParamLowerSaw: return &mSettings.mVoice[kLower][kSaw];
    case kParamUpperFlute: return &mSettings.mVoice[kUpper][kFlute];
    case kParamUpperReed: return &mSettings.mVoice[kUpper][kReed];
    case kParamUpperSaw: return &mSettings.mVoice[kUpper][kSaw];
    default: break;
    }
    if (index >= kParamLowerFt1 && index < kParamLowerFt1 + 8)
        return &mSettings.mFootage[kLower][index - kParamLowerFt1 + 1];
    if (index >= kParamUpperFt1 && index < kParamUpperFt1 + 8)
        return &mSettings.mFootage[kUpper][index - kParamUpperFt1 + 1];
    return nullptr;
}

// Changing a flute or reed moves both loaded values of its section, so a glide of one has to carry
// the other along.
uint32_t Organ::GlidePartner(uint32_t index)
{
    switch (index) {
    case kParamBassFlute: return kParamBassReed;
    case kParamBassReed: return kParamBassFlute;
    case kParamLowerFlute: return kParamLowerReed;
    case kParamLowerReed: return kParamLowerFlute;
    case kParamUpperFlute: return kParamUpperReed;
    case kParamUpperReed: return kParamUpperFlute;
    default: return 0;
    }
}

void Organ::OnPercussionContact(bool closed)
{
    if (closed)
        mPercussion.KeyDown(true, mSettings.mActivePercussion);
    else
        mPercussion.KeyUp(mSettings.mActivePercussion);
}

// A closing bass contact takes the bass when it is free or when it is lower than the bass
// key; the bass key's own contact chooses again. An opening contact only matters for the
// bass key: a key going up never starts a note.
void Organ::OnBassContact(int bassKey, bool closed)
{
    const BassVoice::State state = mBass.CurrentState();
    // A bass in release counts as free, so any closing bass contact may claim it, even one above
    // the fading note.
    const bool free = state == BassVoice::kIdle || state == BassVoice::kRelease;
    if (!closed) {
        // Only the current bass key matters here; ChooseBass then looks for the lowest key whose
        // first contact is still made.
        if (!free && bassKey == mBass.Key())
            ChooseBass();
        return;
    }
    // Request does not start the note by itself; the start follows in OnBassBounceEnd. With bass
    // key 5 sounding, a contact of key 3 is requested and one of key 7 is ignored.
    if (free)
        mBass.Request(bassKey);
    else if (bassKey == mBass.Key())
        ChooseBass();
    else if (bassKey < mBass.Key())
        mBass.Request(bassKey);
}

// Only the bass key's own bounce starts the note, so a higher key whose bounce happens to
// end first cannot take the bass from a lower one.
void Organ::OnBassBounceEnd(int bassKey)
{
    if (bassKey == mBass.Key())
        mBass.Start(bassKey, mOscillators);
}

// Finds the lowest eligible key and starts it at once, without waiting for a bounce to end, or
// reports that there is none.
void Organ::ChooseBass()
{
    int lowest = -1;
    // Key 0 cannot be beaten, so the scan stops there.
    for (int i = 0; i < mKeyboard.ActiveCount() && lowest != 0; ++i) {
        const Keyboard::KeyRecord& r = mKeyboard.Record(mKeyboard.ActiveCode(i));
        // With the bass switch off, the lowest 13 keys of the lower manual play the bass. If lower
        // keys 4, 9 and 20 are held, key 4 wins and 20 is out of range.
        const bool bassKind =
            mSettings.mBassSwitch ? r.mSection == kBass : (r.mSection == kLower && r.mKey < kBassKeyCount);
        if (!bassKind || !r.mMade[0])
            continue;
        if (lowest < 0 || r.mKey < lowest)
            lowest = r.mKey;
    }
    if (lowest >= 0) {
        mBass.Request(lowest);
        mBass.Start(lowest, mOscillators);
    } else {
        mBass.NoneFound();
    }
}

// The three plans describe the same samples and are built from each other, so they are dropped
// together; keeping one would pair it with values from another moment.
void Organ::EndRun()
{
    mReader.DropRun();
    mKeyboard.DropRun();
    mOscillators.DropPlan();
}

// Planning is optional: without tables, for a single sample or while keys are moving, the count is
// returned all the same and RenderSample works sample by sample. The caller must go by the
// returned count, which is capped at the plan length.
int Organ::BeginRun(int count)
{
    if (count <= 0)
        return 0;
    count = std::min(count, PitchOscillators::kPlanLength);
    if (mTables && count > 1 && mKeyboard.SteadySounding()) {
        // The order matters: the reader reads the wheels along the oscillators' plan, and the
        // keyboard sums what the reader has read.
        mOscillators.Plan(count);
        mReader.PlanRun(mOscillators, count);
        mKeyboard.PlanRun(mReader, count);
    }
    return count;
}

// Needs tables to be set, as mTables is dereferenced without a check; HasTables tells whether they
// are.
float Organ::RenderSample()
{
    // The keys add the wheels the reader has prepared, and the mix reads the keyboard's
    // accumulators, so these three steps cannot be swapped.
    mReader.Prepare();
    mKeyboard.Render();
    const ToneMix::Sources sources{mKeyboard, mReader, *mTables, mOscillators, mSettings, mPercussion, mBass, mRandom};
    const float sample = mToneMix.Mix(sources);
    // Judged after Render, so it sees the key list as this sample left it. The comparison relies
    // on the order of the bass states: those before kAttack count as silent.
    const bool quiet = mKeyboard.ActiveCount() == 0 && mBass.CurrentState() < BassVoice::kAttack;
    if (quiet)
        EndRun();
    // Comes last so that the reader, the keys and the mix all work from the same oscillator
    // position.
    mOscillators.Advance(quiet);
    return sample;
}

} // namespace Processor
} // namespace Tessoly
