/*
 * Renders engine 0 for one host block and keeps a running measure of its load. Process has the
 * exchange fill a record from the host data, times the engine call on that record, queues the load
 * when it is due, and lets the exchange collect the outputs. Both the exchange and the engine
 * manager must be set beforehand. The sample rate kept here feeds the engines as well as the load
 * and report arithmetic.
 */
#include "wrapperlib/src/TessolyProcessor/PlugInsRunner.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"

#include <cmath>
#include <string>
#include <xmmintrin.h>

namespace Tessoly {
namespace WrapperLib {

namespace {
// Denormals flushed while the engine renders; the host's own mode is restored afterwards.
class FlushDenormals {
public:
    // 0x8040 sets two MXCSR bits, flush-to-zero (0x8000) and denormals-are-zero (0x0040); the OR
    // leaves the host's rounding and exception bits as they were.
    FlushDenormals() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(mSaved); }

private:
    unsigned int mSaved;
};
} // namespace

PlugInsRunner::PlugInsRunner() : mLoadPacket{InternalParamIds::kParamIdCPU, 0, 0.f}
{
    mTicksPerMicrosecond = MeasureTicksPerMicrosecond(10);
}

bool PlugInsRunner::SetProcessDataManager(ProcessDataManager* exchange)
{
    if (mExchange != nullptr)
        return false;
    mExchange = exchange;
    return true;
}

bool PlugInsRunner::SetPlugInsManager(PlugInsManager* engines)
{
    if (mEngines != nullptr)
        return false;
    mEngines = engines;
    return true;
}

bool PlugInsRunner::Process(Steinberg::Vst::ProcessData& data)
{
    if (mExchange == nullptr || mEngines == nullptr)
        return false;
    PlugInHandler* handler = mEngines->GetHandler(0);
    // The load formula below divides by the sample count, so it relies on this check for a
    // positive one.
    if (handler == nullptr || data.numSamples <= 0)
        return false;

    Processor::TessolyProcessData record{};
    // The pointers of the previous block belong to host buffers that may be gone by now.
    mChannels[0] = nullptr;
    mChannels[1] = nullptr;
    record.mOutputs = mChannels;
    record.mOutputBusCount = 2;
    record.mNumSamples = static_cast<uint32_t>(data.numSamples);

    const bool ready = mExchange->SetUpTessolyProcessData(data, record, 0, *mEngines);
    uint64_t ticks = 0;
    if (ready) {
        // Lives just for this scope, so the host's floating point mode is back before the load is
        // computed and the outputs are collected.
        FlushDenormals flush;
        const uint64_t start = ReadTimeStampCounter();
        handler->Process(&record);
        ticks = ReadTimeStampCounter() - start;
    }

    // Engine time over block duration, smoothed.
    double x = 0.0;
    // With 3000 ticks per microsecond, 512 samples at 48000 Hz and 3,200,000 ticks, this gives
    // 153,600 / 1,536,000 = 0.1, a tenth of the block's duration. A failed calibration leaves x at
    // 0.
    if (mTicksPerMicrosecond > 0.0 && std::isfinite(mTicksPerMicrosecond))
        x = static_cast<double>(ticks) * static_cast<double>(1e-6f) * mSampleRate /
            (static_cast<double>(record.mNumSamples) * mTicksPerMicrosecond);
    // A new block weighs one tenth: from a load of 0, a block at 0.1 moves it to 0.01.
    mLoad = 0.1f * static_cast<float>(x) + 0.9f * mLoad;

    mSamplesSinceReport += record.mNumSamples;
    // At 44100 Hz the limit is 22050 samples, so blocks of 512 report on the 44th, at 22528.
    if (mSamplesSinceReport >= static_cast<uint32_t>(mSampleRate * 0.5f)) {
        mLoadPacket.mValue = mLoad;
        mSamplesSinceReport = 0;
        mExchange->PushParamOutput(mLoadPacket, 0);
    }
    mExchange->TearDownTessolyProcessData(record, 0);
    return true;
}

void PlugInsRunner::SetSampleRate(float rate)
{
    CLog::GetInstance()->Info("process", ZEM_LOG_LOCATION, "set sample rate to ", rate);
    // The negated comparison also catches NaN, and isfinite catches infinity; either would spoil
    // the load and the report interval.
    if (!(rate > 0.f) || !std::isfinite(rate)) {
        CLog::GetInstance()->Error("process", ZEM_LOG_LOCATION,
                                   "sample rate refused, the previous one is kept: ", rate);
        return;
    }
    mSampleRate = rate;
    if (mEngines != nullptr)
        mEngines->SetUpProcessing(&mSampleRate);
}

void PlugInsRunner::DumpProcessData(const Processor::TessolyProcessData& d) const
{
    CLog* log = CLog::GetInstance();
    log->Info("process", "msg inputs nb :", d.mMessageInCount);
    log->Info("process", "msg outputs nb :", d.mMessageOutCount);
    log->Info("process", "midi msg input nb :", d.mMidiInCount);
    log->Info("process", "midi msg output nb :", d.mMidiOutCount);
    log->Info("process", "param changes input nb :", d.mParamInCount);
    log->Info("process", "param changes nb :", d.mParamOutCount);
    log->Info("process", "inputs nb :", d.mInputBusCount);
    const uint32_t inputs = d.mInputs != nullptr ? d.mInputBusCount : 0;
    for (uint32_t i = 0; i < inputs; ++i)
        log->Info("process", "inputs [", i, "]:", static_cast<const void*>(d.mInputs[i]));
    // Capped at two because the channel array that Process hands over has two entries, whatever
    // the bus count says.
    const uint32_t outputs = d.mOutputs != nullptr ? (d.mOutputBusCount < 2 ? d.mOutputBusCount : 2) : 0;
    log->Info("process", "outputs nb :", d.mOutputBusCount);
    for (uint32_t j = 0; j < outputs; ++j)
        log->Info("process", "outputs [", j, "]:", static_cast<const void*>(d.mOutputs[j]));
    auto dump = [&](const char* label, uint32_t index, const float* samples) {
        log->Info("process", "-------------------\n                          ", label, " [", index, "]");
        if (samples == nullptr || d.mNumSamples <= 4)
            return;
        // Prints four samples per line around k. With 10 samples, k takes 2 and 6 and samples 0 to
        // 7 are shown; the condition keeps k + 1 inside the buffer.
        for (uint32_t k = 2; k + 2 < d.mNumSamples; k += 4)
            log->Info("process", " | ", samples[k - 2], " | ", samples[k - 1], " | ", samples[k], " | ",
                      samples[k + 1]);
    };
    for (uint32_t i = 0; i < inputs; ++i)
        dump("Data input", i, d.mInputs[i]);
    for (uint32_t j = 0; j < outputs; ++j)
        dump("Data output", j, d.mOutputs[j]);
}

} // namespace WrapperLib
} // namespace Tessoly
