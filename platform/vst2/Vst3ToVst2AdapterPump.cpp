// How the controller is entered: one lock, a pump thread that serves the controller between the
// host's calls, and host notifications held back until the lock is given up.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2QueuedConnection.h"

#include "basictools/CLog.h"

#include <chrono>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
constexpr auto kPumpInterval = std::chrono::milliseconds(10);
} // namespace

// ---- the controller lock ----------------------------------------------------------------------

Vst3ToVst2Adapter::ControllerScope::ControllerScope(Vst3ToVst2Adapter& adapter) : mAdapter(adapter)
{
    mAdapter.mControllerMutex.lock();
    if (mAdapter.mControllerDepth++ == 0)
        mAdapter.mControllerOwner = std::this_thread::get_id();
}

Vst3ToVst2Adapter::ControllerScope::~ControllerScope()
{
    const bool outermost = --mAdapter.mControllerDepth == 0;
    if (outermost)
        mAdapter.mControllerOwner = std::thread::id();
    mAdapter.mControllerMutex.unlock();
    if (outermost)
        mAdapter.FlushHostCalls();
}

// Under the lock: what the component sent, then the values that came from the audio side. A
// controller may keep what reaches it on another thread for its own (the host's UI) thread; a
// read on the host's thread lets it catch up.
void Vst3ToVst2Adapter::PumpControllerLocked(bool hostThread)
{
    if (mToController && mConnected)
        mToController->Deliver(mControllerConnection);
    mToControllerValues.TakeChanged([this](std::size_t slot, double value) {
        if (mController)
            mController->setParamNormalized(mSlotIds[slot], value);
        return true;
    });
    mToHostAutomation.TakeChanged([this](std::size_t slot, double value) {
        const VstInt32 index = IndexOf(mSlotIds[slot]);
        if (index >= 0)
            SendToHost(audioMasterAutomate, index, static_cast<float>(value));
        return true;
    });
    if (hostThread && mController && !mParameters.empty())
        mController->getParamNormalized(mParameters.front().id);
    if (const int dropped = mDroppedEvents.exchange(0))
        CLog::GetInstance()->Warning("midi", ZEM_LOG_LOCATION, "VST2 effect: ", dropped,
                                     " MIDI events were dropped (lists full)");
}

// ---- pump -------------------------------------------------------------------------------------

void Vst3ToVst2Adapter::StartPump()
{
    mPumpStop = false;
    mPump = std::thread([this] { PumpLoop(); });
}

void Vst3ToVst2Adapter::StopPump()
{
    if (!mPump.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mPumpMutex);
        mPumpStop = true;
    }
    mPumpWake.notify_all();
    mPump.join();
}

void Vst3ToVst2Adapter::PumpLoop()
{
    std::unique_lock<std::mutex> lock(mPumpMutex);
    while (!mPumpStop) {
        mPumpWake.wait_for(lock, kPumpInterval, [this] { return mPumpStop; });
        if (mPumpStop)
            break;
        const bool work = mToControllerValues.HasChanged() || mToHostAutomation.HasChanged() ||
                          (mToController && mToController->Pending() > 0) || mDroppedEvents.load() > 0;
        if (!work)
            continue;
        lock.unlock();
        try {
            ControllerScope scope(*this);
            PumpControllerLocked(false);
        } catch (...) {
            // A failing controller must not end the process; the next pass tries again.
        }
        lock.lock();
    }
}

// ---- host notifications held back -------------------------------------------------------------

// Called with the controller lock held, the call waits until the lock is given up: the host may
// take its own locks or call the dispatcher back from inside.
void Vst3ToVst2Adapter::SendToHost(VstInt32 opcode, VstInt32 index, float value)
{
    if (!mHost || !mHostNotifications || mRestoring)
        return;
    if (mControllerOwner.load() == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.push_back({opcode, index, value});
        return;
    }
    mHost(&mEffect, opcode, index, 0, nullptr, value);
}

void Vst3ToVst2Adapter::FlushHostCalls()
{
    std::vector<HostCall> calls;
    {
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        calls.swap(mHostCalls);
    }
    if (!mHost || !mHostNotifications)
        return;
    for (const HostCall& call : calls)
        mHost(&mEffect, call.opcode, call.index, 0, nullptr, call.value);
}

} // namespace Tessoly::Vst2
