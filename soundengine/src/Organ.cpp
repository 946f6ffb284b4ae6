#include "soundengine/src/Organ.h"

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OnePole.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace Processor {

using namespace EngineParameters;

Organ::Organ(RandomGenerator& random) : mRandom(random), mKeyboard(mSettings, random, *this, mReader)
{
    mReader.Bind(nullptr, &mOscillators, mKeyboard.Load(kUpper), mKeyboard.Load(kLower));
    SetRate(mRate);
    Reset();
}

void Organ::Reset()
{
    EndRun();
    mOscillators.Reset();
    mOscillators.SetVibrato(8.7, 1.0, mRate);
    mSettings.mActivePercussion = 0;
    mSettings.mExtMode = false;
    mReader.SetSecondLevels(false);
    mSettings.mVoiceModel = false;
    mToneMix.SetVoiceLowPass2(OnePoleCoefficient(mRate, 0.0008842));
    mReader.SetVoiceModel(false);
    ReleaseAll(true);
    mToneMix.Clear();
    mBass.ClearFilters();
}

void Organ::SetRate(double rate)
{
    EndRun();
    mRate = rate;
    mKeyboard.SetRate(rate);
    ToneMix::Coefficients mix;
    mix.mVoiceLowPass1 = OnePoleCoefficient(rate, 0.0003183);
    mix.mVoiceLowPass2 = OnePoleCoefficient(rate, mSettings.mVoiceModel ? 0.0004421 : 0.0008842);
    mix.mTremolo = OnePoleCoefficient(rate, 0.022);
    mix.mOutputHighPass = OnePoleCoefficient(rate, 0.0019894);
    mix.mVoiceModelSlow = OnePoleCoefficient(rate, 0.0007074);
    mix.mVoiceModelFast = OnePoleCoefficient(rate, 0.0000398);
    mix.mNoise = 1.0 - OnePoleCoefficient(rate, 0.0082);
    mToneMix.SetCoefficients(mix);
    BassVoice::Coefficients bass;
    bass.mLowPass1 = OnePoleCoefficient(rate, 0.0010268);
    bass.mLowPass2 = OnePoleCoefficient(rate, 0.0002894);
    bass.mHighPass = OnePoleCoefficient(rate, 0.0063662);
    bass.mReed = OnePoleCoefficient(rate, 0.0001061);
    bass.mOutput = OnePoleCoefficient(rate, 0.0039789);
    mBass.SetCoefficients(bass);
    mPercussion.SetCoefficients(OnePoleCoefficient(rate, 0.0002653), OnePoleCoefficient(rate, 0.0005305));
    mOscillators.SetHumIncrement(50.0 / rate);
}

void Organ::SetTables(std::shared_ptr<const WavetableSet> tables)
{
    EndRun();
    mTables = std::move(tables);
    mReader.Bind(mTables.get(), &mOscillators, mKeyboard.Load(kUpper), mKeyboard.Load(kLower));
}

void Organ::BuildContactNoise(float rate)
{
    mNoise.Build(rate, mRandom);
    mKeyboard.SetContactNoise(&mNoise);
}

void Organ::ReleaseAll(bool resetPercussion)
{
    EndRun();
    mKeyboard.Clear();
    mPercussion.ClearHeld();
    mBass.Stop();
    if (resetPercussion) mPercussion.Reset();
}

bool Organ::KeyDown(int section, int key) const
{
    const uint8_t state = mKeyboard.Record(Keyboard::Code(section, key)).mState;
    return state == Keyboard::kPressing || state == Keyboard::kHeld;
}

// Flute and reed of one section load each other: the reed takes 1/8 of the flute's level
// away, the flute 1/8 (bass: 3/8) of the reed's.
void Organ::UpdateFlutePair(int section)
{
    const float flute = mRawFluteReed[section][0];
    const float reed = mRawFluteReed[section][1];
    const float reedShare = section == kBass ? 0.375f : 0.125f;
    mSettings.mVoice[section][kFlute] = flute * (1.0f - 0.125f * reed);
    mSettings.mVoice[section][kReed] = reed * (1.0f - reedShare * flute);
}

void Organ::UpdateActivePercussion()
{
    int count = 0;
    for (int i = 0; i < 3; ++i) count += mSettings.mPercussionFootage[i] ? 1 : 0;
    if (mSettings.mExtMode && mSettings.mPercussionFootage[3]) ++count;
    mSettings.mActivePercussion = count;
}

void Organ::SetBassForced(bool forced)
{
    EndRun();
    mBassForced = forced;
    const bool on = mBassForced || mBassValue;
    if (on != mSettings.mBassSwitch) {
        mSettings.mBassSwitch = on;
        ChooseBass();
    }
}

bool Organ::Apply(uint32_t index, float v, double rate)
{
    EndRun();
    switch (index) {
    case kParamBassFlute:
    case kParamBassReed:
        mRawFluteReed[kBass][index - kParamBassFlute] = v;
        UpdateFlutePair(kBass);
        return false;
    case kParamBassSaw:
        mSettings.mVoice[kBass][kSaw] = v;
        return false;
    case kParamLowerFlute:
    case kParamLowerReed:
        mRawFluteReed[kLower][index - kParamLowerFlute] = v;
        UpdateFlutePair(kLower);
        return false;
    case kParamLowerSaw:
        mSettings.mVoice[kLower][kSaw] = v;
        return false;
    case kParamUpperFlute:
    case kParamUpperReed:
        mRawFluteReed[kUpper][index - kParamUpperFlute] = v;
        UpdateFlutePair(kUpper);
        return false;
    case kParamUpperSaw:
        mSettings.mVoice[kUpper][kSaw] = v;
        return false;
    case kParamBass:
        mBassValue = Switch(v);
        SetBassForced(mBassForced);
        return false;
    case kParamBassFt:
        mSettings.mBassFootage = Switch(v);
        return false;
    case kParamBassDecay:
        mSettings.mBassAttack = 1.0 / ((0.0031 + 0.00015 * v) * 3.66 * rate + 1.0);
        mSettings.mBassDecay = 1.0 / ((0.02 + 0.21165 * v) * 3.66 * rate + 1.0);
        return false;
    case kParamVibrato:
        mOscillators.SetVibratoOn(Switch(v));
        return false;
    case kParamVibRate:
        mOscillators.SetVibratoRate(0.01 + 12.99 * Curve3(v), rate);
        return false;
    case kParamVibDepth:
        mOscillators.SetVibratoDepth(1.0 + 34.0 * v);
        return false;
    case kParamTremolo:
        mSettings.mTremoloOn = Switch(v);
        return false;
    case kParamTremRate:
        mOscillators.SetTremoloIncrement((1.0 + 19.0 * Curve1(v)) / rate);
        return false;
    case kParamTremDepth:
        mSettings.mTremoloLowGain = 0.989 - 0.9574 * v;
        return false;
    case kParamPercLong:
        mSettings.mPercussionDecay = OnePoleCoefficient(rate, Switch(v) ? 0.15 : 0.04);
        return false;
    case kParamExtMode: {
        const bool on = Switch(v);
        if (on == mSettings.mExtMode) return false;
        mSettings.mExtMode = on;
        mReader.SetSecondLevels(on);
        UpdateActivePercussion();
        return true;
    }
    case kParamVoiceModel: {
        const bool on = Switch(v);
        if (on == mSettings.mVoiceModel) return false;
        mSettings.mVoiceModel = on;
        mToneMix.SetVoiceLowPass2(OnePoleCoefficient(rate, on ? 0.0004421 : 0.0008842));
        mToneMix.ClearVoiceModel();
        mReader.SetVoiceModel(on);
        return false;
    }
    case kParamNoiseFloor:
        mSettings.mNoiseFloorGain = DecibelGain(59.9 * (1.0 - Curve1(1.0 - v)) - 45.7);
        return false;
    case kParamContactAge: {
        const double spread = 0.011 + 0.014 * v;
        mSettings.mBaseSpread = spread / 4.0;
        mSettings.mVelocitySpread = 3.0 * spread / 4.0;
        mSettings.mContactJitter = (0.4 + 0.6 * v) * 0.001;
        mSettings.mContactNoiseGain = static_cast<float>(0.127 + 0.228 * (1.0 - Curve3(1.0 - v)));
        mSettings.mAgedKeys = v > 0.5f ? static_cast<int>((v - 0.5) * 98.0 + 0.5) : 0;
        return false;
    }
    default:
        break;
    }
    if (index >= kParamLowerFt1 && index < kParamLowerFt1 + 8) {
        mSettings.mFootage[kLower][index - kParamLowerFt1 + 1] = v;
    } else if (index >= kParamUpperFt1 && index < kParamUpperFt1 + 8) {
        mSettings.mFootage[kUpper][index - kParamUpperFt1 + 1] = v;
    } else if (index >= kParamPercFt1 && index < kParamPercFt1 + 4) {
        const bool on = Switch(v);
        bool& current = mSettings.mPercussionFootage[index - kParamPercFt1];
        if (on != current) {
            current = on;
            UpdateActivePercussion();
            mPercussion.FootagesChanged(mSettings.mActivePercussion);
        }
    } else if (index >= kParamTuningC && index < kParamTuningC + kPitchClassCount) {
        mOscillators.SetTuning(static_cast<int>(index - kParamTuningC), std::pow(2.0, (100.0 * v - 50.0) / 1200.0), rate);
    }
    return false;
}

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
    if (index >= kParamLowerFt1 && index < kParamLowerFt1 + 8) return &mSettings.mFootage[kLower][index - kParamLowerFt1 + 1];
    if (index >= kParamUpperFt1 && index < kParamUpperFt1 + 8) return &mSettings.mFootage[kUpper][index - kParamUpperFt1 + 1];
    return nullptr;
}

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
    const bool free = state == BassVoice::kIdle || state == BassVoice::kRelease;
    if (!closed) {
        if (!free && bassKey == mBass.Key()) ChooseBass();
        return;
    }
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
    if (bassKey == mBass.Key()) mBass.Start(bassKey, mOscillators);
}

