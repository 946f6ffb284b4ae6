/*
 * Collects parameter edits in one half of a pair while the audio side reads the other. performEdit
 * takes the busy flag and writes into the half that is not current. SwapParameterChanges empties
 * the half of the last block and, if the flag is free, makes the written half current. A restart
 * request for changed values sends them through performEdit again, so they reach the processor by
 * the same path as edits.
 */
#include "standalonevst3/src/Vst3PluginHandler.h"

#include "basictools/CLog.h"

#include <juce_events/juce_events.h>

#include <thread>

using namespace Steinberg;

namespace Tessoly::Standalone {

// A capacity of 100 gives 164 queues and 100 table entries. An entry of -1 means that the id has
// no queue in this half yet; a negative capacity leaves the table empty.
Vst3ParamEditionStruct::Vst3ParamEditionStruct(int32 capacity)
    : changes(capacity + Vst3PluginHandler::kSpareQueues, Vst3PluginHandler::kPointsPerQueue),
      queueOfId(static_cast<size_t>(capacity > 0 ? capacity : 0), -1)
{}

bool Vst3ParamEditionStruct::AddPoint(Vst::ParamID id, int32 offset, Vst::ParamValue value)
{
    Vst::IParamValueQueue* queue = nullptr;
    // Ids at or above the capacity have no table entry and go through addParameterData each time.
    int32 index = id < queueOfId.size() ? queueOfId[id] : -1;
    if (index >= 0) {
        queue = changes.getParameterData(index);
    } else {
        queue = changes.addParameterData(id, index);
        if (queue != nullptr && id < queueOfId.size())
            queueOfId[id] = index;
    }
    if (queue == nullptr)
        return false;
    int32 point = 0;
    if (queue->addPoint(offset, value, point) == kResultOk)
        return true;
    // With the last stored point at offset 90, a value refused at offset 120 is tried again at 90.
    int32 lastOffset = 0;
    Vst::ParamValue lastValue = 0;
    return queue->getPoint(queue->getPointCount() - 1, lastOffset, lastValue) == kResultOk &&
           queue->addPoint(lastOffset, value, point) == kResultOk;
}

void Vst3ParamEditionStruct::Clear()
{
    // The ids are read from the queues, so this has to run before changes.Clear(). An index left
    // behind would send a later edit into another parameter's queue.
    for (int32 i = 0; i < changes.getParameterCount(); ++i) {
        const Vst::ParamID id = changes.getParameterData(i)->getParameterId();
        if (id < queueOfId.size())
            queueOfId[id] = -1;
    }
    changes.Clear();
}

Vst3PluginHandler::Vst3PluginHandler(int32 parameterCount)
{
    mHalves[0] = std::make_unique<Vst3ParamEditionStruct>(parameterCount);
    mHalves[1] = std::make_unique<Vst3ParamEditionStruct>(parameterCount);
}

Vst3PluginHandler::~Vst3PluginHandler() = default;

void Vst3PluginHandler::SetController(Vst::IEditController* controller) { mController = controller; }

Vst3ParamEditionStruct& Vst3PluginHandler::SwapParameterChanges()
{
    // The half read by the last block is done with either way.
    mHalves[mCurrent]->Clear();
    // With mCurrent at 0, half 0 has just been emptied. If the flag is free, the block gets half 1
    // and new edits go to half 0. If it is held, the block gets the empty half 0 and half 1 keeps
    // its edits.
    if (!mBusy.test_and_set(std::memory_order_acquire)) {
        mCurrent = 1 - mCurrent;
        mBusy.clear(std::memory_order_release);
    }
    return *mHalves[mCurrent];
}

tresult PLUGIN_API Vst3PluginHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    // The flag also keeps two threads that report edits at the same time out of the same half.
    while (mBusy.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
    // The swap only changes mCurrent while it holds the flag.
    const bool added = mHalves[1 - mCurrent]->AddPoint(id, 0, value);
    mBusy.clear(std::memory_order_release);
    // Counts edits that found no room too, since the controller's value has changed either way.
    mEdits.fetch_add(1, std::memory_order_relaxed);
    // Logged after the flag is cleared, so that writing the log cannot cost the audio side a swap.
    if (!added)
        CLog::GetInstance()->Error("parameters", "HOST no room for the change of parameter ", id);
    return added ? kResultOk : kResultFalse;
}

void Vst3PluginHandler::ResendAllValues()
{
    const int32 count = mController->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) != kResultOk) {
            ZEM_ASSERT_LOG_ONLY(false, "parameters", "getParameterInfo failed for index ", i);
            continue;
        }
        // Goes through performEdit, so each value sent again also raises EditCount.
        performEdit(info.id, mController->getParamNormalized(info.id));
    }
}

tresult Vst3PluginHandler::RestartOnMessageThread(int32 flags)
{
    constexpr int32 kServed = Vst::kParamValuesChanged | Vst::kMidiCCAssignmentChanged;
    if (mController == nullptr)
        return kResultFalse;
    if ((flags & Vst::kParamValuesChanged) != 0)
        ResendAllValues();
    if ((flags & Vst::kMidiCCAssignmentChanged) != 0 && mOnMidiMappingChanged)
        mOnMidiMappingChanged();
    // A request that mixes served and other flags still has its served part carried out, but the
    // result is kResultFalse.
    return (flags & ~kServed) == 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API Vst3PluginHandler::restartComponent(int32 flags)
{
    try {
        auto* mm = juce::MessageManager::getInstanceWithoutCreating();
        if (mm == nullptr || mm->isThisTheMessageThread())
            return RestartOnMessageThread(flags);
        // The controller is used on the message thread only.
        addRef();
        // The extra reference keeps the handler alive until the posted call has run. The kResultOk
        // below therefore means queued, not served.
        juce::MessageManager::callAsync([this, flags] {
            RestartOnMessageThread(flags);
            release();
        });
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("parameters", "HOST restartComponent failed: ", e.what());
        return kResultFalse;
    }
}

tresult PLUGIN_API Vst3PluginHandler::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, Vst::IComponentHandler)
    QUERY_INTERFACE(iid, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3PluginHandler::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API Vst3PluginHandler::release()
{
    // The count is kept in a local because no member may be read after the delete.
    const int32 left = --mRefCount;
    if (left == 0)
        delete this;
    return static_cast<uint32>(left);
}

} // namespace Tessoly::Standalone
