/*
 * Passes descriptor and timer events from JUCE to a plug-in's handlers, holding one reference on a
 * handler for each registration. Descriptor callbacks reach their handler through a shared cell
 * that Forget empties; timers are HandlerTimer objects that Detach empties. A handler can thus be
 * unregistered while a callback runs or is still due. Clear undoes whatever is left, and the
 * destructor relies on it.
 */
#include "platform/vst3/host/JuceRunLoop.h"

#include <juce_events/juce_events.h>

#include <algorithm>

using namespace Steinberg;

namespace Tessoly::Vst3::Host {

class JuceRunLoop::HandlerTimer : public juce::Timer {
public:
    explicit HandlerTimer(Linux::ITimerHandler* handler) : mHandler(handler) { mHandler->addRef(); }
    ~HandlerTimer() override { Detach(); }
    // Stops and lets go of the handler; the timer object itself may still be inside its callback.
    void Detach()
    {
        // Stopping comes first so that no new tick is due for a handler that may be gone after
        // release. A second call finds mHandler null and releases nothing, so the destructor can
        // follow an earlier Detach.
        stopTimer();
        if (mHandler != nullptr)
            mHandler->release();
        mHandler = nullptr;
    }
    void timerCallback() override
    {
        if (mHandler == nullptr)
            return;
        // An exception from the plug-in ends here; it must not unwind into JUCE's message loop.
        try {
            mHandler->onTimer();
        } catch (...) {}
    }
    Linux::ITimerHandler* Handler() const { return mHandler; }

private:
    Linux::ITimerHandler* mHandler;
};

JuceRunLoop::JuceRunLoop() = default;

JuceRunLoop::~JuceRunLoop() { Clear(); }

// The cell is emptied before the release, so a callback that still runs afterwards sees null
// instead of a handler that may be destroyed.
void JuceRunLoop::Forget(FdEntry& entry)
{
    *entry.live = nullptr;
    juce::LinuxEventLoop::unregisterFdCallback(entry.fd);
    entry.handler->release();
}

void JuceRunLoop::Clear()
{
    for (FdEntry& e : mHandlers)
        Forget(e);
    mHandlers.clear();
    mTimers.clear();
    mRetired.clear();
}

tresult PLUGIN_API JuceRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    // One watcher per descriptor: JUCE keeps one callback for each.
    for (const FdEntry& e : mHandlers)
        if (e.fd == fd)
            return kInvalidArgument;
    handler->addRef();
    // The lambda shares ownership of this cell, so it stays readable after the FdEntry is erased.
    auto live = std::make_shared<Linux::IEventHandler*>(handler);
    mHandlers.push_back({handler, fd, live});
    juce::LinuxEventLoop::registerFdCallback(fd, [live](int readyFd) {
        Linux::IEventHandler* current = *live;
        if (current == nullptr)
            return;
        // The handler may unregister itself (and be released) inside its own call.
        current->addRef();
        try {
            current->onFDIsSet(readyFd);
        } catch (...) {}
        current->release();
    });
    return kResultOk;
}

tresult PLUGIN_API JuceRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    if (handler == nullptr)
        return kInvalidArgument;
    bool found = false;
    // One handler may watch several descriptors, so the search goes on after a match and drops
    // them all.
    for (auto it = mHandlers.begin(); it != mHandlers.end();) {
        if (it->handler == handler) {
            Forget(*it);
            it = mHandlers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API JuceRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    mRetired.clear();
    auto timer = std::make_unique<HandlerTimer>(handler);
    // JUCE takes an int, so a longer interval is capped: 3000000000 ms becomes 2147483647 ms.
    timer->startTimer(static_cast<int>(std::min<Linux::TimerInterval>(milliseconds, 0x7fffffff)));
    mTimers.push_back(std::move(timer));
    return kResultOk;
}

tresult PLUGIN_API JuceRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    // A handler may unregister from inside its own onTimer: the timer object is kept until the
    // next registration or the loop's end.
    bool found = false;
    for (auto it = mTimers.begin(); it != mTimers.end();) {
        if ((*it)->Handler() == handler) {
            (*it)->Detach();
            // Detach has already stopped the timer and released the handler; only the empty object
            // waits here.
            mRetired.push_back(std::move(*it));
            it = mTimers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API JuceRunLoop::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, Linux::IRunLoop)
    QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Vst3::Host
