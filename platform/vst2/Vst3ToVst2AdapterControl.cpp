// The adapter's parameter, program and chunk opcodes and everything that reaches the controller.
#include "platform/vst2/Vst3ToVst2Adapter.h"

#include "platform/vst2/Vst2QueuedConnection.h"
#include "platform/vst2/Vst2StateContainer.h"
#include "platform/vst2/Vst2Text.h"

#include "basictools/CLog.h"

#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
// A stream over a copy of `size` bytes, at position 0.
void FillStream(MemoryStream& stream, const std::uint8_t* data, std::size_t size)
{
    // An empty state writes nothing, so the stream keeps no bytes and a null `data` is never
    // handed to it.
    if (size > 0) {
        int32 written = 0;
        stream.write(const_cast<std::uint8_t*>(data), static_cast<int32>(size), &written);
    }
    // The write leaves the position behind the last byte. Without the rewind, a reader would start
    // at the end and find nothing.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
}

// Holds a flag up for one scope and lowers it on every way out, early returns and exceptions
// included. It lowers to false and not to the earlier value, so two of them on one flag must not
// be nested: the inner one would end the outer one's effect.
class RestoringFlag {
public:
    explicit RestoringFlag(std::atomic<bool>& flag) : mFlag(flag) { mFlag = true; }
    ~RestoringFlag() { mFlag = false; }

private:
    std::atomic<bool>& mFlag;
};
} // namespace

// ---- the controller lock ----------------------------------------------------------------------

Vst3ToVst2Adapter::ControllerScope::ControllerScope(Vst3ToVst2Adapter& adapter) : mAdapter(adapter)
{
    // The depth is touched only while the mutex is held. A nested scope on the same thread raises
    // it from 1 to 2 and leaves the owner alone, so the owner is written once per outermost scope.
    // SendToHost compares that owner with its own thread.
    mAdapter.mControllerMutex.lock();
    if (mAdapter.mControllerDepth++ == 0)
        mAdapter.mControllerOwner = std::this_thread::get_id();
}

Vst3ToVst2Adapter::ControllerScope::~ControllerScope()
{
    // Kept in a local because the depth may belong to another thread as soon as the mutex is given
    // up.
    const bool outermost = --mAdapter.mControllerDepth == 0;
    // The owner is cleared before the unlock. Done afterwards, it could wipe out the id that the
    // next thread to get the lock has just written.
    if (outermost)
        mAdapter.mControllerOwner = std::thread::id();
    mAdapter.mControllerMutex.unlock();
    // The flush comes after the unlock, so the host is called without the controller lock. An
    // inner scope skips it, since its thread still holds the lock then.
    if (outermost)
        mAdapter.FlushHostCalls();
}

// Under the lock: what the component sent, then the values that came from the audio side. A
// controller may keep what reaches it on another thread for its own (the host's UI) thread; a
// read on the host's thread lets it catch up.
void Vst3ToVst2Adapter::PumpControllerLocked(bool hostThread)
{
    // Messages are delivered before the values below, and only while the two sides are connected.
    if (mToController && mConnected)
        mToController->Deliver(mControllerConnection);
    // Each changed slot comes with its newest value, and mSlotIds turns the slot back into a
    // parameter id. Returning true reports the value as taken. DrainProcessorQueue passes on the
    // result of AddChange instead, to keep what did not fit.
    mToControllerValues.TakeChanged([this](std::size_t slot, double value) {
        if (mController)
            mController->setParamNormalized(mSlotIds[slot], value);
        return true;
    });
    // These are the values ForwardOutputChanges stored on the audio thread. Since the lock is held
    // here, SendToHost only queues them, and they reach the host when the outermost scope ends.
    mToHostAutomation.TakeChanged([this](std::size_t slot, double value) {
        const VstInt32 index = IndexOf(mSlotIds[slot]);
        if (index >= 0)
            SendToHost(audioMasterAutomate, index, static_cast<float>(value));
        return true;
    });
    // The result is dropped because the call itself is what counts; the first parameter serves as
    // well as another.
    if (hostThread && mController && !mParameters.empty())
        mController->getParamNormalized(mParameters.front().id);
    // The exchange reads and resets the counter in one step, so events dropped by ProcessEvents
    // meanwhile are counted for the next pump and not lost. Logging here keeps it off the thread
    // that delivers the events.
    if (const int dropped = mDroppedEvents.exchange(0))
        CLog::GetInstance()->Warning("midi", ZEM_LOG_LOCATION, "VST2 effect: ", dropped,
                                     " MIDI events were dropped (lists full)");
}

