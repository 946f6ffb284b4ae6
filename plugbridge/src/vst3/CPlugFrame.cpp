/*
 * Lets a hosted editor view resize its AAX container and run its descriptor handlers and timers
 * from the host's GUI tick. The view registers through the run-loop calls, which fill two lists
 * where each entry holds one reference; Pump then calls whatever is ready. The lists carry no
 * lock, so registering, unregistering and pumping belong on one thread.
 */
#include "plugbridge/src/vst3/CPlugFrame.h"

#include "basictools/CLog.h"
#include "platform/aax/AAX_IHost.h"

#include <algorithm>
#include <poll.h>

namespace Tessoly::Plugbridge {

using namespace Steinberg;

namespace {
constexpr Linux::TimerInterval kShortestTimerMs = 1;
}

CPlugFrame::~CPlugFrame()
{
    // A view that forgot to unregister must not be called later; the references go back.
    for (auto& h : mHandlers)
        h.handler->release();
    for (auto& t : mTimers)
        t.handler->release();
}

void CPlugFrame::Pump()
{
    // Copies: a handler may register or unregister while it runs.
    const std::vector<Handler> handlers = mHandlers;
    for (const Handler& h : handlers) {
        // The zero timeout makes poll return at once, so a quiet descriptor does not stall the
        // GUI. A closed descriptor reports only POLLNVAL and is passed over.
        pollfd p{h.fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        // The copies hold no reference of their own, so an entry unregistered by an earlier
        // handler may point to a destroyed object. Only pairs still in the list are called.
        const bool stillRegistered = std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& x) {
            return x.handler == h.handler && x.fd == h.fd;
        });
        if (stillRegistered)
            h.handler->onFDIsSet(h.fd);
    }
    const auto now = Clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers)
        if (now >= t.due) {
            due.push_back(t.handler);
            // Counted from now, so missed ticks are not made up: a 50 ms timer due at 1000 and
            // pumped at 1020 is next due at 1070.
            t.due = now + t.interval;
        }
    for (Linux::ITimerHandler* handler : due) {
        const bool stillRegistered =
            std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& x) { return x.handler == handler; });
        if (stillRegistered)
            handler->onTimer();
    }
}

tresult PLUGIN_API CPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (newSize == nullptr)
        return kInvalidArgument;
    const int32 width = newSize->right - newSize->left;
    const int32 height = newSize->bottom - newSize->top;
    CLog::GetInstance()->Info("gui", "Plugin ask to resize width=", width, " height=", height);
    // The container is resized before the view is told; without a container the view still gets
    // its new size.
    if (mContainer != nullptr) {
        AAX_Point size;
        size.vert = static_cast<float>(height);
        size.horz = static_cast<float>(width);
        mContainer->SetViewSize(size);
    }
    if (view != nullptr)
        view->onSize(newSize);
    return kResultOk;
}

tresult PLUGIN_API CPlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kResultTrue;
}

// One handler may watch several descriptors, so all its entries go, each giving back its own
// reference.
tresult PLUGIN_API CPlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    bool found = false;
    for (auto it = mHandlers.begin(); it != mHandlers.end();) {
        if (it->handler == handler) {
            it->handler->release();
            it = mHandlers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CPlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handler->addRef();
    // An interval of 0 becomes 1 ms.
    const std::chrono::milliseconds interval(std::max(milliseconds, kShortestTimerMs));
    mTimers.push_back({handler, interval, Clock::now() + interval});
    return kResultTrue;
}

tresult PLUGIN_API CPlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    bool found = false;
    for (auto it = mTimers.begin(); it != mTimers.end();) {
        if (it->handler == handler) {
            it->handler->release();
            it = mTimers.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    return found ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API CPlugFrame::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Both bases derive from FUnknown, so the cast names one of them and FUnknown queries get the
    // same pointer each time.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        addRef();
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        addRef();
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API CPlugFrame::addRef() { return ++mRefCount; }

uint32 PLUGIN_API CPlugFrame::release()
{
    // Kept in a local because the member is gone after the delete.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Tessoly::Plugbridge
