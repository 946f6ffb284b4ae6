// The contract between the plug-in module and a sound-engine library. The two share no
// link-time code: they meet through the exported "GetProcessorFactory", three abstract
// interfaces and six plain records. The records cross the library boundary in memory, so
// their layout is pinned below like a wire format (64-bit, little-endian, natural alignment).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Tessoly {
namespace Processor {

// Texts sent through IProcessorHandler::Log carry one of these kinds.
enum LogKind : int32_t { kLogNotice = 0, kLogWarning = 1, kLogError = 2 };

constexpr uint32_t kNoParameter = 0xFFFFFFFFu; // index of a packet without a parameter
constexpr uint64_t kMidiActLength = 3;         // the only MIDI length an engine acts on
constexpr uint32_t kMaxMidiIn = 1024;
constexpr uint32_t kMaxParametersIn = 1024;
constexpr uint32_t kMaxMessagesIn = 1024;
constexpr uint32_t kMidiOutCapacity = 256;     // caller-provided MIDI-out array
constexpr uint32_t kMessagesOutCapacity = 256; // caller-provided messages-out array
constexpr std::size_t kTextSize = 256;

// What a processor declares about itself.
struct ProcessorInfo {
    uint32_t mParameterNumber; // engine parameter indexes run 0 .. mParameterNumber - 1
    uint32_t mOutputNumber;    // audio output channels
    uint32_t mInputNumber;     // audio input channels
};

// One engine parameter as GetParameterInfo reports it. The caller pre-fills every field
// (name zero, minimum 0, maximum 1, mValuesNb 0, default 0, flag 1, reserved zero); the
// engine overwrites the name and, for discrete parameters, mValuesNb.
struct ProcessorParamInfo {
    char mName[kTextSize];
    float mMinimum;
    float mMaximum;
    int32_t mValuesNb; // number of discrete values; 0 means continuous
    float mDefault;
    int32_t mFlag;
    uint64_t mReserved; // 8-byte field after a 4-byte gap
};

// One timed parameter change; the value is normalised (the engine clamps it to 0..1).
struct ParameterPacket {
    uint32_t mIndex; // kNoParameter marks a packet without a parameter
    int32_t mSampleOffset;
    float mValue;
};

// One timed MIDI message; only packets with mLength == 3 are acted on.
struct TessolyMIDIPacket {
    uint8_t mStatus;
    uint8_t mData1;
    uint8_t mData2;
    uint8_t mReserved; // zero
    int32_t mSampleOffset;
    uint64_t mLength;
};

// A block of bytes addressed to, or coming from, one engine parameter. The bytes belong to
// the side that filled the message.
struct ProcessorMessage {
    uint32_t mId; // engine parameter index; kNoParameter in an empty slot
    uint64_t mSize;
    const void* mData;
};

// Everything one Process call receives and returns. Arrays belong to the caller and live
// for the call, except mParamOut: the engine sets it to its own array, valid until the
// engine's next Process call.
struct TessolyProcessData {
    float** mOutputs; // [0] left, [1] right, mNumSamples floats each
    float** mInputs;  // null: the instrument has no audio input
    uint32_t mInputBusCount;
    uint32_t mOutputBusCount;
    uint32_t mNumSamples;
    uint32_t mUnused; // keeps the lists at offset 32; write 0

    uint32_t mMidiInCount; // at most kMaxMidiIn, host order
    const TessolyMIDIPacket* mMidiIn;
    uint32_t mParamInCount; // at most kMaxParametersIn: queued (offset 0) first, then host changes
    const ParameterPacket* mParamIn;
    uint32_t mMessageInCount; // at most kMaxMessagesIn
    const ProcessorMessage* mMessageIn;

