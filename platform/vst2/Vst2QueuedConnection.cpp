/*
 * Parks messages from any thread until the owner calls Deliver, which hands them to the target on
 * the calling thread in order of arrival. A mutex guards the list, and the reference notify takes
 * on a message is given back once, by Deliver or by Discard.
 */
#include "platform/vst2/Vst2QueuedConnection.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst2 {

Vst2QueuedConnection::~Vst2QueuedConnection() { Discard(); }

// The kept reference makes both conventions safe: a sender that releases after notify, and one
// that leaves the release to the receiver (who then releases once more on delivery).
tresult PLUGIN_API Vst2QueuedConnection::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    message->addRef();
    try {
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.push_back(message);
    } catch (...) {
        // The message was not stored, so nobody else would return this reference.
        message->release();
        return kOutOfMemory;
    }
    return kResultOk;
}

void Vst2QueuedConnection::Deliver(IConnectionPoint* target)
{
    std::vector<IMessage*> batch;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Swapping empties the list under the lock, and delivery runs without it. A target may
        // thus call notify here again without deadlock; its message waits for the next Deliver.
        batch.swap(mMessages);
    }
    for (IMessage* message : batch) {
        // Without a target the messages are lost but still released.
        if (target)
            target->notify(message);
        message->release();
    }
}

void Vst2QueuedConnection::Discard()
{
    std::vector<IMessage*> batch;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        batch.swap(mMessages);
    }
    // Released outside the lock, because a last release may run the message's destructor.
    for (IMessage* message : batch)
        message->release();
}

size_t Vst2QueuedConnection::Pending() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mMessages.size();
}

tresult PLUGIN_API Vst2QueuedConnection::connect(IConnectionPoint* other)
{
    // The peer is not remembered; Deliver is told its target on each call.
    return other ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Vst2QueuedConnection::disconnect(IConnectionPoint* /*other*/) { return kResultOk; }

tresult PLUGIN_API Vst2QueuedConnection::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IConnectionPoint)
    QUERY_INTERFACE(iid, obj, IConnectionPoint::iid, IConnectionPoint)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst2QueuedConnection::addRef() { return ++mRefCount; }

uint32 PLUGIN_API Vst2QueuedConnection::release()
{
    const uint32 left = --mRefCount;
    if (left == 0)
        delete this;
    return left;
}

} // namespace Tessoly::Vst2
