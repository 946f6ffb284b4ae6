#include "jucedwrapperlib/src/HostRunLoop.h"

#include "basictools/CLog.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <exception>
#include <vector>

using namespace Steinberg;

namespace juce {
// JUCE's own loop step: polls its descriptors without waiting and serves those that are ready.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Tessoly {
namespace JucedWrapperLib {

namespace {

// Most ready descriptors served per timer tick, so a flood cannot hold the host's loop.
constexpr int kMaxDispatchesPerTick = 32;

// JUCE's callback for one descriptor; nothing it throws reaches the host.
void Dispatch(int fd)
{
    try {
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error in the message loop ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " unknown error in the message loop");
    }
}

} // namespace

// Told by JUCE whenever it starts or stops watching a descriptor.
class HostRunLoop::FdListener final : public juce::LinuxEventLoopInternal::Listener {
public:
    explicit FdListener(HostRunLoop& owner) : mOwner(owner)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    }
    ~FdListener() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this); }
    void fdCallbacksChanged() override { mOwner.FollowDescriptors(); }

private:
    HostRunLoop& mOwner;
};

HostRunLoop* HostRunLoop::AttachTo(IPlugFrame* frame)
{
    Linux::IRunLoop* runLoop = nullptr;
    if (frame == nullptr ||
        frame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) != kResultOk ||
        runLoop == nullptr) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION,
                                   " the host offers no run loop on its plug frame: the editor cannot run");
        return nullptr;
    }
    auto* loop = new HostRunLoop(runLoop);
    runLoop->release(); // the frame outlives the attachment; no reference of our own is needed
    return loop;
}

HostRunLoop::HostRunLoop(Linux::IRunLoop* runLoop) : mRunLoop(runLoop)
{
    mListener = new FdListener(*this);
    RegisterAll();
    UpdateFallbackTimer();
}

HostRunLoop::~HostRunLoop() = default;

void HostRunLoop::RegisterAll()
{
    if (mRunLoop == nullptr)
        return;
    mRefreshPending = false;
    mRunLoop->unregisterEventHandler(this);
    mRegistered.clear();
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (mRunLoop->registerEventHandler(this, fd) == kResultOk)
            mRegistered.insert(fd);
}

void HostRunLoop::FollowDescriptors()
{
    if (mRunLoop == nullptr)
        return;
    const std::vector<int> wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    const std::set<int> wantedSet(wanted.begin(), wanted.end());
    const bool dropped =
        std::any_of(mRegistered.begin(), mRegistered.end(), [&](int fd) { return wantedSet.count(fd) == 0; });
    if (dropped && mInDispatch)
        mRefreshPending = true;
    else if (dropped)
        RegisterAll();
    else
        for (int fd : wanted)
            if (mRegistered.count(fd) == 0 && mRunLoop->registerEventHandler(this, fd) == kResultOk)
                mRegistered.insert(fd);
    UpdateFallbackTimer();
}

bool HostRunLoop::NeedsFallbackTimer() const
{
    if (mRefreshPending)
        return true;
    for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (mRegistered.count(fd) == 0)
            return true;
    return false;
}

void HostRunLoop::UpdateFallbackTimer()
{
    if (mRunLoop == nullptr)
        return;
    const bool needed = NeedsFallbackTimer();
    if (needed && !mTimerRegistered)
        mTimerRegistered = mRunLoop->registerTimer(this, kTimerIntervalMs) == kResultOk;
    else if (!needed && mTimerRegistered) {
        mRunLoop->unregisterTimer(this);
        mTimerRegistered = false;
    }
}

void HostRunLoop::Detach()
{
    delete mListener;
    mListener = nullptr;
    if (mRunLoop != nullptr) {
        if (mTimerRegistered)
            mRunLoop->unregisterTimer(this);
        mTimerRegistered = false;
        mRunLoop->unregisterEventHandler(this);
        mRunLoop = nullptr;
    }
    release();
}

void PLUGIN_API HostRunLoop::onFDIsSet(Linux::FileDescriptor fd)
{
    // The host may detach the view from inside the editor's own callback.
    addRef();
    mInDispatch = true;
    Dispatch(fd);
    mInDispatch = false;
    release();
}

void PLUGIN_API HostRunLoop::onTimer()
{
    if (mRunLoop == nullptr)
        return;
    if (mRefreshPending)
        RegisterAll();
    // What the host's loop does not deliver (a descriptor it refused), served as JUCE's own
    // loop would.
    addRef();
    mInDispatch = true;
    try {
        for (int i = 0; i < kMaxDispatchesPerTick && juce::dispatchNextMessageOnSystemQueue(true); ++i) {}
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error in the message loop");
    }
    mInDispatch = false;
    // Unregistered from inside its own callback once every descriptor is served again.
    UpdateFallbackTimer();
    release();
}

tresult PLUGIN_API HostRunLoop::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<Linux::IEventHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)) {
        addRef();
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API HostRunLoop::addRef() { return ++mRefCount; }

uint32 PLUGIN_API HostRunLoop::release()
{
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace JucedWrapperLib
} // namespace Tessoly