    uint32_t mMidiOutCount; // caller gives kMidiOutCapacity entries with count 0
    TessolyMIDIPacket* mMidiOut;
    uint32_t mParamOutCount; // caller sets 0 / null; the engine fills both
    ParameterPacket* mParamOut;
    uint32_t mMessageOutCount; // caller gives kMessagesOutCapacity entries with count 0
    ProcessorMessage* mMessageOut;
};

// The plug-in's callback object, given to IProcessor::Initialize. The engine never deletes it.
class IProcessorHandler {
public:
    // Kind 1 is logged as a warning, 2 as an error, anything else as a notice.
    virtual void Log(const char* text, int32_t kind) = 0;
    // Writes the bytes to a new file in the process's current directory.
    virtual void DumpData(const void* data, uint64_t size) = 0;
    virtual ~IProcessorHandler() {}
};

// One sound-engine instance. Process runs on the audio thread; every other operation on the
// plug-in's set-up threads, never concurrently with Process on the same processor.
class IProcessor {
public:
    virtual const ProcessorInfo* GetInfo() = 0;
    virtual bool Process(TessolyProcessData* data) = 0;
    virtual bool SetUpProcessing(const float* sampleRate) = 0;
    virtual bool Initialize(IProcessorHandler* handler) = 0;
    virtual bool Terminate() = 0;
    virtual bool SetState(const void* data, uint64_t size) = 0;
    virtual bool GetState(void** data, uint64_t* size) = 0;
    virtual bool GetParameter(uint32_t index, float* value) = 0;
    virtual bool SetParameter(uint32_t index, float value) = 0;
    virtual bool GetParameterInfo(uint32_t index, ProcessorParamInfo* info) = 0;
    virtual ~IProcessor() {}
};

// The engine library's factory: three texts after the table pointer.
class IProcessorFactory {
public:
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() {}

    char mVersion[kTextSize];
    char mVendor[kTextSize];
    char mName[kTextSize];
};

// The exported entry point, looked up by name with dlsym. Each call creates a new factory
// that the caller destroys through its virtual destructor.
typedef IProcessorFactory* (*GetProcessorFactoryFunc)();
constexpr const char* kGetProcessorFactoryName = "GetProcessorFactory";

// Layout pins.
static_assert(sizeof(ProcessorInfo) == 12, "ProcessorInfo layout");
static_assert(offsetof(ProcessorInfo, mOutputNumber) == 4 && offsetof(ProcessorInfo, mInputNumber) == 8,
              "ProcessorInfo layout");

static_assert(sizeof(ProcessorParamInfo) == 288, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mMinimum) == 256, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mMaximum) == 260, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mValuesNb) == 264, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mDefault) == 268, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mFlag) == 272, "ProcessorParamInfo layout");
static_assert(offsetof(ProcessorParamInfo, mReserved) == 280, "ProcessorParamInfo layout");

static_assert(sizeof(ParameterPacket) == 12 && alignof(ParameterPacket) == 4, "ParameterPacket layout");
static_assert(offsetof(ParameterPacket, mSampleOffset) == 4 && offsetof(ParameterPacket, mValue) == 8,
              "ParameterPacket layout");

static_assert(sizeof(TessolyMIDIPacket) == 16 && alignof(TessolyMIDIPacket) == 8, "TessolyMIDIPacket layout");
static_assert(offsetof(TessolyMIDIPacket, mData1) == 1 && offsetof(TessolyMIDIPacket, mData2) == 2 &&
                  offsetof(TessolyMIDIPacket, mReserved) == 3,
              "TessolyMIDIPacket layout");
static_assert(offsetof(TessolyMIDIPacket, mSampleOffset) == 4 && offsetof(TessolyMIDIPacket, mLength) == 8,
              "TessolyMIDIPacket layout");

static_assert(sizeof(ProcessorMessage) == 24 && alignof(ProcessorMessage) == 8, "ProcessorMessage layout");
static_assert(offsetof(ProcessorMessage, mSize) == 8 && offsetof(ProcessorMessage, mData) == 16,
              "ProcessorMessage layout");

static_assert(sizeof(TessolyProcessData) == 128, "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mInputs) == 8, "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mInputBusCount) == 16, "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mOutputBusCount) == 20, "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mNumSamples) == 24, "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mMidiInCount) == 32 && offsetof(TessolyProcessData, mMidiIn) == 40,
              "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mParamInCount) == 48 && offsetof(TessolyProcessData, mParamIn) == 56,
              "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mMessageInCount) == 64 && offsetof(TessolyProcessData, mMessageIn) == 72,
              "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mMidiOutCount) == 80 && offsetof(TessolyProcessData, mMidiOut) == 88,
              "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mParamOutCount) == 96 && offsetof(TessolyProcessData, mParamOut) == 104,
              "TessolyProcessData layout");
static_assert(offsetof(TessolyProcessData, mMessageOutCount) == 112 && offsetof(TessolyProcessData, mMessageOut) == 120,
              "TessolyProcessData layout");

// The factory is polymorphic, so offsetof does not apply; its size pins the three texts
// after the table pointer (the dlopen test checks their offsets on a live factory).
static_assert(sizeof(IProcessorFactory) == 8 + 3 * kTextSize, "IProcessorFactory layout");
static_assert(sizeof(IProcessor) == sizeof(void*) && sizeof(IProcessorHandler) == sizeof(void*),
              "interfaces hold only their table pointer");

} // namespace Processor
} // namespace Tessoly
