/*
 * Carries a controller's edit and restart calls to the listener and turns the outcome into a
 * result code. Each such call reads the atomic listener pointer once and gives it to Forward with
 * the matching action. Dirty-state, group and editor requests end here with fixed answers.
 */
#include "platform/vst2/Vst2ComponentHandler.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

namespace {
// The pointer arrives by value, so the null check and the call see the same listener even if
// Detach runs in between. The listener must therefore outlive calls already under way.
template <class Call>
tresult Forward(Vst2ComponentHandler::Listener* listener, Call call)
{
    if (!listener)
        return kResultFalse;
    try {
        call(*listener);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}
} // namespace

tresult PLUGIN_API Vst2ComponentHandler::beginEdit(ParamID id)
{
    return Forward(mListener.load(), [&](Listener& l) { l.OnBeginEdit(id); });
}

tresult PLUGIN_API Vst2ComponentHandler::performEdit(ParamID id, ParamValue value)
{
    return Forward(mListener.load(), [&](Listener& l) { l.OnPerformEdit(id, value); });
}

tresult PLUGIN_API Vst2ComponentHandler::endEdit(ParamID id)
{
    return Forward(mListener.load(), [&](Listener& l) { l.OnEndEdit(id); });
}

tresult PLUGIN_API Vst2ComponentHandler::restartComponent(int32 flags)
{
    return Forward(mListener.load(), [&](Listener& l) { l.OnRestart(flags); });
}

tresult PLUGIN_API Vst2ComponentHandler::setDirty(TBool) { return kResultOk; }
tresult PLUGIN_API Vst2ComponentHandler::requestOpenEditor(FIDString) { return kNotImplemented; }
tresult PLUGIN_API Vst2ComponentHandler::startGroupEdit() { return kResultOk; }
tresult PLUGIN_API Vst2ComponentHandler::finishGroupEdit() { return kResultOk; }

tresult PLUGIN_API Vst2ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    // Both bases derive from FUnknown, so one is named to make the conversion unambiguous and the
    // identity pointer constant.
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IComponentHandler)
    QUERY_INTERFACE(iid, obj, IComponentHandler::iid, IComponentHandler)
    QUERY_INTERFACE(iid, obj, IComponentHandler2::iid, IComponentHandler2)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst2ComponentHandler::addRef() { return ++mRefCount; }

uint32 PLUGIN_API Vst2ComponentHandler::release()
{
    // Kept in a local because the member is gone after the delete.
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Tessoly::Vst2
