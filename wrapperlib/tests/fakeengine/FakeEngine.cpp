// The test engine library: answers the engine interface, fills its output buffers with a
// known pattern and records everything it is given.
#include "wrapperlib/tests/fakeengine/FakeEngineRecord.h"

#include <cstring>

using namespace Tessoly::Processor;

namespace {

// A scripted engine that a test loads in place of a real one: each call bumps a counter or copies
// its arguments into one global record, and the Config inside that record decides what fails and
// what Process sends back. Control runs from GetProcessorFactory to a Factory, then to its
// Processors, which share the record, so counts add up across instances. A test changes the Config
// through FakeEngineGetRecord before the call it should affect, since the settings are read at
// call time.
FakeEngine::Record gRecord;

const char* const kNames[FakeEngine::kParameterCount] = {"Volume", "Mode", "Switch", "Key1",
                                                         "Key2",   "Dup",  "Dup",    "Data"};
// Value counts parallel to kNames, where 0 leaves the parameter continuous.
const int32_t kValues[FakeEngine::kParameterCount] = {0, 3, 2, 0, 0, 0, 0, 0};

class Processor : public IProcessor {
public:
    Processor() { ++gRecord.mProcessors; }
    ~Processor() override { ++gRecord.mDestroyedProcessors; }

    const ProcessorInfo* GetInfo() override { return &mInfo; }

    bool Process(TessolyProcessData* data) override
    {
        FakeEngine::Record& r = gRecord;
        // Counted first because the outgoing values and message bytes below are derived from the
        // number of the current block, which therefore starts at 1.
        ++r.mBlocks;
        r.mNumSamples = data->mNumSamples;
        r.mOutputBusCount = data->mOutputBusCount;
        r.mOutputsNull = data->mOutputs == nullptr;
        // A null output array marks both channels null, and the short circuit keeps it from being
        // indexed.
        r.mLeftNull = r.mOutputsNull || data->mOutputs[0] == nullptr;
        r.mRightNull = r.mOutputsNull || data->mOutputs[1] == nullptr;
        // Opposite signs let a test tell left from right and spot swapped channels.
        if (!r.mLeftNull)
            for (uint32_t i = 0; i < data->mNumSamples; ++i)
                data->mOutputs[0][i] = 0.25f;
        if (!r.mRightNull)
            for (uint32_t i = 0; i < data->mNumSamples; ++i)
                data->mOutputs[1][i] = -0.25f;

        // The count is stored as received while the copy stops at kMaxRecorded, so a reader of the
        // arrays must bound its index by both.
        r.mMidiCount = data->mMidiInCount;
        for (uint32_t i = 0; i < data->mMidiInCount && i < FakeEngine::kMaxRecorded; ++i)
            r.mMidi[i] = data->mMidiIn[i];
        r.mParamCount = data->mParamInCount;
        for (uint32_t i = 0; i < data->mParamInCount && i < FakeEngine::kMaxRecorded; ++i) {
            r.mParams[i] = data->mParamIn[i];
            // mParams is overwritten from the start by each block, whereas this list keeps growing
            // across blocks and stops at 2048 entries.
            if (r.mAllParamCount < FakeEngine::kMaxRecorded)
                r.mAllParams[r.mAllParamCount++] = data->mParamIn[i];
        }
        r.mMessageCount = data->mMessageInCount;
        for (uint32_t i = 0; i < data->mMessageInCount && i < FakeEngine::kMaxRecorded; ++i) {
            const ProcessorMessage& m = data->mMessageIn[i];
            r.mMessageIds[i] = m.mId;
            r.mMessageSizes[i] = m.mSize;
            // An empty message records 0 without touching its data pointer.
            r.mMessageFirstBytes[i] = m.mSize > 0 ? *static_cast<const uint8_t*>(m.mData) : 0;
        }

        const FakeEngine::Config& c = r.mConfig;
        const uint32_t outs = c.mParamOutCount < FakeEngine::kMaxOutputs ? c.mParamOutCount : FakeEngine::kMaxOutputs;
        for (uint32_t i = 0; i < outs; ++i) {
            float value = c.mParamOutValue;
            // Block 1 adds 0.001 and block 999 adds 0.999; block 1000 wraps back to adding 0.
            if (c.mParamOutIncrement)
                value += static_cast<float>(r.mBlocks % 1000) / 1000.f;
            mParamOut[i] = ParameterPacket{c.mParamOutIndex, 0, value};
        }
        // With nothing configured, the caller's count and pointer stay as they came in.
        if (outs > 0) {
            data->mParamOutCount = outs;
            data->mParamOut = mParamOut;
        }
        if (data->mMessageOut != nullptr && c.mMessageOutCount > 0) {
            // Only the caller's 256 entries are written; a larger count tests its overflow guard.
            for (uint32_t i = 0; i < c.mMessageOutCount && i < kMessagesOutCapacity; ++i) {
                // Block number and position make each payload traceable: message 2 of block 3
                // carries 3002.
                mMessageBytes[i] = static_cast<uint32_t>(r.mBlocks * 1000 + i);
                data->mMessageOut[i] = ProcessorMessage{c.mMessageOutId, 4, &mMessageBytes[i]};
            }
            data->mMessageOutCount = c.mMessageOutCount;
        }
        return true;
    }

