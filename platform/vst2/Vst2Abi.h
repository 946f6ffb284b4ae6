/*
 * Declares the plain records and numbers through which a host and an effect talk without sharing
 * any classes. The host passes its callback to the module's entry and gets an AEffect back. From
 * then on it calls the function pointers in that record, while the effect calls the host through
 * the callback; on both paths an opcode decides what index, value, ptr and opt mean. Field order,
 * widths and enum values are the contract, so the assertions at the end stop the build when a
 * checked layout shifts.
 */
#pragma once
// The binary interface of VST 2.4 effects as hosts and effects exchange it on x86_64 Linux: the
// effect record, the dispatcher and host-callback opcodes, events, the editor rectangle and the
// transport record. Written from the published layout; nothing here is specific to one plug-in.
#include <cstddef>
#include <cstdint>

namespace Tessoly::Vst2 {

using VstInt32 = std::int32_t;
using VstInt16 = std::int16_t;
using VstIntPtr = std::intptr_t;

// Declared ahead because the function types below take a pointer to the record, which in turn
// holds pointers of those types.
struct AEffect;

using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                          float opt);
using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, VstInt32 sampleFrames);
using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs, VstInt32 sampleFrames);
using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);

// The signature of the module's entry "VSTPluginMain".
using Vst2PluginMainProc = AEffect* (*)(audioMasterCallback host);

