// The effect's state as one VST2 chunk: the component's and the controller's states packed
// together, and restored from it or refused whole.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2StateContainer.h"

#include "basictools/CLog.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
// A stream over a copy of `size` bytes, at position 0.
void FillStream(MemoryStream& stream, const std::uint8_t* data, std::size_t size)
{
    // A size of 0 skips the write, so `data` may be null for an empty state and the stream stays
    // empty.
    if (size > 0) {
        int32 written = 0;
        stream.write(const_cast<std::uint8_t*>(data), static_cast<int32>(size), &written);
    }
    // The write leaves the position behind the last byte; without this rewind the reader would
    // start at the end and find nothing.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
}

// Holds the flag true for one scope, so each early return and any exception clears it too. While
// it is set, SendToHost drops notifications outright instead of queueing them. The destructor
// stores false, not the former value, so two of these on one flag must not nest.
class RestoringFlag {
public:
    explicit RestoringFlag(std::atomic<bool>& flag) : mFlag(flag) { mFlag = true; }
    ~RestoringFlag() { mFlag = false; }

private:
    std::atomic<bool>& mFlag;
};
} // namespace

// ---- chunks -----------------------------------------------------------------------------------

VstIntPtr Vst3ToVst2Adapter::GetChunk(void** data)
{
    if (!data)
        return 0;
    *data = nullptr;
    MemoryStream componentState;
    MemoryStream controllerState;
    if (mComponent->getState(&componentState) != kResultOk) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk: the component gave no state");
        return 0;
    }
    // A controller that is the same object as the component has already written its state above,
    // so it is not asked twice.
    if (mController && !mControllerIsComponent && mController->getState(&controllerState) != kResultOk) {
        CLog::GetInstance()->Warning("state", ZEM_LOG_LOCATION, "VST2 chunk: the controller gave no state");
        // A failed getState may have written some bytes already; size 0 drops them, so the chunk
        // carries the component's state alone.
        controllerState.setSize(0);
    }
    // The bytes are packed into a member because the host gets a bare pointer to them, which must
    // outlive this call. The next GetChunk packs into the same member, so an earlier pointer must
    // not be relied on after that.
    if (!Vst2StateContainer::Pack(componentState.getData(), static_cast<size_t>(componentState.getSize()),
                                  controllerState.getData(), static_cast<size_t>(controllerState.getSize()), mChunk)) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk: the states are too large");
        return 0;
    }
    *data = mChunk.data();
    return static_cast<VstIntPtr>(mChunk.size());
}

VstIntPtr Vst3ToVst2Adapter::SetChunk(const void* data, VstIntPtr size)
{
    Vst2StateContainer::Parts parts;
    std::string error;
    if (size < 0 || !Vst2StateContainer::Parse(data, static_cast<size_t>(std::max<VstIntPtr>(size, 0)), parts, error)) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk refused, nothing changed: ",
                                   size < 0 ? std::string("negative size") : error);
        return 0;
    }
    // FillStream casts sizes to int32, whose maximum is 0x7FFFFFFF; a size of 0x80000000 would
    // turn negative there. Both parts are checked before either is applied.
    if (parts.componentSize > 0x7FFFFFFF || parts.controllerSize > 0x7FFFFFFF) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk refused, nothing changed: too large");
        return 0;
    }

    // Restored values are no automation: the host hears of them only through getParameter.
    RestoringFlag restoring(mRestoring);
    MemoryStream componentState;
    FillStream(componentState, parts.component, parts.componentSize);
    // The component goes first: if it refuses, the controller has not been touched yet.
    if (mComponent->setState(&componentState) != kResultOk) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk: the component refused its state");
        return 0;
    }
    if (mController && !mControllerIsComponent) {
        // The component has read this stream, so it is rewound for the controller to read the same
        // bytes from the start.
        componentState.seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(&componentState);
        if (parts.controllerSize > 0) {
            MemoryStream controllerState;
            FillStream(controllerState, parts.controller, parts.controllerSize);
            // The component's state is in place by now, so a refusal here only warns and the call
            // still returns 1.
            if (mController->setState(&controllerState) != kResultOk)
                CLog::GetInstance()->Warning("state", ZEM_LOG_LOCATION, "VST2 chunk: the controller refused its state");
        }
    }
    // Runs while `restoring` is still alive, so whatever this sends through SendToHost is dropped
    // as well.
    RefreshValues();
    return 1;
}

} // namespace Tessoly::Vst2
