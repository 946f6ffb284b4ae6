/*
 * Answers a plug-in's questions to its host from plain fields, and stores what it posts for tests
 * to inspect. Packets for a data-in port are written through at once, while set requests are both
 * logged and queued until TakePendingSets collects them. Nothing here locks, so calls must not
 * overlap across threads.
 */
#include "platform/aax/host/HostServices.h"

#include <cstring>

namespace Tessoly::AaxTestHost {

namespace {
constexpr double kTicksPerQuarter = 960000.0;
} // namespace

// ---- transport and MIDI -------------------------------------------------------------------

AAX_Result Transport::GetCurrentTempo(double* bpm) const { return *bpm = tempo, AAX_SUCCESS; }
AAX_Result Transport::GetCurrentMeter(int32_t* num, int32_t* den) const
{
    *num = numerator;
    *den = denominator;
    return AAX_SUCCESS;
}
AAX_Result Transport::IsTransportPlaying(bool* isPlaying) const { return *isPlaying = playing, AAX_SUCCESS; }
AAX_Result Transport::GetCurrentTickPosition(int64_t* t) const { return *t = ticks, AAX_SUCCESS; }
AAX_Result Transport::GetCurrentNativeSampleLocation(int64_t* s) const { return *s = sample, AAX_SUCCESS; }

void Transport::Advance(int32_t samples, double rate)
{
    if (!playing)
        return;
    sample += samples;
    // Seconds times beats per second times ticks per beat: 24000 samples at 48000 and 120 bpm give
    // 0.5 * 2 * 960000 = 960000. The fraction of a tick is dropped at each call.
    ticks += static_cast<int64_t>(samples / rate * tempo / 60.0 * kTicksPerQuarter);
}

void MidiNode::SetPackets(std::vector<AAX_CMidiPacket> packets)
{
    mPackets = std::move(packets);
    // The stream points into mPackets, so it is refreshed after the move and holds until the next
    // SetPackets.
    mStream.mBufferSize = static_cast<uint32_t>(mPackets.size());
    mStream.mBuffer = mPackets.empty() ? nullptr : mPackets.data();
}

AAX_Result MidiNode::PostMIDIPacket(AAX_CMidiPacket* packet)
{
    if (packet == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mPosted.push_back(*packet);
    return AAX_SUCCESS;
}

// ---- controller ---------------------------------------------------------------------------

AAX_Result InstanceController::GetSampleRate(float* rate) const { return *rate = mSampleRate, AAX_SUCCESS; }
AAX_Result InstanceController::GetMaxBufferLength(int32_t* samples) const
{
    return *samples = mReportedMaxBlock, AAX_SUCCESS;
}

AAX_Result InstanceController::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size)
{
    const auto port = mPorts.find(field);
    // An unknown field, null data and a wrong size all give the same error, and the port keeps its
    // value.
    if (port == mPorts.end() || data == nullptr || size != sizeof(int32_t))
        return AAX_ERROR_INVALID_FIELD_INDEX;
    std::memcpy(port->second, data, sizeof(int32_t));
    return AAX_SUCCESS;
}

AAX_Result InstanceController::PostTouchRequest(AAX_CParamID id)
{
    mEvents.push_back({AutomationEvent::Kind::kTouch, id, 0});
    return AAX_SUCCESS;
}

AAX_Result InstanceController::PostSetValueRequest(AAX_CParamID id, double value)
{
    // The log and the queue are separate, so ClearEvents does not cancel a pending set.
    mEvents.push_back({AutomationEvent::Kind::kSet, id, value});
    mPendingSets.emplace_back(id, value);
    return AAX_SUCCESS;
}

AAX_Result InstanceController::PostReleaseRequest(AAX_CParamID id)
{
    mEvents.push_back({AutomationEvent::Kind::kRelease, id, 0});
    return AAX_SUCCESS;
}

std::vector<std::pair<std::string, double>> InstanceController::TakePendingSets()
{
    auto pending = std::move(mPendingSets);
    // A moved-from vector has unspecified contents; clearing it guarantees an empty queue.
    mPendingSets.clear();
    return pending;
}

} // namespace Tessoly::AaxTestHost