// ---- parameters -------------------------------------------------------------------------------

VstInt32 Vst3ToVst2Adapter::IndexOf(ParamID id) const
{
    // An id without an entry gives -1, which callers take as "not a parameter of the host" and not
    // as an error.
    const auto it = mIndexOfId.find(id);
    return it == mIndexOfId.end() ? -1 : it->second;
}

void Vst3ToVst2Adapter::QueueForProcessor(ParamID id, double value)
{
    // Slots are numbered apart from the host's indexes, so an id can have a slot without having an
    // index. An id without a slot is ignored.
    const auto it = mSlotOfId.find(id);
    if (it != mSlotOfId.end())
        mToProcessor.Store(it->second, value);
}

void Vst3ToVst2Adapter::QueueForController(ParamID id, double value)
{
    // Without a controller the pump would take these values and have nowhere to put them.
    if (!mController)
        return;
    const auto it = mSlotOfId.find(id);
    if (it != mSlotOfId.end())
        mToControllerValues.Store(it->second, value);
}

void Vst3ToVst2Adapter::MappedChangeToController(void* context, ParamID id, double value)
{
    // ProcessEvents hands this function to the MIDI converter together with `this` as the context,
    // so the cast back must stay in step with that call.
    static_cast<Vst3ToVst2Adapter*>(context)->QueueForController(id, value);
}

