#pragma once
// Everything the exchange keeps for one engine: the arrays one block hands to it, and the
// single-producer single-consumer rings between the audio thread and the other threads.
// Created once, with fixed capacities; nothing here allocates afterwards.
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

struct EngineExchange {
    static constexpr uint32_t kInputs = 1024;
    static constexpr uint32_t kOutputs = 256;
    // Engine indexes whose latest value is kept aside when the input ring is full.
    static constexpr uint32_t kPendingIndexes = 1024;

    template <class T, uint32_t N>
    using Ring = boost::lockfree::spsc_queue<T, boost::lockfree::capacity<N>>;

    EngineExchange();

    // Arrays of one block.
    Processor::ParameterPacket mParamIn[kInputs];
    Processor::ProcessorMessage mMessageIn[kInputs];
    Processor::ProcessorMessage mMessageOut[kOutputs];
    Processor::TessolyMIDIPacket mMidiIn[kInputs];
    Processor::TessolyMIDIPacket mMidiOut[kOutputs];

    // Values from the thread that sets them on the processor, to the audio thread.
    Ring<Processor::ProcessorMessage, kInputs> mMessageInRing;
    Ring<Processor::ParameterPacket, kInputs> mParamInRing;
    // From the audio thread to the working thread.
    Ring<Processor::ProcessorMessage, kInputs> mConsumedMessages;
    Ring<Processor::ProcessorMessage, kOutputs> mMessageOutputQueue;
    Ring<Processor::ParameterPacket, kOutputs> mParamOutputQueue;

    // When an input ring is full the latest value per engine index waits here (one writer:
    // the setting thread; one reader: the audio thread), so no value is lost.
    std::atomic<float> mPendingValue[kPendingIndexes];
    std::atomic<bool> mPendingFlag[kPendingIndexes];
    std::atomic<bool> mPendingAny{false};
    std::atomic<const void*> mPendingMessage[kPendingIndexes];
    std::atomic<bool> mPendingMessageAny{false};

    // When the output ring is full the engine's latest output per index waits here (one
    // writer: the audio thread; one reader: the working thread).
    std::atomic<float> mOutputPendingValue[kPendingIndexes];
    std::atomic<bool> mOutputPendingFlag[kPendingIndexes];
    std::atomic<bool> mOutputPendingAny{false};

    // Host values the block list had no room for; audio thread only. They enter the next block.
    float mCarryValue[kPendingIndexes];
    bool mCarryFlag[kPendingIndexes];
    uint32_t mCarryIndexes[kPendingIndexes];
    uint32_t mCarryCount = 0;
};

} // namespace WrapperLib
} // namespace Tessoly
