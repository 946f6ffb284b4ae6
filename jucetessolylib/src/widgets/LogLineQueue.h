#pragma once
// A bounded queue of log lines that any thread may fill without waiting, allocating or taking
// a lock (the audio thread logs too), drained by one reader. A full queue drops its oldest
// line, so the reader always gets the newest ones. A line longer than a slot is cut, marked.
// A waker thread of its own calls the wake function after lines arrive, so the writers never
// touch the reader's message queue themselves.
#include <semaphore.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace Tessoly {
namespace JuceTessolyLib {

class LogLineQueue {
public:
    static constexpr size_t kSlotCount = 1024; // a power of two
    static constexpr size_t kSlotBytes = 1024;
    static constexpr const char* kCutMark = " [...]\n";

    // `wake` runs on the queue's own thread once after lines arrive while no wake is pending.
    explicit LogLineQueue(std::function<void()> wake);
    ~LogLineQueue();
    LogLineQueue(const LogLineQueue&) = delete;
    LogLineQueue& operator=(const LogLineQueue&) = delete;

    // Any thread; never waits.
    void Push(const char* text, size_t length) noexcept;
    // The reader: hands every queued line, oldest first, to `take` (text, length); returns the
    // count. A wake requested before this call is consumed by it.
    size_t Drain(const std::function<void(const char*, size_t)>& take);
    // Lines lost to a full queue (the log engine's own output still has them).
    uint64_t GetDroppedCount() const { return mDropped.load(std::memory_order_relaxed); }
    // Stops the waker thread; no wake runs after this returns. The destructor calls it.
    void Stop();

private:
    struct Slot {
        std::atomic<size_t> sequence{0};
        uint32_t length = 0;
        char text[kSlotBytes];
    };
    bool TryPush(const char* text, size_t length) noexcept;
    // Takes the oldest line; with `text` null the line is discarded.
    bool TryPop(char* text, uint32_t& length) noexcept;
    void RunWaker();

    std::unique_ptr<Slot[]> mSlots;
    alignas(64) std::atomic<size_t> mEnqueuePos{0};
    alignas(64) std::atomic<size_t> mDequeuePos{0};
    std::atomic<uint64_t> mDropped{0};
    std::atomic<bool> mWakePending{false};
    std::atomic<bool> mStopping{false};
    std::function<void()> mWake;
    sem_t mWakeSignal;
    std::thread mWaker;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