    bool SetUpProcessing(const float* rate) override
    {
        ++gRecord.mSetUps;
        // The address is kept beside the value so a test can check which pointer was passed as
        // well as the rate behind it.
        gRecord.mLastRatePointer = rate;
        gRecord.mLastRate = *rate;
        // A zero, negative or NaN rate is refused even when no failure is configured.
        return !gRecord.mConfig.mFailSetUpProcessing && *rate > 0.f;
    }

    bool Initialize(IProcessorHandler* handler) override
    {
        ++gRecord.mInitialized;
        if (handler != nullptr)
            handler->Log("fake engine initialised", 0);
        return !gRecord.mConfig.mFailInitialize;
    }

    bool Terminate() override
    {
        ++gRecord.mTerminated;
        return true;
    }

    bool SetState(const void*, uint64_t) override { return true; }
    bool GetState(void** data, uint64_t* size) override
    {
        *data = nullptr;
        *size = 0;
        return true;
    }

    bool GetParameter(uint32_t index, float* value) override
    {
        if (index >= FakeEngine::kParameterCount)
            return false;
        *value = mValues[index];
        return true;
    }

    bool SetParameter(uint32_t index, float value) override
    {
        if (index >= FakeEngine::kParameterCount)
            return false;
        mValues[index] = value;
        FakeEngine::Record& r = gRecord;
        // Entries past 2048 are dropped, but the counter below goes on, so it still tells the true
        // number of calls.
        if (r.mSetParameters < FakeEngine::kMaxRecorded) {
            r.mSetParameterIndex[r.mSetParameters] = index;
            r.mSetParameterValue[r.mSetParameters] = value;
        }
        ++r.mSetParameters;
        return true;
    }

    bool GetParameterInfo(uint32_t index, ProcessorParamInfo* info) override
    {
        // The default of -1 matches no valid index, so by default only out of range indices fail.
        if (index >= FakeEngine::kParameterCount || static_cast<int32_t>(index) == gRecord.mConfig.mFailParameterInfoAt)
            return false;
        std::strncpy(info->mName, kNames[index], sizeof(info->mName) - 1);
        // For a continuous parameter the field keeps whatever the caller put there.
        if (kValues[index] != 0)
            info->mValuesNb = kValues[index];
        return true;
    }

private:
    ProcessorInfo mInfo{FakeEngine::kParameterCount, 2, 0};
    float mValues[FakeEngine::kParameterCount] = {};
    // Process hands out pointers into these two arrays, so they are members rather than locals:
    // the data outlives the call and lasts until a later Process overwrites it or the processor is
    // destroyed.
    ParameterPacket mParamOut[FakeEngine::kMaxOutputs] = {};
    uint32_t mMessageBytes[FakeEngine::kMaxOutputs] = {};
};

class Factory : public IProcessorFactory {
public:
    Factory()
    {
        std::strcpy(mVersion, "0.0.1");
        std::strcpy(mVendor, "Tessoly");
        std::strcpy(mName, "Fake Engine");
        ++gRecord.mFactories;
    }
    IProcessor* CreateProcessor() override { return gRecord.mConfig.mNullProcessor ? nullptr : new Processor(); }
};

} // namespace

// C linkage keeps the exported name unmangled for lookup by string. Every call allocates a new
// factory and nothing here keeps or deletes it.
extern "C" __attribute__((visibility("default"))) IProcessorFactory* GetProcessorFactory() { return new Factory(); }

// Points at static storage, so the pointer holds only while the library stays loaded.
extern "C" __attribute__((visibility("default"))) FakeEngine::Record* FakeEngineGetRecord() { return &gRecord; }
