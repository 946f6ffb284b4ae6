#pragma once
// Drives the engine for each host block: assembles its block through the exchange, renders
// engine 0, measures how long that took, and reports the smoothed processor load to internal
// parameter "CPU" about twice a second.
#include "wrapperlib/src/TessolyProcessor/TessolyProcessorInterface.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class PlugInsManager;
class ProcessDataManager;

class PlugInsRunner {
public:
    // Calibrates the time-stamp counter over 10 ms.
    PlugInsRunner();

    // Each pointer is taken once; a second one is refused and the first kept.
    bool SetProcessDataManager(ProcessDataManager* exchange);
    bool SetPlugInsManager(PlugInsManager* engines);

    // One host block, audio thread. False without exchange, engines or engine 0.
    bool Process(Steinberg::Vst::ProcessData& data);
    // The host's sample rate for every engine (host's main thread, never during Process).
    void SetSampleRate(float rate);
    void DumpProcessData(const Processor::TessolyProcessData& data) const;

    float GetLoad() const { return mLoad; }
    float GetSampleRate() const { return mSampleRate; }

private:
    ProcessDataManager* mExchange = nullptr;
    PlugInsManager* mEngines = nullptr;
    float mLoad = 0.f;
    uint32_t mSamplesSinceReport = 0;
    double mTicksPerMicrosecond = 0.0;
    float mSampleRate = 44100.f;
    Processor::ParameterPacket mLoadPacket;
    float* mChannels[2] = {nullptr, nullptr};
};

} // namespace WrapperLib
} // namespace Tessoly
