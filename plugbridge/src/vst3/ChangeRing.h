#pragma once
// A single-producer, single-consumer ring of parameter changes, without locks. It has no
// storage (and drops every change) until it is sized; a change that finds it full is dropped.
#include <boost/lockfree/spsc_queue.hpp>

#include <cstdint>
#include <memory>

namespace Tessoly::Plugbridge {

struct ParameterChange {
    uint32_t id = 0;
    double value = 0;
    int32_t offset = 0;
};

class ChangeRing {
public:
    // Main thread, before either side runs: room for twice the parameter count.
    void Resize(int32_t parameterCount)
    {
        mQueue.reset();
        if (parameterCount > 0)
            mQueue = std::make_unique<Queue>(static_cast<size_t>(parameterCount) * 2);
    }
    bool Push(const ParameterChange& change) { return mQueue != nullptr && mQueue->push(change); }
    bool Pop(ParameterChange& change) { return mQueue != nullptr && mQueue->pop(change); }

private:
    using Queue = boost::lockfree::spsc_queue<ParameterChange>;
    std::unique_ptr<Queue> mQueue;
};

} // namespace Tessoly::Plugbridge
