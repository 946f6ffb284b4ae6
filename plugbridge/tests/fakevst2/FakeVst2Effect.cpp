// A small VST2 instrument for the bridge's VST2 path: a sine voice per note with short ramps,
// two parameters, a chunk of its parameter values and an editor rectangle. It exports only
// "main" and names the vendor and unique id the bridge accepts.
#include "FakeVst2Effect.h"

#include "platform/vst2/Vst2Abi.h"

#include <cmath>
#include <cstring>

using namespace Tessoly::Vst2;

namespace {

// Plays the plug-in side of the VST2 interface and logs what the host does with it. The entry
// function builds a Fake, fills in its AEffect and stores the Fake in the object field, from which
// the callbacks get it back through Of. Incoming MIDI only sets a frequency and a target level,
// which later ProcessReplacing calls turn into sound. gRecord is shared by the effects made from
// one loaded copy, so its counters add up across them. After effClose the effect is deleted and
// must not be used.
constexpr double kTwoPi = 6.283185307179586;
constexpr float kLevel = 0.25f;
// A full ramp from silence to kLevel takes 64 samples, in steps of 0.25 / 64 = 0.00390625.
constexpr int kRampSamples = 64;
constexpr VstInt32 kUniqueId = FourCharCode('Y', 'b', 'o', 'S');
constexpr VstInt32 kVendorVersion = 0x00010203;

FakeVst2::Record gRecord{};

struct Fake {
    AEffect effect{};
    audioMasterCallback host = nullptr;
    float params[FakeVst2::kParameters] = {0.5f, 0.25f};
    double rate = 44100.0;
    double phase = 0;
    double frequency = 0;
    float gain = 0; // ramps towards target
    float target = 0;
    // The order is top, left, bottom, right, so the height comes before the width.
    ERect rect{0, 0, FakeVst2::kEditorHeight, FakeVst2::kEditorWidth};
    bool resumed = false;
};

Fake* Of(AEffect* e) { return static_cast<Fake*>(e->object); }

// The capacity includes the terminator and must be at least 1. strncpy leaves a text that fills
// its limit unterminated, so the last byte is set by hand. It also pads short texts with zeros, so
// the whole capacity is written and the buffer must be that large.
void CopyText(void* ptr, const char* text, size_t capacity)
{
    if (ptr == nullptr)
        return;
    std::strncpy(static_cast<char*>(ptr), text, capacity - 1);
    static_cast<char*>(ptr)[capacity - 1] = '\0';
}

// There is one voice: a new note takes over its frequency, and a note-off of any pitch or channel
// fades it out.
void HandleMidi(Fake& f, const VstMidiEvent& m)
{
    const int status = static_cast<unsigned char>(m.midiData[0]) & 0xF0;
    const int pitch = static_cast<unsigned char>(m.midiData[1]) & 0x7F;
    const int velocity = static_cast<unsigned char>(m.midiData[2]) & 0x7F;
    if (status == 0x90 && velocity > 0) {
        ++gRecord.notesOn;
        gRecord.lastPitch = pitch;
        // Equal temperament around pitch 69: 69 gives 440 Hz and 81 gives 880 Hz.
        f.frequency = 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
        f.target = kLevel;
    } else if (status == 0x80 || status == 0x90) {
        // A note-on with velocity 0 also ends here. The frequency stays, so the fade keeps its
        // pitch.
        f.target = 0.f;
    }
}

VstIntPtr Dispatcher(AEffect* e, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    Fake& f = *Of(e);
    // Answered before the log below, so reading the record does not add an opcode to it.
    if (opcode == FakeVst2::kRecordOpcode && index == FakeVst2::kRecordIndex)
        return reinterpret_cast<VstIntPtr>(&gRecord);
    // Once the log is full, opcodes are still handled but no longer noted.
    if (gRecord.opcodeCount < FakeVst2::kMaxLog)
        gRecord.opcodes[gRecord.opcodeCount++] = opcode;
    switch (opcode) {
    case effClose:
        --gRecord.effectsAlive;
        // The AEffect is a member of the Fake, so the host's pointer goes with it.
        delete &f;
        return 1;
    case effSetSampleRate:
        f.rate = opt;
        if (gRecord.sampleRateCount < 16)
            gRecord.sampleRates[gRecord.sampleRateCount++] = opt;
        return 0;
    case effMainsChanged: f.resumed = value != 0; return 0;
    case effGetParamName: CopyText(ptr, index == 0 ? "Gain" : "Tone", kVstMaxParamStrLen); return 0;
    case effGetVendorString: CopyText(ptr, "Tessoly", kVstMaxVendorStrLen); return 1;
    case effGetEffectName: CopyText(ptr, "Fake", kVstMaxEffectNameLen); return 1;
    case effGetProductString: CopyText(ptr, "Fake VST2", kVstMaxProductStrLen); return 1;
    case effGetVendorVersion: return kVendorVersion;
    case effEditGetRect:
        // The host gets a pointer into the Fake, valid until effClose.
        if (ptr != nullptr)
            *static_cast<ERect**>(ptr) = &f.rect;
        return 1;
    case effEditOpen: gRecord.editorWindow = ptr; return 1;
    case effEditClose: gRecord.editorWindow = nullptr; return 0;
    case effGetChunk:
        // Hands out the live parameter array without a copy; its size, two floats, is the return
        // value.
        if (ptr != nullptr)
            *static_cast<void**>(ptr) = f.params;
        return sizeof f.params;
    case effSetChunk:
        // Noted before the size check, so a test also sees the size of a chunk that is refused.
        // Only an exact match changes the parameters.
        gRecord.lastSetChunkBytes = static_cast<int32_t>(value);
        if (value == sizeof f.params && ptr != nullptr)
            std::memcpy(f.params, ptr, sizeof f.params);
        return 0;
    case effProcessEvents: {
        const auto* events = static_cast<const VstEvents*>(ptr);
        ++gRecord.processEventsCalls;
        gRecord.eventsPerCall = events != nullptr ? events->numEvents : 0;
        // A null list gives no passes, and null or non-MIDI entries are skipped before the cast.
        for (VstInt32 i = 0; events != nullptr && i < events->numEvents; ++i)
            if (events->events[i] != nullptr && events->events[i]->type == kVstMidiType)
                HandleMidi(f, *reinterpret_cast<const VstMidiEvent*>(events->events[i]));
        return 1;
    }
    case effCanDo: return 1;
    default: return 0;
    }
}

void ProcessReplacing(AEffect* e, float** /*inputs*/, float** outputs, VstInt32 frames)
{
    Fake& f = *Of(e);
    ++gRecord.processCalls;
    if (frames > gRecord.longestProcess)
        gRecord.longestProcess = frames;
    // The host's time is asked for once per block and only recorded. When it gives none, the
    // record keeps the values of the block before.
    if (f.host != nullptr) {
        const auto* time = reinterpret_cast<const VstTimeInfo*>(f.host(e, audioMasterGetTime, 0, 0, nullptr, 0.f));
        if (time != nullptr) {
            gRecord.lastTempo = time->tempo;
            gRecord.lastPlaying = (time->flags & kVstTransportPlaying) != 0;
            gRecord.lastPpq = time->ppqPos;
        }
    }
    const float step = kLevel / kRampSamples;
    for (VstInt32 i = 0; i < frames; ++i) {
        // fmin and fmax stop the last step exactly at the target, so the gain does not swing
        // around it.
        if (f.gain < f.target)
            f.gain = std::fmin(f.gain + step, f.target);
        else if (f.gain > f.target)
            f.gain = std::fmax(f.gain - step, f.target);
        // With the first parameter at its default of 0.5 the factor is 1, and a held note peaks at
        // kLevel.
        const float v = f.gain * 2.f * f.params[0] * static_cast<float>(std::sin(f.phase));
        // The phase carries on across blocks and notes, which avoids jumps in the wave, and fmod
        // keeps it below one turn.
        f.phase = std::fmod(f.phase + kTwoPi * f.frequency / f.rate, kTwoPi);
        outputs[0][i] = v;
        outputs[1][i] = v;
    }
}

void SetParameter(AEffect* e, VstInt32 index, float value)
{
    if (index >= 0 && index < FakeVst2::kParameters)
        Of(e)->params[index] = value;
}

float GetParameter(AEffect* e, VstInt32 index)
{
    return index >= 0 && index < FakeVst2::kParameters ? Of(e)->params[index] : 0.f;
}

} // namespace

// C++ keeps the name "main" for programs; the symbol gets it through its assembler name.
extern "C" __attribute__((visibility("default"))) AEffect* FakeVst2Main(audioMasterCallback host) __asm__("main");

AEffect* FakeVst2Main(audioMasterCallback host)
{
    // The callback gets a null effect because none exists yet. A host that reports version 0 is
    // turned away before anything is allocated.
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.f) == 0)
        return nullptr;
    // Owned by the effect itself from here on and deleted in effClose.
    auto* f = new Fake();
    f->host = host;
    AEffect& e = f->effect;
    e.magic = kEffectMagic;
    e.dispatcher = &Dispatcher;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.numPrograms = 1;
    e.numParams = FakeVst2::kParameters;
    e.numInputs = 0;
    e.numOutputs = 2;
    e.flags = effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
    e.object = f;
    e.uniqueID = kUniqueId;
    e.version = 1;
    e.processReplacing = &ProcessReplacing;
    ++gRecord.effectsAlive;
    return &e;
}
