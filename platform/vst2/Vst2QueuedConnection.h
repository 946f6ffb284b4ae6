#pragma once
// The connection point a wrapped component talks to: it keeps the messages the component sends
// (from any of its threads) until the adapter hands them to the controller on the controller's
// side, so the controller is never entered from the component's threads.
#include "pluginterfaces/vst/ivstmessage.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Tessoly::Vst2 {

class Vst2QueuedConnection : public Steinberg::Vst::IConnectionPoint {
public:
    Vst2QueuedConnection() = default;
    virtual ~Vst2QueuedConnection();

    // Hands every kept message, in order, to `target`; messages sent meanwhile wait for the next call.
    void Deliver(Steinberg::Vst::IConnectionPoint* target);
    // Drops every kept message.
    void Discard();
    size_t Pending() const;

    // IConnectionPoint: connect and disconnect only accept; notify keeps the message.
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    mutable std::mutex mMutex;
    std::vector<Steinberg::Vst::IMessage*> mMessages; // one reference each
    std::atomic<Steinberg::uint32> mRefCount{1};
};

} // namespace Tessoly::Vst2
