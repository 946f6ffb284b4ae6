#pragma once
// The peer one side of the hosted plug-in talks to: it queues the messages sent to it, from any
// thread, and hands them to its target when the host pumps it on the message thread.
#include "pluginterfaces/vst/ivstmessage.h"

#include <array>
#include <atomic>
#include <mutex>

namespace Tessoly::Standalone {

class Vst3ConnectionPointProxy : public Steinberg::Vst::IConnectionPoint {
public:
    // At most this many messages wait between two pumps.
    static constexpr int kCapacity = 2048;

    // Takes no reference to the target: the plug-in keeps it alive longer than the proxy is pumped.
    explicit Vst3ConnectionPointProxy(Steinberg::Vst::IConnectionPoint* target);
    virtual ~Vst3ConnectionPointProxy();

    // Hands every queued message, in order, to the target; messages queued meanwhile wait for the
    // next call. Returns how many were delivered.
    int DeliverMessages();
    // After this the proxy delivers nothing more (the target is going away).
    void DetachTarget();

    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint*) override
    {
        return Steinberg::kResultOk;
    }
    // kResultFalse when the queue is full; the sender keeps its message.
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    static constexpr int kSlots = kCapacity + 1;

    std::atomic<Steinberg::int32> mRefCount{1};
    std::mutex mMutex;
    Steinberg::Vst::IConnectionPoint* mClient;
    int mWrite = 0;
    int mRead = 0;
    std::array<Steinberg::Vst::IMessage*, kSlots> mRing{};
    // The batch being delivered, outside the lock so a target may send while it receives.
    std::array<Steinberg::Vst::IMessage*, kSlots> mBatch{};
};

} // namespace Tessoly::Standalone
