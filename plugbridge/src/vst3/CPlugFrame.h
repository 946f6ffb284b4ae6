#pragma once
// The frame the bridge gives the hosted plug-in's editor view: it resizes the AAX view
// container when the view asks, and offers the view a Linux run loop (IRunLoop) that the host's
// GUI timer drives: file-descriptor handlers and timers of the view run on the host's main
// thread at each tick. Reference-counted like the SDK's objects (starts at 1).
#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <vector>

class AAX_IViewContainer;

namespace Tessoly::Plugbridge {

class CPlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    explicit CPlugFrame(AAX_IViewContainer* container) : mContainer(container) {}
    virtual ~CPlugFrame();

    // Main thread, at each GUI tick: calls the handlers whose descriptors are readable and the
    // timers that are due.
    void Pump();
    size_t CountHandlers() const { return mHandlers.size(); }
    size_t CountTimers() const { return mTimers.size(); }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    using Clock = std::chrono::steady_clock;
    struct Handler {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    std::atomic<Steinberg::uint32> mRefCount{1};
    AAX_IViewContainer* mContainer;
    std::vector<Handler> mHandlers;
    std::vector<Timer> mTimers;
};

} // namespace Tessoly::Plugbridge
