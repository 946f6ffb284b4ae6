#pragma once
// Drives the module's JUCE message loop from the host's Linux run loop: every file descriptor
// JUCE watches gets an event handler (the set is followed as JUCE changes it). One per attached
// view. JUCE's own loop on Linux only waits on these descriptors, so no timer runs while they
// are all registered: an idle editor wakes only when JUCE has something to do.
#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <set>

namespace Tessoly {
namespace JucedWrapperLib {

class HostRunLoop final : public Steinberg::Linux::IEventHandler, public Steinberg::Linux::ITimerHandler {
public:
    // The fallback timer, registered only while a descriptor is not served by the host's loop:
    // one the host refused, or one JUCE dropped while the host was dispatching.
    static constexpr Steinberg::Linux::TimerInterval kTimerIntervalMs = 100;

    // Registers with the frame's run loop; null when the frame offers none (logged).
    static HostRunLoop* AttachTo(Steinberg::IPlugFrame* frame);
    // Unregisters everything and drops the caller's reference.
    void Detach();

    // IEventHandler / ITimerHandler
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    class FdListener;

    explicit HostRunLoop(Steinberg::Linux::IRunLoop* runLoop);
    ~HostRunLoop();
    // Follows JUCE's set of descriptors. New ones are added at once; one that went away needs
    // a fresh registration, which waits for the next timer when it happens inside the host's
    // dispatch (a host may be iterating its handlers right then).
    void FollowDescriptors();
    void RegisterAll();
    // Registers the fallback timer while it is needed and unregisters it once it is not.
    void UpdateFallbackTimer();
    bool NeedsFallbackTimer() const;

    Steinberg::Linux::IRunLoop* mRunLoop;
    FdListener* mListener = nullptr;
    std::set<int> mRegistered;
    bool mInDispatch = false;
    bool mRefreshPending = false;
    bool mTimerRegistered = false;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

} // namespace JucedWrapperLib
} // namespace Tessoly
