/*
 * Messages are queued instead of passed straight on: notify puts them in a ring under a mutex, and
 * DeliverMessages later empties the ring and calls the target. The queue owns one reference to
 * each message, taken in notify and given back after delivery or in the destructor.
 */
#include "standalonevst3/src/Vst3ConnectionPointProxy.h"

#include "basictools/CLog.h"

using namespace Steinberg;

namespace Tessoly::Standalone {

Vst3ConnectionPointProxy::Vst3ConnectionPointProxy(Vst::IConnectionPoint* target) : mClient(target) {}

Vst3ConnectionPointProxy::~Vst3ConnectionPointProxy()
{
    std::lock_guard<std::mutex> lock(mMutex);
    while (mRead != mWrite) {
        mRing[static_cast<size_t>(mRead)]->release();
        mRead = (mRead + 1) % kSlots;
    }
}

tresult PLUGIN_API Vst3ConnectionPointProxy::notify(Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    std::lock_guard<std::mutex> lock(mMutex);
    // One slot stays free, so that equal indices mean empty and not full; a ring of 8 would hold
    // 7. A refused message gets no extra reference.
    const int next = (mWrite + 1) % kSlots;
    if (next == mRead)
        return kResultFalse;
    message->addRef();
    mRing[static_cast<size_t>(mWrite)] = message;
    mWrite = next;
    return kResultOk;
}

int Vst3ConnectionPointProxy::DeliverMessages()
{
    int count = 0;
    Vst::IConnectionPoint* client = nullptr;
    {
        // Only the move to mBatch is locked, so a target that calls notify while being served does
        // not deadlock; its message waits for the next call. mBatch is a shared member, so calls
        // must not overlap or nest.
        std::lock_guard<std::mutex> lock(mMutex);
        client = mClient;
        while (mRead != mWrite) {
            mBatch[static_cast<size_t>(count++)] = mRing[static_cast<size_t>(mRead)];
            mRead = (mRead + 1) % kSlots;
        }
    }
    for (int i = 0; i < count; ++i) {
        Vst::IMessage* message = mBatch[static_cast<size_t>(i)];
        try {
            if (client != nullptr)
                client->notify(message);
        } catch (...) {
            CLog::GetInstance()->Error("message", "HOST exception while delivering a message");
        }
        // Reached after an exception and without a target too, so the queue's reference is given
        // back either way.
        message->release();
    }
    return count;
}

void Vst3ConnectionPointProxy::DetachTarget()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Later deliveries release their messages unsent.
    mClient = nullptr;
}

tresult PLUGIN_API Vst3ConnectionPointProxy::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, Vst::IConnectionPoint)
    QUERY_INTERFACE(iid, obj, Vst::IConnectionPoint::iid, Vst::IConnectionPoint)
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3ConnectionPointProxy::addRef() { return static_cast<uint32>(++mRefCount); }

uint32 PLUGIN_API Vst3ConnectionPointProxy::release()
{
    // Kept in a local, because the members are gone after the delete.
    const int32 left = --mRefCount;
    if (left == 0)
        delete this;
    return static_cast<uint32>(left);
}

} // namespace Tessoly::Standalone
