/*
 * Joins parameter values kept from earlier blocks with the host's current change list, without
 * copying the host's queues. Hold folds each usable queue into one slot per id, Present attaches
 * the host list, and the getters serve the slots first, then the host's queues. Reset must come
 * first, as until then every id is out of range and gets skipped. Clear also drops the host
 * pointer, so call it after the merged list is read and before the host's list goes away.
 */
#include "wrapperlib/src/VST3/HeldParameterChanges.h"

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

void HeldParameterChanges::Reset(uint32_t idCount)
{
    mPoints.assign(idCount, Point());
    mSlotOfId.assign(idCount, -1);
    mCount = 0;
    mHost = nullptr;
}

void HeldParameterChanges::Hold(Vst::IParameterChanges* changes)
{
    if (changes == nullptr)
        return;
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        Vst::IParamValueQueue* queue = changes->getParameterData(q);
        if (queue == nullptr)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        Vst::ParamValue value = 0.0;
        // Checked before a slot is taken, so a failed read neither uses up a slot nor alters a
        // value already held.
        if (id >= mSlotOfId.size() || points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        int32_t& slot = mSlotOfId[id];
        // A repeated id reuses its slot, so mCount stays within mPoints: ids 7, 3, 7 fill slots 0
        // and 1, the last 7 overwriting slot 0.
        if (slot < 0) {
            slot = mCount++;
            mPoints[static_cast<size_t>(slot)].mId = id;
        }
        mPoints[static_cast<size_t>(slot)].mValue = value;
    }
}

Vst::IParameterChanges* HeldParameterChanges::Present(Vst::IParameterChanges* changes)
{
    if (mCount == 0)
        return changes;
    mHost = changes;
    return this;
}

void HeldParameterChanges::Clear()
{
    // Needs the old mCount; resets only the ids in use, not the whole table.
    for (int32_t i = 0; i < mCount; ++i)
        mSlotOfId[mPoints[static_cast<size_t>(i)].mId] = -1;
    mCount = 0;
    mHost = nullptr;
}

int32 PLUGIN_API HeldParameterChanges::getParameterCount()
{
    return mCount + (mHost != nullptr ? mHost->getParameterCount() : 0);
}

Vst::IParamValueQueue* PLUGIN_API HeldParameterChanges::getParameterData(int32 index)
{
    if (index < 0)
        return nullptr;
    if (index < mCount)
        return &mPoints[static_cast<size_t>(index)];
    // With 2 held, index 3 is the host's queue 1.
    return mHost != nullptr ? mHost->getParameterData(index - mCount) : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API HeldParameterChanges::addParameterData(const Vst::ParamID&, int32& index)
{
    index = -1;
    return nullptr;
}

tresult PLUGIN_API HeldParameterChanges::queryInterface(const TUID iid, void** obj)
{
    // The pointer lives only as long as this object, since addRef and release count nothing.
    if (FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HeldParameterChanges::Point::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index != 0)
        return kResultFalse;
    offset = 0;
    value = mValue;
    return kResultOk;
}

tresult PLUGIN_API HeldParameterChanges::Point::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace WrapperLib
} // namespace Tessoly