// Any thread, the audio thread included: nothing but atomics and the two lock-free slot lists.
void Vst3ToVst2Adapter::SetParameter(VstInt32 index, float value)
{
    // NaN is turned away before the clamp: it compares false with both bounds, so the clamp would
    // let it through to the processor.
    if (index < 0 || index >= mEffect.numParams || std::isnan(value))
        return;
    const Parameter& parameter = mParameters[static_cast<size_t>(index)];
    if (parameter.flags & ParameterInfo::kIsReadOnly)
        return;
    value = std::clamp(value, 0.f, 1.f);
    // GetParameter reads this array, so the host gets its new value back at once, before the
    // processor or the controller has fetched it from its queue.
    mValues[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    QueueForProcessor(parameter.id, value);
    QueueForController(parameter.id, value);
}

float Vst3ToVst2Adapter::GetParameter(VstInt32 index) const
{
    if (index < 0 || index >= mEffect.numParams)
        return 0.f;
    return mValues[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void Vst3ToVst2Adapter::RefreshValues()
{
    // Overwrites each cached value with the controller's, or with 0 when there is no controller. A
    // value that still waits in mToControllerValues is not seen here, which is why the dispatcher
    // pumps first.
    for (size_t i = 0; i < mParameters.size(); ++i)
        mValues[i].store(mController ? static_cast<float>(mController->getParamNormalized(mParameters[i].id)) : 0.f,
                         std::memory_order_relaxed);
}

VstIntPtr Vst3ToVst2Adapter::GetParamText(VstInt32 opcode, VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= mEffect.numParams)
        return 0;
    const Parameter& parameter = mParameters[static_cast<size_t>(index)];
    std::string result;
    // Title and units come from the adapter's own list. Only the display text, which is what any
    // other opcode ends up as, asks the controller.
    if (opcode == effGetParamName) {
        result = parameter.title;
    } else if (opcode == effGetParamLabel) {
        result = parameter.units;
    } else {
        // The value the host set last, even if the controller has not been told yet.
        String128 display{};
        // When the controller is absent or refuses, the result stays empty and the host still gets
        // a terminated empty text with a return of 1.
        if (mController && mController->getParamStringByValue(parameter.id, mValues[static_cast<size_t>(index)].load(),
                                                              display) == kResultOk)
            result = Utf16ToUtf8(display, 128);
    }
    CopyToHostBuffer(text, kVstExtMaxParamStrLen, result);
    return 1;
}

VstIntPtr Vst3ToVst2Adapter::StringToParameter(VstInt32 index, const char* text)
{
    if (!text || !mController || index < 0 || index >= mEffect.numParams)
        return 0;
    String128 wide{};
    // At most 256 bytes are read, so a text without a terminator cannot lead the read on without
    // end.
    Utf8ToUtf16(std::string(text, strnlen(text, 256)), wide, 128);
    ParamValue value = 0;
    if (mController->getParamValueByString(mParameters[static_cast<size_t>(index)].id, wide, value) != kResultOk)
        return 0;
    // The parsed value takes the same way as one the host sets: clamped, cached and queued for
    // both sides.
    SetParameter(index, static_cast<float>(value));
    return 1;
}

// ---- programs ---------------------------------------------------------------------------------

void Vst3ToVst2Adapter::SetProgram(VstInt32 program)
{
    if (program < 0 || program >= mEffect.numPrograms)
        return;
    // Stored before the checks below, so effGetProgram reports the choice even when no parameter
    // carries program changes.
    mCurrentProgram = program;
    if (mProgramChangeId == kNoParamId || mProgramCount < 2 || !mController)
        return;
    // Spreads the programs evenly over 0 to 1: with 5 programs, number 2 gives 2 / 4 = 0.5 and
    // number 4 gives 1. The test for fewer than 2 above keeps the divisor from being 0.
    const double value = static_cast<double>(program) / (mProgramCount - 1);
    // The controller is told directly because the dispatcher holds its lock here. The processor
    // gets the value through the queue, at the start of the next block.
    mController->setParamNormalized(mProgramChangeId, value);
    QueueForProcessor(mProgramChangeId, value);
    const VstInt32 index = IndexOf(mProgramChangeId);
    if (index >= 0)
        mValues[static_cast<size_t>(index)].store(static_cast<float>(value));
}

std::string Vst3ToVst2Adapter::GetProgramName(VstInt32 program)
{
    // Without a program list there is just the adapter's own name, which effSetProgramName can
    // change.
    if (mProgramCount == 0)
        return mOwnProgramName;
    String128 name{};
    if (mUnitInfo && mUnitInfo->getProgramName(mProgramListId, program, name) == kResultOk)
        return Utf16ToUtf8(name, 128);
    return {};
}

// ---- chunks -----------------------------------------------------------------------------------

VstIntPtr Vst3ToVst2Adapter::GetChunk(void** data)
{
    if (!data)
        return 0;
    *data = nullptr;
    // Both states are collected in temporary streams first, so mChunk is not touched until the
    // component has delivered.
    MemoryStream componentState;
    MemoryStream controllerState;
    if (mComponent->getState(&componentState) != kResultOk) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk: the component gave no state");
        return 0;
    }
    // A controller that is the component itself has its data in the component state already. A
    // failure of a separate one is not fatal: the size is set to 0 to discard what it may have
    // written before failing.
    if (mController && !mControllerIsComponent && mController->getState(&controllerState) != kResultOk) {
        CLog::GetInstance()->Warning("state", ZEM_LOG_LOCATION, "VST2 chunk: the controller gave no state");
        controllerState.setSize(0);
    }
    // The packed bytes stay in the member mChunk because the host reads them after this call has
    // returned. The pointer holds until the next GetChunk changes the buffer.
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
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one. Parsing comes before any setState, so a malformed chunk leaves the effect as it was.
    if (size < 0 || !Vst2StateContainer::Parse(data, static_cast<size_t>(std::max<VstIntPtr>(size, 0)), parts, error)) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk refused, nothing changed: ",
                                   size < 0 ? std::string("negative size") : error);
        return 0;
    }
    // 0x7FFFFFFF is the largest int32, the type FillStream casts the sizes to for the stream.
    if (parts.componentSize > 0x7FFFFFFF || parts.controllerSize > 0x7FFFFFFF) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk refused, nothing changed: too large");
        return 0;
    }

    // Restored values are no automation: the host hears of them only through getParameter.
    RestoringFlag restoring(mRestoring);
    MemoryStream componentState;
    FillStream(componentState, parts.component, parts.componentSize);
    // A refusal ends the restore before the controller is touched, so the controller and the
    // cached values keep what they had.
    if (mComponent->setState(&componentState) != kResultOk) {
        CLog::GetInstance()->Error("state", ZEM_LOG_LOCATION, "VST2 chunk: the component refused its state");
        return 0;
    }
    if (mController && !mControllerIsComponent) {
        // The component has read the stream, so it is rewound for the controller to read the same
        // bytes from the start. The controller gets the component's state first and its own state
        // second, as VST3 expects.
        componentState.seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(&componentState);
        if (parts.controllerSize > 0) {
            MemoryStream controllerState;
            FillStream(controllerState, parts.controller, parts.controllerSize);
            if (mController->setState(&controllerState) != kResultOk)
                CLog::GetInstance()->Warning("state", ZEM_LOG_LOCATION, "VST2 chunk: the controller refused its state");
        }
    }
    // Reads the restored values back into the cache while mRestoring is still up, so that
    // getParameter answers with them.
    RefreshValues();
    return 1;
}

