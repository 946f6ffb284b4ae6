#pragma once
// The buffering layer under the log engine: up to 20 threads each own a ring of 10,000 bytes,
// and one reader task drains them every 200 ms to the log's output (CLogSink). Stopping the
// reader is how the log is flushed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

class CLogBuffers {
public:
    static constexpr int kNbThreadSlots = 20;
    static constexpr int kRingSize = 10000;
    static constexpr int kMaxWrite = kRingSize - 1;
    static constexpr int kReaderPauseMs = 200;

    // What a slot holds, for tests and diagnostics. Positions are ring offsets 0..kRingSize-1.
    struct SlotInfo {
        bool mInUse = false;
        pid_t mOwner = 0;
        int mReadPos = 0;
        int mWritePos = 0;
        int mUnread = 0;       // bytes stored and not yet taken by the reader
        uint64_t mDropped = 0; // lines dropped on overrun, not yet reported in the ring
        uint64_t mDroppedTotal = 0;
    };

    CLogBuffers();
    ~CLogBuffers();
    CLogBuffers(const CLogBuffers&) = delete;
    CLogBuffers& operator=(const CLogBuffers&) = delete;

    // Copies the first `length` bytes (at most kMaxWrite) of `text` into the calling thread's
    // ring; starts the reader first when none runs. Allocates nothing and takes no lock once the
    // reader runs and the slot is claimed. A line that does not fit beside unread text is
    // dropped and counted; the count is reported in front of the next line that fits.
    void Write(const char* text, int length);

    // Starts the reader if none runs.
    void StartThread();
    // Stops the reader after a final drain; returns when that drain is on the output.
    void StopThread();
    bool IsReaderRunning() const { return mRunning.load(); }
    // Has the running reader make a full pass now and waits for it, without stopping it.
    // Returns at once when no reader runs or on a real-time thread.
    void Flush();

    SlotInfo GetSlotInfo(int slot) const;

    // Threads that must never wait for the reader (audio threads). A thread with a real-time
    // scheduling policy counts as one too.
    static bool SetRealtimeThread(bool realtime);
    static bool IsRealtimeThread();

    // The operating system's id of the calling thread.
    static pid_t CurrentThreadId();

protected:
    // Drains every ring once to the output. The reader task calls it; tests may too.
    void ReadAll();
    // When false, Write no longer starts the reader (tests drive ReadAll themselves).
    void SetReaderAutoStart(bool autoStart) { mAutoStart.store(autoStart); }

    const std::string& GetModulePathText() const { return mModulePath; }

private:
    struct ThreadSlot {
        std::atomic<pid_t> mOwner{0};
        std::atomic<bool> mInUse{false};
        // Byte totals: unread = written - read; the ring offset is the total modulo kRingSize.
        // Using totals keeps a full ring apart from an empty one.
        std::atomic<uint64_t> mRead{0};
        std::atomic<uint64_t> mWritten{0};
        std::atomic<uint64_t> mDropped{0};
        std::atomic<uint64_t> mDroppedTotal{0};
    };

    void ReadLoop();
    ThreadSlot* FindSlot(pid_t tid, int& index);
    void WriteOverflowThread(const char* text, int length);

    std::string mModulePath;
    std::mutex mMutex;
    std::atomic<bool> mStopRequested{true};
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mAutoStart{true};
    std::future<void> mReader;
    std::mutex mWakeMutex; // guards the pass counters and the flush request
    std::condition_variable mWake;
    std::condition_variable mPassDone;
    uint64_t mPassesStarted = 0;
    uint64_t mPassesDone = 0;
    bool mFlushRequested = false;
    bool mReaderEnded = true;
    std::unique_ptr<char[]> mBuffer;
    ThreadSlot mSlots[kNbThreadSlots];
};
