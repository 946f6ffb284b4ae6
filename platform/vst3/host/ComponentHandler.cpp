/*
 * Appends each edit and restart call to one of two lists and answers kResultOk, without acting on
 * it. Both lists share mMutex, which every method that touches them holds for its whole body.
 * Calls from several threads are therefore kept in the order in which they got the lock.
 */
#include "platform/vst3/host/ComponentHandler.h"

using namespace Steinberg;

namespace Tessoly::Vst3::Host {

std::vector<ComponentHandler::Edit> ComponentHandler::Edits() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The copy is made before the lock is released, so the caller can walk it while new edits
    // arrive.
    return mEdits;
}

std::vector<int32> ComponentHandler::Restarts() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mRestarts;
}

size_t ComponentHandler::CountPerformEdits() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    for (const Edit& e : mEdits)
        n += e.kind == Edit::Kind::kPerform ? 1 : 0;
    return n;
}

void ComponentHandler::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEdits.clear();
    mRestarts.clear();
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A begin carries no value; 0.0 only fills the field, so read value for kPerform entries
    // alone.
    mEdits.push_back({Edit::Kind::kBegin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEdits.push_back({Edit::Kind::kPerform, id, value});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mEdits.push_back({Edit::Kind::kEnd, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRestarts.push_back(flags);
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Vst3::Host