// The first character lands in the highest byte, so 'V', 's', 't', 'P' gives 0x56737450.
constexpr VstInt32 FourCharCode(char a, char b, char c, char d)
{
    // Going through unsigned char keeps a character above 127 from spreading its sign over the
    // higher bytes, and shifting unsigned values avoids signed overflow in the top byte.
    return static_cast<VstInt32>((static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                 (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                 static_cast<std::uint32_t>(static_cast<unsigned char>(d)));
}

constexpr VstInt32 kEffectMagic = FourCharCode('V', 's', 't', 'P');
// Version 2.4 written as a plain decimal number.
constexpr VstInt32 kVstVersion = 2400;

// Natural alignment supplies the gaps: four bytes after magic put dispatcher at 8, and four after
// flags put resvd1 at 64. Adding, removing or reordering a field breaks every binary on the other
// side.
struct AEffect {
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // accumulating, deprecated
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    // A combination of VstAEffectFlags bits.
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    // The effect's latency in samples.
    VstInt32 initialDelay;
    VstInt32 realQualities;
    VstInt32 offQualities;
    float ioRatio;
    void* object; // the effect's own object
    void* user;   // the host's
    VstInt32 uniqueID;
    VstInt32 version;
    // Overwrites the output buffers, where process adds to what they already hold.
    AEffectProcessProc processReplacing;
    // Hosts call this only when effFlagsCanDoubleReplacing is set.
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record from offset 136 up to its fixed 192 bytes.
    char future[56];
};

enum VstAEffectFlags : VstInt32 {
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    // State travels as one opaque block through effGetChunk and effSetChunk instead of parameter
    // by parameter.
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Host -> effect.
enum AEffectOpcodes : VstInt32 {
    effOpen = 0,
    // The last call an effect receives: it frees itself here, so the host must not touch the
    // AEffect afterwards.
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    // A value of 1 switches processing on and 0 switches it off.
    effMainsChanged = 12,
    // ptr is an ERect**: the effect stores the address of its own rectangle there, so that
    // rectangle must outlive the call.
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // The effect writes the address of its data through ptr and returns the size in bytes; the
    // memory stays the effect's.
    effGetChunk = 23,
    effSetChunk = 24,
    // Comes before the process call of the block its deltaFrames count into.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Effect -> host.
enum AudioMasterOpcodes : VstInt32 {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    // The returned integer is really a pointer to a VstTimeInfo, or 0 when the host has none.
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterCanDo = 37,
    audioMasterUpdateDisplay = 42,
    // Begin and end bracket the audioMasterAutomate calls of one gesture, such as a knob drag.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : VstInt32 {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
};

enum VstProcessPrecision : VstInt32 {
    kVstProcessPrecision32 = 0,
    kVstProcessPrecision64 = 1,
};

// Text limits, terminating zero included in the buffer the host hands over.
constexpr std::size_t kVstMaxProgNameLen = 24;
// Seven characters remain beside the zero: "-12.345" fits, "-12.3456" has to be shortened.
constexpr std::size_t kVstMaxParamStrLen = 8;
constexpr std::size_t kVstExtMaxParamStrLen = 32;
constexpr std::size_t kVstMaxVendorStrLen = 64;
constexpr std::size_t kVstMaxProductStrLen = 64;
constexpr std::size_t kVstMaxEffectNameLen = 32;

// ---- events -----------------------------------------------------------------------------------

enum VstEventTypes : VstInt32 {
    kVstMidiType = 1,
    kVstSysExType = 6,
};

// The four leading fields are shared by the MIDI and sysex records, so a receiver reads type
// through this view first and casts to the matching record afterwards.
struct VstEvent {
    VstInt32 type;
    VstInt32 byteSize; // of the whole event record
    // Offset in samples from the start of the block.
    VstInt32 deltaFrames;
    VstInt32 flags;
    char data[16];
};

enum VstMidiEventFlags : VstInt32 {
    kVstMidiEventIsRealtime = 1 << 0,
};

struct VstMidiEvent {
    VstInt32 type; // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength;
    VstInt32 noteOffset;
    // Status byte, then the data bytes. Plain char is signed on this platform, so a status of 0x90
    // reads as -112 until it is cast to unsigned char.
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// Unlike a MIDI event, the payload lies outside the record: sysexDump points to dumpBytes bytes.
struct VstMidiSysexEvent {
    VstInt32 type; // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

// The record handed with effProcessEvents; `events` really holds numEvents pointers.
struct VstEvents {
    VstInt32 numEvents;
    VstIntPtr reserved;
    // The declared length of two is nominal. A sender allocates for the real count: three events
    // need 16 + 3 * 8 = 40 bytes.
    VstEvent* events[2];
};

// ---- editor -----------------------------------------------------------------------------------

struct ERect {
    // Width is right - left and height is bottom - top.
    VstInt16 top;
    VstInt16 left;
    VstInt16 bottom;
    VstInt16 right;
};

// ---- transport --------------------------------------------------------------------------------

struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    // Musical positions count quarter notes, so a 4/4 bar spans 4.0 and a 6/8 bar 3.0.
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    VstInt32 timeSigNumerator;
    VstInt32 timeSigDenominator;
    VstInt32 smpteOffset;
    VstInt32 smpteFrameRate;
    VstInt32 samplesToNextClock;
    // Tells the transport state and which optional fields above may be read.
    VstInt32 flags;
};

// The names ending in Valid vouch for fields of VstTimeInfo; the others describe the transport and
// automation state.
enum VstTimeInfoFlags : VstInt32 {
    kVstTransportChanged = 1,
    kVstTransportPlaying = 1 << 1,
    kVstTransportCycleActive = 1 << 2,
    kVstTransportRecording = 1 << 3,
    kVstAutomationWriting = 1 << 6,
    kVstAutomationReading = 1 << 7,
    kVstNanosValid = 1 << 8,
    kVstPpqPosValid = 1 << 9,
    kVstTempoValid = 1 << 10,
    kVstBarsValid = 1 << 11,
    kVstCyclePosValid = 1 << 12,
    kVstTimeSigValid = 1 << 13,
    kVstSmpteValid = 1 << 14,
    kVstClockValid = 1 << 15,
};

// The layout both sides rely on.
static_assert(sizeof(void*) == 8, "this interface is laid out for 64-bit builds");
static_assert(sizeof(VstIntPtr) == 8 && sizeof(VstInt32) == 4, "interface integer widths");
static_assert(sizeof(AEffect) == 192, "AEffect is 192 bytes");
static_assert(offsetof(AEffect, dispatcher) == 8 && offsetof(AEffect, numPrograms) == 40 &&
                  offsetof(AEffect, flags) == 56 && offsetof(AEffect, resvd1) == 64 &&
                  offsetof(AEffect, initialDelay) == 80 && offsetof(AEffect, object) == 96 &&
                  offsetof(AEffect, user) == 104 && offsetof(AEffect, uniqueID) == 112 &&
                  offsetof(AEffect, processReplacing) == 120 && offsetof(AEffect, processDoubleReplacing) == 128,
              "AEffect field offsets");
static_assert(sizeof(VstEvent) == 32, "generic event is 32 bytes");
static_assert(sizeof(VstMidiEvent) == 32, "MIDI event is 32 bytes");
static_assert(offsetof(VstMidiEvent, midiData) == 24 && offsetof(VstMidiEvent, noteOffVelocity) == 29,
              "MIDI event field offsets");
static_assert(sizeof(VstMidiSysexEvent) == 48, "sysex event is 48 bytes");
static_assert(offsetof(VstEvents, events) == 16, "event pointers follow the count and the reserved word");
static_assert(sizeof(ERect) == 8, "editor rectangle is four 16-bit edges");
// Eight doubles take 64 bytes and six 32-bit integers 24, which makes 88 without padding.
static_assert(sizeof(VstTimeInfo) == 88 && offsetof(VstTimeInfo, timeSigNumerator) == 64 &&
                  offsetof(VstTimeInfo, flags) == 84,
              "time info layout");

} // namespace Tessoly::Vst2
