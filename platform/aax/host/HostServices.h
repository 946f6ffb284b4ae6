#pragma once
// The test host's side of what a host offers a running instance: the transport and MIDI nodes the
// algorithm reads, and the controller with its automation delegate. The plug-in only calls these;
// they call nothing of the plug-in (the instance that owns them drives the plug-in).
#include "platform/aax/AAX_IHost.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tessoly::AaxTestHost {

// Transport the host reports; tests change the fields between blocks.
struct Transport : AAX_ITransport {
    double tempo = 120.0;
    int32_t numerator = 4, denominator = 4;
    bool playing = false;
    int64_t ticks = 0, sample = 0;
    AAX_Result GetCurrentTempo(double* bpm) const override;
    AAX_Result GetCurrentMeter(int32_t* num, int32_t* den) const override;
    AAX_Result IsTransportPlaying(bool* isPlaying) const override;
    AAX_Result GetCurrentTickPosition(int64_t* t) const override;
    AAX_Result GetCurrentNativeSampleLocation(int64_t* s) const override;
    // Moves the positions on by a block at the given rate.
    void Advance(int32_t samples, double rate);
};

class MidiNode : public AAX_IMIDINode {
public:
    explicit MidiNode(Transport* transport) : mTransport(transport) {}
    void SetPackets(std::vector<AAX_CMidiPacket> packets);
    AAX_CMidiStream* GetNodeBuffer() override { return &mStream; }
    AAX_ITransport* GetTransport() override { return mTransport; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override;
    const std::vector<AAX_CMidiPacket>& Posted() const { return mPosted; }

private:
    Transport* mTransport;
    std::vector<AAX_CMidiPacket> mPackets, mPosted;
    AAX_CMidiStream mStream;
};

struct AutomationEvent {
    enum class Kind { kTouch, kSet, kRelease } kind;
    std::string id;
    double value = 0;
};

// The controller of one instance: its sample rate and the block length it reports, the data-in
// ports of its algorithm context, and an automation sink that records every request and keeps
// the set requests until the host answers them.
class InstanceController : public AAX_IController, public AAX_IAutomationDelegate {
public:
    // `sampleRate` is the instance's own value (its context slot), read at every call.
    InstanceController(const float& sampleRate, int32_t reportedMaxBlock, Transport* transport)
        : mSampleRate(sampleRate), mReportedMaxBlock(reportedMaxBlock), mTransport(transport)
    {}

    void SetEffectParameters(AAX_IEffectParameters* parameters) { mParameters = parameters; }
    // A data-in port: a 4-byte packet posted to `field` is written there.
    void AddPort(AAX_CFieldIndex field, int32_t* port) { mPorts[field] = port; }

    const std::vector<AutomationEvent>& Events() const { return mEvents; }
    void ClearEvents() { mEvents.clear(); }
    // The set requests since the last call, in the order they came.
    std::vector<std::pair<std::string, double>> TakePendingSets();

    // AAX_IController
    AAX_Result GetSampleRate(float* rate) const override;
    AAX_Result GetMaxBufferLength(int32_t* samples) const override;
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
    AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
    AAX_IEffectParameters* GetEffectParameters() override { return mParameters; }
    AAX_ITransport* GetTransport() override { return mTransport; }
    // AAX_IAutomationDelegate
    AAX_Result PostTouchRequest(AAX_CParamID id) override;
    AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override;
    AAX_Result PostReleaseRequest(AAX_CParamID id) override;

private:
    const float& mSampleRate;
    int32_t mReportedMaxBlock;
    Transport* mTransport;
    AAX_IEffectParameters* mParameters = nullptr;
    std::map<AAX_CFieldIndex, int32_t*> mPorts;
    std::vector<AutomationEvent> mEvents;
    std::vector<std::pair<std::string, double>> mPendingSets;
};

} // namespace Tessoly::AaxTestHost