void Organ::ChooseBass()
{
    int lowest = -1;
    for (int i = 0; i < mKeyboard.ActiveCount() && lowest != 0; ++i) {
        const Keyboard::KeyRecord& r = mKeyboard.Record(mKeyboard.ActiveCode(i));
        const bool bassKind = mSettings.mBassSwitch ? r.mSection == kBass
                                                    : (r.mSection == kLower && r.mKey < kBassKeyCount);
        if (!bassKind || !r.mMade[0]) continue;
        if (lowest < 0 || r.mKey < lowest) lowest = r.mKey;
    }
    if (lowest >= 0) {
        mBass.Request(lowest);
        mBass.Start(lowest, mOscillators);
    } else {
        mBass.NoneFound();
    }
}

void Organ::EndRun()
{
    mReader.DropRun();
    mKeyboard.DropRun();
    mOscillators.DropPlan();
}

int Organ::BeginRun(int count)
{
    if (count <= 0) return 0;
    count = std::min(count, PitchOscillators::kPlanLength);
    if (mTables && count > 1 && mKeyboard.SteadySounding()) {
        mOscillators.Plan(count);
        mReader.PlanRun(mOscillators, count);
        mKeyboard.PlanRun(mReader, count);
    }
    return count;
}

float Organ::RenderSample()
{
    mReader.Prepare();
    mKeyboard.Render();
    const ToneMix::Sources sources{mKeyboard, mReader, *mTables, mOscillators, mSettings, mPercussion, mBass, mRandom};
    const float sample = mToneMix.Mix(sources);
    const bool quiet = mKeyboard.ActiveCount() == 0 && mBass.CurrentState() < BassVoice::kAttack;
    if (quiet) EndRun();
    mOscillators.Advance(quiet);
    return sample;
}

}  // namespace Processor
}  // namespace Tessoly
