/*
 * Turns parameter changes and MIDI notes into calls on the organ, the router, the glides and the
 * effect chain, and renders their sound. Process walks a block from event to event: ApplyTimed and
 * ApplyMidi act at a position, then RenderStretch fills the samples up to the next one.
 * ApplyParameter is the common path for a value, reached from set-up and SetParameter directly and
 * from ApplyTimed with a glide around it. Stored values, key reports and glides are shared by
 * these paths without a lock. Until SetUpProcessing has supplied tables, Process writes silence
 * but still takes in changes.
 */
#include "soundengine/src/OrganProcessor.h"

#include "soundengine/src/DenormalGuard.h"
#include "soundengine/src/FreedMemory.h"
#include "soundengine/src/OnePole.h"
#include "soundengine/src/WavetableCache.h"

#include "soundengine/src/effects/EffectChain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Tessoly {
namespace Processor {

using namespace EngineParameters;

namespace {

const char* const kInvalidParameter = "## Zem V Processor - Invalid parameter ID.";
const char* const kInvalidSampleRate = "## Zem V Processor - Invalid sample rate.";
const char* const kReverbUnavailable = "## Zem V Processor - Reverb may not be available.";

// Where an entry applies: offsets behind the block start apply at once, offsets at or beyond
// the block's end at its last sample (a 0-sample block applies everything at 0).
inline uint32_t EffectiveOffset(int32_t offset, uint32_t samples)
{
    if (offset <= 0)
        return 0;
    // Without this test a 0-sample block would wrap to the largest uint32_t. In a 64-sample block,
    // offset -3 gives 0, 10 stays 10 and 64 gives 63.
    const uint32_t last = samples > 0 ? samples - 1 : 0;
    return std::min(static_cast<uint32_t>(offset), last);
}

} // namespace

OrganProcessor::OrganProcessor() : mInfo{kParameterCount, 2, 0}, mOrgan(mRandom)
{
    for (ParameterPacket& p : mOutput)
        p = {kNoParameter, 0, 0.0f};
    mEffects.reset(new EffectChain);
}

// The shared sets this instance was the last to hold go back to the system with it.
OrganProcessor::~OrganProcessor()
{
    // Members are destroyed only after this body, so the tables and the effects are dropped by
    // hand first; otherwise their memory would be freed after ReturnFreedMemory had run.
    mOrgan.SetTables(nullptr);
    mEffects.reset();
    ReturnFreedMemory();
}

void OrganProcessor::SendMessage(const char* text, int32_t kind)
{
    if (mHandler)
        mHandler->Log(text, kind);
    else
        std::printf("%s\n Warning: Processor Handler not initialized\n", text);
}

bool OrganProcessor::Initialize(IProcessorHandler* handler)
{
    try {
        mHandler = handler;
        mRandom.Seed(kRandomSeed);
        // Zeroed before the reset values are applied, so a release of all keys set off by one of
        // them finds no old key value to report.
        std::fill(std::begin(mValues), std::end(mValues), 0.0f);
        mGlides.Clear();
        mOrgan.Reset();
        mRouter.Reset();
        mEffects->Initialize();
        for (uint32_t i = 0; i < kParameterCount; ++i)
            ApplyParameter(i, Spec(i).mReset);
        mGlides.Clear();
        return true;
    } catch (...) {
        return false;
    }
}

bool OrganProcessor::SetUpProcessing(const float* sampleRate)
{
    // A null pointer becomes rate 0 and is refused by the next test, which is written negated
    // because every comparison with NaN is false.
    const float rate = sampleRate ? *sampleRate : 0.0f;
    if (!(rate > 0.0f) || !(rate <= kMaxSampleRate)) { // also NaN and infinities
        SendMessage(kInvalidSampleRate, kLogError);
        return false;
    }
    // The same rate again leaves held keys and running glides alone. With no tables the build goes
    // ahead, so a call that failed in Acquire can be repeated at the same rate.
    if (rate == mRate && mOrgan.HasTables())
        return true;
    try {
        mRate = rate;
        ReleaseAllKeys(true);
        // The old rate's set goes before the new one is built, so the two are never held at once.
        mOrgan.SetTables(nullptr);
        mEffects->ReleaseRateTables();
        ReturnFreedMemory();
        // The reverb first: what it needs only while it builds is gone before the wheels come.
        if (!mEffects->SetUpProcessing(rate))
            SendMessage(kReverbUnavailable, kLogWarning);
        // A failed effect set-up only logs a warning, and the organ is still built.
        ReturnFreedMemory();
        mOrgan.SetTables(WavetableCache::Acquire(rate));
        mOrgan.BuildContactNoise(rate);
        mOrgan.SetSampleRate(rate);
        // The effect section re-applies its own values; the organ's follow the new rate here.
        for (uint32_t i = 0; i < kParameterCount; ++i)
            if (!IsEffect(i))
                ApplyParameter(i, mValues[i]);
        // The loop has set the organ from the stored values, which already hold the targets of
        // unfinished glides. Those glides are dropped, as their coefficients belong to the old
        // rate.
        mGlides.Clear();
        ReturnFreedMemory(); // what the builds used for a while
        return true;
    } catch (...) {
        return false;
    }
}

bool OrganProcessor::SetState(const void*, uint64_t) { return true; }

bool OrganProcessor::GetState(void** data, uint64_t* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return true;
}

bool OrganProcessor::GetParameter(uint32_t index, float* value)
{
    if (index >= kParameterCount)
        return false;
    if (value)
        *value = mValues[index];
    return true;
}

// Key parameters play only through timed changes inside Process.
bool OrganProcessor::SetParameter(uint32_t index, float value)
{
    if (index >= kParameterCount)
        return false;
    try {
        if (IsKey(index)) {
            mValues[index] = 0.0f;
            return true;
        }
        // The value takes effect at once: unlike ApplyTimed, this path starts no glide.
        return ApplyParameter(index, value);
    } catch (...) {
        return false;
    }
}

bool OrganProcessor::GetParameterInfo(uint32_t index, ProcessorParamInfo* info)
{
    if (index >= kParameterCount || !info)
        return false;
    FormatName(index, info->mName, sizeof(info->mName));
    if (Spec(index).mValues > 0)
        info->mValuesNb = Spec(index).mValues;
    return true;
}

// Queues a key's value for the host, one slot per key. A key pressed and released within one block
// is therefore reported once, with its last value, 0.
void OrganProcessor::ReportKey(int section, int key, float value)
{
    const uint32_t index = kParamUpperKey1 + kManualKeyCount * section + key;
    uint32_t slot = 0;
    while (slot < mOutputCount && mOutput[slot].mIndex != index)
        ++slot;
    if (slot == mOutputCount) {
        if (mOutputCount == kOutputCapacity)
            return;
        ++mOutputCount;
    }
    mOutput[slot] = {index, 0, value};
    mValues[index] = value;
}

// Only keys with a non-zero stored value are reported. When called outside Process, the reports
// wait in mOutput until the next block hands them out.
void OrganProcessor::ReleaseAllKeys(bool resetPercussion)
{
    mOrgan.ReleaseAll(resetPercussion);
    for (uint32_t index = kParamUpperKey1; index < kParameterCount; ++index) {
        if (mValues[index] == 0.0f)
            continue;
        const uint32_t k = index - kParamUpperKey1;
        ReportKey(static_cast<int>(k / kManualKeyCount), static_cast<int>(k % kManualKeyCount), 0.0f);
    }
}

// The held keys are played again with the contact sets of the new mode.
void OrganProcessor::Retrigger()
{
    uint8_t codes[kKeyCount];
    // The pressed keys must be collected before the release clears them. The replay is not
    // reported, so the stored key values stay 0 while the keys sound.
    const int count = mOrgan.CollectPressed(codes);
    ReleaseAllKeys(false);
    for (int i = 0; i < count; ++i)
        mOrgan.PressKey(codes[i] / kManualKeyCount, codes[i] % kManualKeyCount, 127);
}

// A key parameter presses and releases from the key's own state: after a re-trigger or a
// note the stored value may disagree with the key, and the key must still come up.
void OrganProcessor::ApplyKeyParameter(uint32_t index, float value)
{
    if (mOrgan.HasTables()) {
        const uint32_t k = index - kParamUpperKey1;
        const int section = static_cast<int>(k / kManualKeyCount);
        const int key = static_cast<int>(k % kManualKeyCount);
        const bool down = mOrgan.KeyDown(section, key);
        // Maps the value to velocity 1..127, never 0: 0.001 gives 1, 0.5 gives 64 and 1.0 gives
        // 127. A key already down is not struck again.
        if (value > 0.0f && !down)
            mOrgan.PressKey(section, key, static_cast<int>(value * 126.0f + 0.5f) + 1);
        else if (value <= 0.0f && down)
            mOrgan.ReleaseKey(section, key, 64);
    }
    // Stored directly instead of through ReportKey, so a change that came in as a parameter is not
    // sent back out.
    mValues[index] = value;
}

bool OrganProcessor::ApplyParameter(uint32_t index, float value)
{
    if (index >= kParameterCount)
        return false;
    const float v = Clamp(value);
    switch (index) {
    case kParamMidiMode: {
        const int mode = Discrete(v, 5);
        mOrgan.SetBassForced(mode == NoteRouter::kAllBass);
        // Keys are released when routing changes, since a later note-off would follow the new
        // routing and could miss the key its note-on pressed. The channel, split and transpose
        // cases do the same.
        if (mRouter.SetMode(mode))
            ReleaseAllKeys(true);
        break;
    }
    case kParamMidiCh:
    case kParamUpperCh:
    case kParamLowerCh:
    case kParamBassCh:
        // The subtraction needs the four channel parameters to have consecutive indices. Step 1
        // becomes channel 0, the zero-based numbering ApplyMidi reads from the status byte.
        if (mRouter.SetChannel(static_cast<int>(index - kParamMidiCh), Discrete(v, 17) - 1))
            ReleaseAllKeys(true);
        break;
    case kParamUpperSplit:
    case kParamLowerSplit:
        if (mRouter.SetSplit(static_cast<int>(index - kParamUpperSplit), std::min(Discrete(v, 130) - 1, 127)))
            ReleaseAllKeys(true);
        break;
    case kParamUpperTranspose:
    case kParamLowerTranspose:
    case kParamBassTranspose:
        // Whole octaves in semitones: step 4 gives 0, step 5 gives +12.
        if (mRouter.SetTranspose(static_cast<int>(index - kParamUpperTranspose), (Discrete(v, 9) - 4) * 12))
            ReleaseAllKeys(true);
        break;
    case kParamPanic:
        if (Switch(v))
            ReleaseAllKeys(true);
        break;
    // Acts on whatever value arrives, even 0, whereas panic needs its switch on.
    case kParamAllNotesOff: ReleaseAllKeys(true); break;
    case kParamReserved:
    case kParamPrevPreset:
    case kParamNextPreset: break;
    default:
        if (IsKey(index)) {
            ApplyKeyParameter(index, v);
            return true;
        }
        if (IsEffect(index)) {
            mEffects->ApplyParameter(index, v);
        } else if (mOrgan.Apply(index, v, mRate)) {
            Retrigger();
        }
        break;
    }
    mValues[index] = v;
    return true;
}

// A timed change of a gliding level: the new quantity is computed, the old one put back, and
// the glide moves it across.
void OrganProcessor::ApplyTimed(uint32_t index, float value)
{
    if (index == kNoParameter)
        return;
    if (index >= kParameterCount) {
        // Logged once per block, as Process clears the flag at its start.
        if (!mInvalidReported)
            SendMessage(kInvalidParameter, kLogError);
        mInvalidReported = true;
        return;
    }
    const float v = Clamp(value);
    if (IsEffect(index)) {
        mEffects->GlideParameter(index, v);
        mValues[index] = v;
        return;
    }
    float* quantity = Spec(index).mGlideTime > 0.0 ? mOrgan.GlideQuantity(index) : nullptr;
    if (!quantity) {
        ApplyParameter(index, v);
        return;
    }
    const uint32_t partnerIndex = Organ::GlidePartner(index);
    float* partner = partnerIndex ? mOrgan.GlideQuantity(partnerIndex) : nullptr;
    // The current value may lie in the middle of an earlier glide; starting from it avoids a jump.
    // A level that has reached 0.4 on its way to 1.0 moves on from 0.4 to the new target.
    const float before = *quantity;
    const float partnerBefore = partner ? *partner : 0.0f;
    ApplyParameter(index, v);
    const float after = *quantity;
    *quantity = before;
    mGlides.Start(index, quantity, before, after, OnePoleCoefficient(mRate, Spec(index).mGlideTime));
    if (partner) {
        const float partnerAfter = *partner;
        *partner = partnerBefore;
        // The partner shares the first glide's coefficient, so both move at the same pace.
        mGlides.Start(partnerIndex, partner, partnerBefore, partnerAfter, mGlides.Coefficient(index));
    }
}

void OrganProcessor::ApplyMidi(const TessolyMIDIPacket& packet)
{
    if (packet.mLength != kMidiActLength || packet.mStatus < 0x80 || packet.mData1 > 127 || packet.mData2 > 127)
        return;
    const int channel = packet.mStatus & 0x0F;
    if (!mRouter.Accepts(channel))
        return;
    const int kind = packet.mStatus & 0xF0;
    const bool on = kind == 0x90 && packet.mData2 > 0;
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    const bool off = kind == 0x80 || (kind == 0x90 && packet.mData2 == 0);
    if (!on && !off)
        return;
    int section = 0, key = 0;
    if (!mRouter.Route(channel, packet.mData1, section, key))
        return;
    if (on) {
        mOrgan.PressKey(section, key, packet.mData2);
        ReportKey(section, key, packet.mData2 / 127.0f);
    } else {
        mOrgan.ReleaseKey(section, key, packet.mData2);
        ReportKey(section, key, 0.0f);
    }
}

void OrganProcessor::RenderStretch(float* left, float* right, uint32_t count)
{
    // BeginRun decides how many samples the next run covers. It must return at least 1, or the
    // loop would not end, and no more than asked, or the buffer would be overrun.
    for (uint32_t i = 0; i < count;) {
        const uint32_t end =
            i + static_cast<uint32_t>(mOrgan.BeginRun(static_cast<int>(std::min<uint32_t>(count - i, 4096))));
        for (; i < end; ++i) {
            mGlides.Advance();
            left[i] = mOrgan.RenderSample();
        }
    }
    // The organ is mono and written to left only; right reaches the effect chain without having
    // been filled here.
    mEffects->Process(left, right, static_cast<int>(count));
}

bool OrganProcessor::Process(TessolyProcessData* data)
{
    if (!data)
        return true;
    DenormalGuard denormals;
    mInvalidReported = false;

    const uint32_t samples = data->mNumSamples;
    float* left = data->mOutputs ? data->mOutputs[0] : nullptr;
    float* right = data->mOutputs ? data->mOutputs[1] : nullptr;
    const bool render = left && right && mOrgan.HasTables();
    if (!render) {
        if (left)
            std::fill(left, left + samples, 0.0f);
        if (right)
            std::fill(right, right + samples, 0.0f);
    }

    const ParameterPacket* params = data->mParamIn;
    const uint32_t paramCount = params ? data->mParamInCount : 0;
    const TessolyMIDIPacket* midi = data->mMidiIn;
    const uint32_t midiCount = midi ? data->mMidiInCount : 0;
    uint32_t pc = 0, mc = 0;

    uint32_t position = 0;
    // Both lists are expected in ascending offset order, and at equal positions parameters go
    // before MIDI. With 64 samples, a parameter at 10 and a note at 80, samples 0..9 are rendered,
    // the parameter applied, 10..62 rendered, the note applied at 63, and the last sample
    // rendered.
    for (;;) {
        while (pc < paramCount && EffectiveOffset(params[pc].mSampleOffset, samples) <= position) {
            ApplyTimed(params[pc].mIndex, params[pc].mValue);
            ++pc;
        }
        while (mc < midiCount && EffectiveOffset(midi[mc].mSampleOffset, samples) <= position) {
            ApplyMidi(midi[mc]);
            ++mc;
        }
        uint32_t next = samples;
        if (pc < paramCount)
            next = std::min(next, EffectiveOffset(params[pc].mSampleOffset, samples));
        if (mc < midiCount)
            next = std::min(next, EffectiveOffset(midi[mc].mSampleOffset, samples));
        if (render && next > position)
            RenderStretch(left + position, right + position, next - position);
        if (next >= samples)
            break;
        position = next;
    }

    if (mOutputCount > 0) {
        data->mParamOutCount = mOutputCount;
        // The host gets a pointer into this object, so it must read the packets before later key
        // reports overwrite them. With nothing to report, the output fields stay as they came.
        data->mParamOut = mOutput;
        mOutputCount = 0;
    }
    return true;
}

} // namespace Processor
} // namespace Tessoly
