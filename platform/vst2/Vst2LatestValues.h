#pragma once
// The newest value of every parameter on its way to one side (the processor or the controller):
// any thread stores into the parameter's slot, one thread takes what changed. A burst merges
// into the newest value of each parameter and loses none: a slot is listed once however often
// it is stored, so the list of changed slots can never fill. Storage is made once; storing and
// taking allocate nothing and never lock.
#include <boost/lockfree/queue.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Tessoly::Vst2 {

class Vst2LatestValues {
public:
    // Room for slots 0 .. count - 1. Not while values are stored or taken.
    void Reset(std::size_t count)
    {
        mCount = count;
        mValues = std::make_unique<std::atomic<double>[]>(count > 0 ? count : 1);
        mChanged = std::make_unique<std::atomic<bool>[]>(count > 0 ? count : 1);
        for (std::size_t i = 0; i < count; ++i) {
            mValues[i].store(0.0);
            mChanged[i].store(false);
        }
        mList = std::make_unique<List>(count + 1);
    }

    // Any thread.
    void Store(std::size_t slot, double value)
    {
        if (slot >= mCount)
            return;
        mValues[slot].store(value, std::memory_order_relaxed);
        if (!mChanged[slot].exchange(true, std::memory_order_acq_rel))
            mList->bounded_push(static_cast<std::uint32_t>(slot));
    }

    // One thread at a time: hands every changed slot's newest value to take(slot, value), which
    // answers false when it has no room now; that slot and the rest wait for the next call.
    template <class Take>
    void TakeChanged(Take&& take)
    {
        std::uint32_t slot = 0;
        while (mList && mList->pop(slot)) {
            // Cleared before the read: a store racing with it lists the slot again.
            mChanged[slot].exchange(false, std::memory_order_acq_rel);
            const double value = mValues[slot].load(std::memory_order_relaxed);
            if (!take(slot, value)) {
                // Listed again as it is: the slot may meanwhile hold a newer value.
                if (!mChanged[slot].exchange(true, std::memory_order_acq_rel))
                    mList->bounded_push(slot);
                return;
            }
        }
    }

    bool HasChanged() const { return mList && !mList->empty(); }

private:
    using List = boost::lockfree::queue<std::uint32_t, boost::lockfree::fixed_sized<true>>;
    std::size_t mCount = 0;
    std::unique_ptr<std::atomic<double>[]> mValues;
    std::unique_ptr<std::atomic<bool>[]> mChanged;
    std::unique_ptr<List> mList;
};

} // namespace Tessoly::Vst2
