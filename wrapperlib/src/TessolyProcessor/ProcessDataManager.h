#pragma once
// Carries every value, message and MIDI event between the audio thread and the rest of the
// plug-in without locks: queued values and host changes become one engine block on the audio
// thread, and the engine's outputs go back through rings that a working thread empties every
// 100 ms into the processor's internal values and, as messages, to the controller.
#include "wrapperlib/src/TessolyProcessor/AudioThreadIssues.h"
#include "wrapperlib/src/TessolyProcessor/EngineExchange.h"
#include "wrapperlib/src/TessolyProcessor/IExchangeProcessor.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class PlugInsManager;
class ParameterDescriptor;

class ProcessDataManager {
public:
    static constexpr int32_t kEngines = 4;
    static constexpr uint32_t kDefaultScratchSamples = 8192;

    // Starts the working thread at once; it passes every `period` (100 ms in the product).
    explicit ProcessDataManager(std::chrono::milliseconds period = std::chrono::milliseconds(100));
    // Stops the working thread before anything else, then releases every queued message.
    ~ProcessDataManager();
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // The processor the working thread delivers to; null stops the delivery. Waits for a
    // pass in progress, so after it returns the old processor is no longer used.
    void SetUp(IExchangeProcessor* processor);
    // Ends the working thread (idempotent); nothing is delivered afterwards.
    void StopWorkingThread();
    // Size of the buffers an engine renders into when the host gives fewer than two channels.
    // Not on the audio thread.
    void SetMaxBlockSize(uint32_t samples);

    // Audio thread: before and after the engine's Process.
    bool SetUpTessolyProcessData(Steinberg::Vst::ProcessData& host, Processor::TessolyProcessData& pd, int32_t engine,
                                 const PlugInsManager& engines);
    bool TearDownTessolyProcessData(Processor::TessolyProcessData& pd, int32_t engine);
    // Audio thread: an output of the plug-in's own (the processor load). A full ring keeps the
    // latest value of each engine index aside.
    void PushParamOutput(const Processor::ParameterPacket& packet, int32_t engine);

    // The thread that sets values on the processor (one at a time): queues a value or a data
    // block for the engine of the parameter. A full ring keeps the latest value aside.
    bool PushParamDataFromProcessorNotify(uint32_t id, const void* data, uint32_t size, const PlugInsManager& engines);

    // A host event as an engine MIDI packet; false for an event type the engine cannot take.
    // Velocities are clamped to 0..1, channels to 0..15, pitches to 0..127.
    static bool SteinbergToTessolyMIDIPacket(const Steinberg::Vst::Event& event, Processor::TessolyMIDIPacket& packet,
                                             bool log = true);

    const AudioThreadIssues& GetAudioThreadIssues() const { return mIssues; }
    uint64_t GetPasses() const { return mPasses.load(); }

private:
    void RunWorkingThread();
    void RunPass();
    bool ResolveOutput(int32_t engine, uint32_t index, uint32_t& id);
    void AddHostChanges(Steinberg::Vst::IParameterChanges* changes, Processor::TessolyProcessData& pd, int32_t engine,
                        EngineExchange& x, const PlugInsManager& engines);
    // The parts of SetUpTessolyProcessData, in the order the block's inputs are gathered.
    void TakeQueuedMessages(Processor::TessolyProcessData& pd, EngineExchange& x);
    void TakeQueuedValues(Processor::TessolyProcessData& pd, EngineExchange& x);
    void AddHostEvents(Steinberg::Vst::IEventList* events, Processor::TessolyProcessData& pd, EngineExchange& x);
    void SetUpOutputs(Steinberg::Vst::ProcessData& host, Processor::TessolyProcessData& pd);
    void AppendPacket(Processor::TessolyProcessData& pd, EngineExchange& x, const Processor::ParameterPacket& p);
    void QueueOutput(EngineExchange& x, const Processor::ParameterPacket& p);
    void DeliverOutput(IExchangeProcessor& processor, int32_t engine, const Processor::ParameterPacket& p);

    std::atomic<bool> mSetUp{false};
    std::atomic<IExchangeProcessor*> mProcessor{nullptr};
    std::unique_ptr<EngineExchange[]> mExchange;
    AudioThreadIssues mIssues;
    std::vector<float> mScratch[2];
    float* mChannels[2] = {nullptr, nullptr};

    std::chrono::milliseconds mPeriod;
    std::atomic<bool> mStop{false};
    std::mutex mPassMutex; // held by a pass; SetUp and stopping wait for it
    std::mutex mWakeMutex;
    std::condition_variable mWake;
    std::atomic<uint64_t> mPasses{0};
    std::set<uint64_t> mReportedOutputs; // working thread only
    std::thread mThread;
};

} // namespace WrapperLib
} // namespace Tessoly
