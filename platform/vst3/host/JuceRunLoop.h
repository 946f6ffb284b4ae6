#pragma once
// Steinberg::Linux::IRunLoop over JUCE's Linux event loop, for hosts that embed a plug-in's
// editor: file descriptors are watched by the loop's own poll, timers are JUCE timers. Use it
// on the JUCE message thread only; whatever stays registered is released on destruction.
#include "pluginterfaces/gui/iplugview.h"

#include <memory>
#include <vector>

namespace Tessoly::Vst3::Host {

class JuceRunLoop : public Steinberg::Linux::IRunLoop {
public:
    JuceRunLoop();
    virtual ~JuceRunLoop();
    JuceRunLoop(const JuceRunLoop&) = delete;
    JuceRunLoop& operator=(const JuceRunLoop&) = delete;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    // Lets go of every handler still registered; call before the code that made them is unloaded.
    void Clear();

    size_t CountEventHandlers() const { return mHandlers.size(); }
    size_t CountTimers() const { return mTimers.size(); }

    // Owned by the host object that offers it; reference counting is a no-op.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct FdEntry {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
        // What the loop's callback calls; emptied when the handler goes. JUCE runs every callback
        // that was ready in one round even when an earlier one of the round unregistered it (an
        // editor closed by a key or a click in the same round), so the callback must look here.
        std::shared_ptr<Steinberg::Linux::IEventHandler*> live;
    };
    void Forget(FdEntry& entry);
    class HandlerTimer;

    std::vector<FdEntry> mHandlers;
    std::vector<std::unique_ptr<HandlerTimer>> mTimers;
    std::vector<std::unique_ptr<HandlerTimer>> mRetired;
};

} // namespace Tessoly::Vst3::Host
