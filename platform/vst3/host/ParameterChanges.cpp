/*
 * Holds parameter points in queues allocated up front, one queue per parameter ID. AddChange finds
 * or claims a queue through addParameterData and then inserts the point with addPoint. In both
 * classes mCount marks how many slots are in use; the slots behind it are spare, so clearing and
 * refilling reuse the same memory.
 */
#include "platform/vst3/host/ParameterChanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst3::Host {

ParameterValueQueue::ParameterValueQueue(int32 maxPoints) : mPoints(static_cast<size_t>(maxPoints > 0 ? maxPoints : 1))
{}

tresult PLUGIN_API ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    sampleOffset = mPoints[static_cast<size_t>(index)].offset;
    value = mPoints[static_cast<size_t>(index)].value;
    return kResultOk;
}

// Points stay sorted by offset; a point at an existing offset replaces it.
tresult PLUGIN_API ParameterValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // Searches from the end, which is quick when points arrive in time order. With offsets 0, 32,
    // 64 and a new 16, pos goes from 3 to 1, 64 and 32 move up one slot and 16 lands at index 1.
    int32 pos = mCount;
    while (pos > 0 && mPoints[static_cast<size_t>(pos - 1)].offset > sampleOffset)
        --pos;
    if (pos > 0 && mPoints[static_cast<size_t>(pos - 1)].offset == sampleOffset) {
        mPoints[static_cast<size_t>(pos - 1)].value = value;
        index = pos - 1;
        return kResultOk;
    }
    // Checked only after the replacement case, so a full queue still accepts a new value for an
    // offset it holds.
    if (mCount >= static_cast<int32>(mPoints.size()))
        return kResultFalse;
    // Runs from the back so that no point is overwritten before it is copied.
    for (int32 i = mCount; i > pos; --i)
        mPoints[static_cast<size_t>(i)] = mPoints[static_cast<size_t>(i - 1)];
    mPoints[static_cast<size_t>(pos)] = {sampleOffset, value};
    ++mCount;
    index = pos;
    return kResultOk;
}

tresult PLUGIN_API ParameterValueQueue::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IParamValueQueue)
    QUERY_INTERFACE(iid, obj, IParamValueQueue::iid, IParamValueQueue)
    *obj = nullptr;
    return kNoInterface;
}

ParameterChanges::ParameterChanges(int32 maxQueues, int32 maxPointsPerQueue)
{
    // The vector does not change size after construction, so queue pointers handed out stay valid
    // as long as this object does.
    mQueues.reserve(static_cast<size_t>(maxQueues > 0 ? maxQueues : 1));
    for (int32 i = 0; i < maxQueues; ++i)
        mQueues.emplace_back(maxPointsPerQueue);
}

void ParameterChanges::Clear()
{
    for (int32 i = 0; i < mCount; ++i)
        mQueues[static_cast<size_t>(i)].Clear();
    mCount = 0;
}

bool ParameterChanges::AddChange(ParamID id, int32 sampleOffset, ParamValue value)
{
    int32 queueIndex = 0;
    IParamValueQueue* queue = addParameterData(id, queueIndex);
    if (!queue)
        return false;
    int32 pointIndex = 0;
    // A newly claimed queue has room for at least one point, so this fails only when id already
    // had a full queue.
    return queue->addPoint(sampleOffset, value, pointIndex) == kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= mCount)
        return nullptr;
    return &mQueues[static_cast<size_t>(index)];
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    // Reusing the queue of a known ID keeps its points in one place and works even when no spare
    // queue is left.
    for (int32 i = 0; i < mCount; ++i) {
        if (mQueues[static_cast<size_t>(i)].getParameterId() == id) {
            index = i;
            return &mQueues[static_cast<size_t>(i)];
        }
    }
    if (mCount >= static_cast<int32>(mQueues.size()))
        return nullptr;
    ParameterValueQueue& queue = mQueues[static_cast<size_t>(mCount)];
    queue.Clear();
    queue.SetParameterId(id);
    index = mCount++;
    return &queue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IParameterChanges)
    QUERY_INTERFACE(iid, obj, IParameterChanges::iid, IParameterChanges)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Vst3::Host
