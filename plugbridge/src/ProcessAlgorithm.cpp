/*
 * Plays one audio block for a list of instances, each handled on its own so that a missing or
 * failing one does not stop the others. Bypass is looked at first, then the object behind
 * mPrivate, its hosted plug-in and its gate; if one of these three is not available, the block is
 * silent. Otherwise the plug-in processes between TryEnter and Leave, which keeps it apart from
 * state changes on other threads.
 */
#include "plugbridge/src/ProcessAlgorithm.h"

#include "plugbridge/src/IFakeHost.h"
#include "plugbridge/src/Plugbridge_Parameters.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace Tessoly::Plugbridge {

namespace {

int32_t BlockLength(const AlgorithmContext& context)
{
    // Never negative, because the result ends up in size_t byte counts for memset and memmove.
    return context.mBufferLength != nullptr ? std::max(*context.mBufferLength, 0) : 0;
}

void ZeroChannel(float* channel, int32_t samples)
{
    if (channel != nullptr)
        std::memset(channel, 0, sizeof(float) * static_cast<size_t>(samples));
}

// The hosted plug-in's block. An exception of any kind ends only this instance's block, which
// is then silent; the instances after it still play.
void ProcessHosted(IFakeHost& host, AlgorithmContext& context, int32_t samples)
{
    try {
        host.Process(context);
        return;
    } catch (const CException& e) {
        CLog::GetInstance()->Error("process", "Exception in Process - ", e.what());
        SilenceBlock(context, samples);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("process", "Exception in Process - ", e.what());
        SilenceBlock(context, samples);
    } catch (...) {
        CLog::GetInstance()->Error("process", "Exception in Process - unknown");
        SilenceBlock(context, samples);
    }
}

void ProcessInstance(AlgorithmContext& context)
{
    const int32_t samples = BlockLength(context);
    // Tested before mPrivate, so bypass passes audio even without a hosted plug-in.
    if (context.mBypass != nullptr && *context.mBypass != 0) {
        BypassBlock(context, samples);
        return;
    }
    Plugbridge_Parameters* parameters = context.mPrivate != nullptr ? *context.mPrivate : nullptr;
    if (parameters == nullptr) {
        SilenceBlock(context, samples);
        return;
    }
    AudioGate& gate = parameters->Gate();
    IFakeHost* host = parameters->GetFakeHost();
    // With no plug-in the gate is not entered, so this early return owes no Leave.
    if (host == nullptr || !gate.TryEnter()) {
        SilenceBlock(context, samples);
        return;
    }
    // Outputs the plug-in does not reach stay silent.
    SilenceBlock(context, samples);
    ProcessHosted(*host, context, samples);
    // Reached after a failed block too, as ProcessHosted catches what host.Process throws.
    gate.Leave();
}

} // namespace

void BypassBlock(const AlgorithmContext& context, int32_t samples)
{
    if (context.mOutputs == nullptr)
        return;
    // With one input and two outputs, output 0 would get input 0 and output 1 would be zeroed.
    const int copied = context.mInputs != nullptr ? std::min(kInputChannels, kOutputChannels) : 0;
    for (int c = 0; c < kOutputChannels; ++c) {
        float* out = context.mOutputs[c];
        const float* in = c < copied ? context.mInputs[c] : nullptr;
        if (out == nullptr)
            continue;
        // Input and output may be the same buffer, which memmove allows and memcpy does not.
        if (in != nullptr)
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(samples));
        else
            ZeroChannel(out, samples);
    }
}

void SilenceBlock(const AlgorithmContext& context, int32_t samples)
{
    if (context.mOutputs == nullptr)
        return;
    for (int c = 0; c < kOutputChannels; ++c)
        ZeroChannel(context.mOutputs[c], samples);
}

void Plugbridge_ProcessAlgorithm(void* const inInstancesBegin[], const void* inInstancesEnd)
{
    if (inInstancesBegin == nullptr)
        return;
    for (void* const* it = inInstancesBegin; static_cast<const void*>(it) < inInstancesEnd; ++it)
        if (*it != nullptr)
            ProcessInstance(*static_cast<AlgorithmContext*>(*it));
}

} // namespace Tessoly::Plugbridge