// ---- host notifications -----------------------------------------------------------------------

// Called with the controller lock held, the call waits until the lock is given up: the host may
// take its own locks or call the dispatcher back from inside.
void Vst3ToVst2Adapter::SendToHost(VstInt32 opcode, VstInt32 index, float value)
{
    // Calls made before Open, or during a restore, are dropped and not kept for later.
    if (!mHost || !mHostNotifications || mRestoring)
        return;
    // The ids match only when this very thread is inside a ControllerScope. If another thread
    // holds the lock, the call goes straight to the host.
    if (mControllerOwner.load() == std::this_thread::get_id()) {
        std::lock_guard<std::mutex> lock(mHostCallMutex);
        mHostCalls.push_back({opcode, index, value});
        return;
    }
    mHost(&mEffect, opcode, index, 0, nullptr, value);
}

void Vst3ToVst2Adapter::FlushHostCalls()
{
    // The list is swapped out under the mutex and worked off without it, so a host that causes
    // further SendToHost calls from inside the callback does not meet a locked mutex. The order of
    // the calls is kept.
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

void Vst3ToVst2Adapter::OnBeginEdit(ParamID id)
{
    const VstInt32 index = IndexOf(id);
    if (index >= 0)
        SendToHost(audioMasterBeginEdit, index, 0.f);
}

void Vst3ToVst2Adapter::OnPerformEdit(ParamID id, ParamValue value)
{
    if (std::isnan(value))
        return;
    value = std::clamp(value, 0.0, 1.0);
    // Queued before the index is looked up, so edits of parameters the host does not list still
    // reach the processor. The controller is not queued for, since the edit comes from it.
    QueueForProcessor(id, value);
    const VstInt32 index = IndexOf(id);
    if (index < 0)
        return;
    // Cached before the host is told, so a host that calls getParameter from inside the callback
    // reads the new value.
    mValues[static_cast<size_t>(index)].store(static_cast<float>(value), std::memory_order_relaxed);
    SendToHost(audioMasterAutomate, index, static_cast<float>(value));
}

void Vst3ToVst2Adapter::OnEndEdit(ParamID id)
{
    const VstInt32 index = IndexOf(id);
    if (index >= 0)
        SendToHost(audioMasterEndEdit, index, 0.f);
}

void Vst3ToVst2Adapter::OnRestart(int32 flags)
{
    // The adapter's own data is brought up to date first and the host is told last, so whatever
    // the host reads in response is already new.
    if (flags & kMidiCCAssignmentChanged)
        RebuildMidiTable();
    if (flags & kParamValuesChanged)
        RefreshValues();
    if (flags & kLatencyChanged)
        mEffect.initialDelay = static_cast<VstInt32>(mProcessor->getLatencySamples());
    if (flags & (kParamValuesChanged | kParamTitlesChanged))
        SendToHost(audioMasterUpdateDisplay, 0, 0.f);
    if (flags & kLatencyChanged)
        SendToHost(audioMasterIOChanged, 0, 0.f);
}

} // namespace Tessoly::Vst2
