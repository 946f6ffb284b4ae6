#include "jucetessolylib/src/widgets/LogLineQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr size_t kMask = LogLineQueue::kSlotCount - 1;
static_assert((LogLineQueue::kSlotCount & kMask) == 0, "the slot count must be a power of two");
// A writer that finds the queue full discards the oldest line and tries again, at most this
// often (each failure means another writer got its line in).
constexpr int kPushAttempts = 64;
// Oldest lines discarded at once when the queue is full.
constexpr size_t kDiscardBatch = LogLineQueue::kSlotCount / 8;
} // namespace

LogLineQueue::LogLineQueue(std::function<void()> wake) : mSlots(new Slot[kSlotCount]), mWake(std::move(wake))
{
    for (size_t i = 0; i < kSlotCount; ++i)
        mSlots[i].sequence.store(i, std::memory_order_relaxed);
    sem_init(&mWakeSignal, 0, 0);
    mWaker = std::thread([this] { RunWaker(); });
}

LogLineQueue::~LogLineQueue()
{
    Stop();
    sem_destroy(&mWakeSignal);
}

void LogLineQueue::Stop()
{
    if (mStopping.exchange(true))
        return;
    sem_post(&mWakeSignal);
    if (mWaker.joinable())
        mWaker.join();
}

// One slot per position, each with a sequence number telling whose turn it is (the bounded
// queue of D. Vyukov): a writer claims a position by compare-and-swap and publishes the slot
// by advancing its sequence.
bool LogLineQueue::TryPush(const char* text, size_t length) noexcept
{
    size_t pos = mEnqueuePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = mSlots[pos & kMask];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const intptr_t diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos);
        if (diff == 0) {
            if (mEnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                const size_t mark = std::strlen(kCutMark);
                if (length <= kSlotBytes) {
                    std::memcpy(slot.text, text, length);
                    slot.length = static_cast<uint32_t>(length);
                } else {
                    std::memcpy(slot.text, text, kSlotBytes - mark);
                    std::memcpy(slot.text + kSlotBytes - mark, kCutMark, mark);
                    slot.length = static_cast<uint32_t>(kSlotBytes);
                }
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = mEnqueuePos.load(std::memory_order_relaxed);
        }
    }
}

bool LogLineQueue::TryPop(char* text, uint32_t& length) noexcept
{
    size_t pos = mDequeuePos.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = mSlots[pos & kMask];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const intptr_t diff = static_cast<intptr_t>(sequence) - static_cast<intptr_t>(pos + 1);
        if (diff == 0) {
            if (mDequeuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                length = slot.length;
                if (text != nullptr)
                    std::memcpy(text, slot.text, length);
                slot.sequence.store(pos + kSlotCount, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // empty
        } else {
            pos = mDequeuePos.load(std::memory_order_relaxed);
        }
    }
}

void LogLineQueue::Push(const char* text, size_t length) noexcept
{
    bool pushed = TryPush(text, length);
    for (int attempt = 1; attempt < kPushAttempts && !pushed; ++attempt) {
        // Full: make room for a batch of lines at once, so the writers that follow find room
        // instead of all fighting over single slots.
        uint32_t ignored = 0;
        for (size_t i = 0; i < kDiscardBatch && TryPop(nullptr, ignored); ++i)
            mDropped.fetch_add(1, std::memory_order_relaxed);
        pushed = TryPush(text, length);
    }
    if (!pushed)
        mDropped.fetch_add(1, std::memory_order_relaxed);
    // sem_post neither blocks nor allocates; it runs once per batch of lines.
    if (!mWakePending.exchange(true, std::memory_order_acq_rel))
        sem_post(&mWakeSignal);
}

size_t LogLineQueue::Drain(const std::function<void(const char*, size_t)>& take)
{
    mWakePending.store(false, std::memory_order_release);
    char buffer[kSlotBytes];
    uint32_t length = 0;
    size_t count = 0;
    while (TryPop(buffer, length)) {
        take(buffer, length);
        ++count;
    }
    return count;
}

void LogLineQueue::RunWaker()
{
    for (;;) {
        while (sem_wait(&mWakeSignal) != 0 && errno == EINTR) {}
        if (mStopping.load())
            return;
        if (mWake)
            mWake();
    }
}

} // namespace JuceTessolyLib
} // namespace Tessoly
