#pragma once
// What the test engine library records, and how a test steers it. One record per loaded
// library, shared by all its processors; tests reach it through FakeEngineGetRecord.
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include <cstdint>

namespace FakeEngine {

constexpr uint32_t kParameterCount = 8;
constexpr uint32_t kMaxRecorded = 2048;
constexpr uint32_t kMaxOutputs = 512;

// Engine parameters: name and value count (0 continuous).
//   0 "Volume"  1 "Mode" (3)  2 "Switch" (2)  3 "Key1"  4 "Key2"  5 "Dup"  6 "Dup"  7 "Data"

struct Config {
    bool mNullProcessor = false;
    bool mFailInitialize = false;
    int32_t mFailParameterInfoAt = -1; // GetParameterInfo fails at this index
    bool mFailSetUpProcessing = false;
    // Outgoing parameter values reported by every Process call.
    uint32_t mParamOutCount = 0;
    uint32_t mParamOutIndex = 3;
    float mParamOutValue = 0.f;
    bool mParamOutIncrement = false; // value grows by 1/1000 per block
    // Outgoing messages per Process call: id, 4 bytes each.
    uint32_t mMessageOutCount = 0;
    uint32_t mMessageOutId = 7;
};

struct Record {
    Config mConfig;

    int32_t mFactories = 0;
    int32_t mProcessors = 0;
    int32_t mDestroyedProcessors = 0;
    int32_t mInitialized = 0;
    int32_t mTerminated = 0;
    int32_t mSetUps = 0;
    const float* mLastRatePointer = nullptr;
    float mLastRate = 0.f;

    uint32_t mSetParameters = 0;
    uint32_t mSetParameterIndex[kMaxRecorded] = {};
    float mSetParameterValue[kMaxRecorded] = {};

    // The last Process call.
    uint64_t mBlocks = 0;
    uint32_t mNumSamples = 0;
    bool mOutputsNull = false;
    bool mLeftNull = false;
    bool mRightNull = false;
    uint32_t mOutputBusCount = 0;
    uint32_t mMidiCount = 0;
    Tessoly::Processor::TessolyMIDIPacket mMidi[kMaxRecorded] = {};
    uint32_t mParamCount = 0;
    Tessoly::Processor::ParameterPacket mParams[kMaxRecorded] = {};
    uint32_t mMessageCount = 0;
    uint32_t mMessageIds[kMaxRecorded] = {};
    uint64_t mMessageSizes[kMaxRecorded] = {};
    uint8_t mMessageFirstBytes[kMaxRecorded] = {};
    // Every parameter packet of every block, in order (until full).
    uint32_t mAllParamCount = 0;
    Tessoly::Processor::ParameterPacket mAllParams[kMaxRecorded] = {};
};

typedef Record* (*GetRecordFunc)();
constexpr const char* kGetRecordName = "FakeEngineGetRecord";
constexpr const char* kLibraryFileName = "FakeEngine.so";

} // namespace FakeEngine
