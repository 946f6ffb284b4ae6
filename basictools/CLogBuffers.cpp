/*
 * Carries log text from many threads to one sink without making the writers wait for output. Each
 * thread claims a slot and copies its lines into that slot's ring, while one reader thread drains
 * the rings in passes. Read and write positions are running byte totals, reduced modulo kRingSize
 * only to address the ring, so their difference is the unread amount. The writer alone advances
 * mWritten and the reader mRead, each publishing with a release store. A full ring drops the line
 * and counts it, and a later line carries the report.
 */
#include "basictools/CLogBuffers.h"

#include "basictools/CLogSink.h"
#include "basictools/PathTools.h"

#include <chrono>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One ring per slot, plus one more at the end that ReadAll uses as scratch space.
constexpr int kBlockSize = CLogBuffers::kNbThreadSlots * CLogBuffers::kRingSize + CLogBuffers::kRingSize;
constexpr int kMaxRealtimeThreads = 16;
// Zero marks a free entry.
std::atomic<pid_t> gRealtimeThreads[kMaxRealtimeThreads];

const char kTooManyThreads[] = "WARNING : TOO MANY THREADS ARE WORKING TOGETHER- LOG CAN BE CORRUPTED.";
const char kDropReport[] = " [WRITE] Writing too fast, no time to read ! Lines dropped: ";

// Formats the drop report into `out` without allocating; returns its length.
int FormatDropReport(uint64_t dropped, char* out)
{
    int n = static_cast<int>(sizeof(kDropReport) - 1);
    std::memcpy(out, kDropReport, static_cast<size_t>(n));
    char digits[24];
    int d = 0;
    // Digits come out lowest first and are then copied in reverse: 305 is stored as 5, 0, 3. The
    // do loop still prints one digit for zero, and the largest 64-bit value needs 20 of the 24
    // places.
    do {
        digits[d++] = static_cast<char>('0' + dropped % 10);
        dropped /= 10;
    } while (dropped != 0);
    while (d > 0)
        out[n++] = digits[--d];
    out[n++] = '\n';
    return n;
}

} // namespace

pid_t CLogBuffers::CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool CLogBuffers::SetRealtimeThread(bool realtime)
{
    const pid_t tid = CurrentThreadId();
    // A thread registers only itself, so looking for an existing entry before claiming one cannot
    // create duplicates. The entry stays until the same thread clears it, which it should do
    // before ending because thread ids are reused.
    for (auto& entry : gRealtimeThreads) {
        if (entry.load() == tid) {
            if (!realtime)
                entry.store(0);
            return true;
        }
    }
    if (!realtime)
        return true;
    for (auto& entry : gRealtimeThreads) {
        pid_t expected = 0;
        if (entry.compare_exchange_strong(expected, tid))
            return true;
    }
    return false;
}

bool CLogBuffers::IsRealtimeThread()
{
    const pid_t tid = CurrentThreadId();
    for (const auto& entry : gRealtimeThreads)
        if (entry.load() == tid)
            return true;
    // An unregistered thread still counts as real-time under a FIFO or round-robin policy, so
    // SetRealtimeThread(false) does not change the answer for it.
    int policy = 0;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) == 0)
        return policy == SCHED_FIFO || policy == SCHED_RR;
    return false;
}

CLogBuffers::CLogBuffers() : mModulePath(GetModulePath()), mBuffer(new char[kBlockSize]()) {}

CLogBuffers::~CLogBuffers() { StopThread(); }

CLogBuffers::ThreadSlot* CLogBuffers::FindSlot(pid_t tid, int& index)
{
    for (int i = 0; i < kNbThreadSlots; ++i) {
        ThreadSlot& slot = mSlots[i];
        if (slot.mInUse.load()) {
            if (slot.mOwner.load() == tid) {
                index = i;
                return &slot;
            }
            continue;
        }
        pid_t expected = 0;
        // The exchange decides between threads racing for a free slot. Until the winner sets
        // mInUse, others may still try this slot, but they fail here and move on.
        if (slot.mOwner.compare_exchange_strong(expected, tid)) {
            slot.mInUse.store(true);
            index = i;
            return &slot;
        }
        // Lost the claim to another thread: try the next slot.
    }
    return nullptr;
}

void CLogBuffers::WriteOverflowThread(const char* text, int length)
{
    // With no slot left, the line goes to the sink directly on the calling thread, after the
    // warning.
    CLogSink::Get().WriteLines(kTooManyThreads, text, static_cast<size_t>(length));
}

void CLogBuffers::Write(const char* text, int length)
{
    if (length < 0 || text == nullptr)
        length = 0;
    if (length > kMaxWrite)
        length = kMaxWrite;
    // A real-time thread does not start the reader itself; its lines wait in the ring until a
    // reader runs.
    if (mAutoStart.load() && !mRunning.load() && !IsRealtimeThread()) {
        try {
            StartThread();
        } catch (...) {
            // No reader now; the line waits in the ring for the next start.
        }
    }
    const pid_t tid = CurrentThreadId();
    int index = 0;
    ThreadSlot* slot = FindSlot(tid, index);
    if (slot == nullptr) {
        WriteOverflowThread(text, length);
        return;
    }
    // Tested only after FindSlot, so an empty write still claims a slot for the thread.
    if (length == 0)
        return;

    const uint64_t written = slot->mWritten.load(std::memory_order_relaxed);
    // The acquire pairs with the release in ReadAll: space counted as free here has already been
    // copied out by the reader.
    const uint64_t read = slot->mRead.load(std::memory_order_acquire);
    const uint64_t unread = written - read;
    const uint64_t dropped = slot->mDropped.load(std::memory_order_relaxed);

    char report[sizeof(kDropReport) + 24];
    const int reportLength = dropped != 0 ? FormatDropReport(dropped, report) : 0;
    const uint64_t needed = static_cast<uint64_t>(reportLength + length);
    // The pending report and the new line go in together or not at all. With 100 bytes free, a
    // 70-byte report and a 40-byte line need 110, so the line is dropped and the count grows by
    // one.
    if (unread + needed > static_cast<uint64_t>(kRingSize)) {
        // Never cover text the reader has not taken yet.
        slot->mDropped.store(dropped + 1, std::memory_order_relaxed);
        slot->mDroppedTotal.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    char* ring = mBuffer.get() + index * kRingSize;
    uint64_t position = written;
    auto copy = [&](const char* bytes, int count) {
        // A copy that reaches the end of the ring continues at its start: with 10 bytes left, 25
        // bytes split into 10 and 15.
        int offset = static_cast<int>(position % kRingSize);
        int head = count < kRingSize - offset ? count : kRingSize - offset;
        std::memcpy(ring + offset, bytes, static_cast<size_t>(head));
        if (head < count)
            std::memcpy(ring, bytes + head, static_cast<size_t>(count - head));
        position += static_cast<uint64_t>(count);
    };
    if (reportLength != 0)
        copy(report, reportLength);
    copy(text, length);
    if (reportLength != 0)
        slot->mDropped.store(0, std::memory_order_relaxed);
    // Published last, so the reader sees the report and the line complete or not at all.
    slot->mWritten.store(position, std::memory_order_release);
}

void CLogBuffers::ReadAll()
{
    // There is a single scratch area, so two passes must not run at the same time.
    char* scratch = mBuffer.get() + kNbThreadSlots * kRingSize;
    for (int i = 0; i < kNbThreadSlots; ++i) {
        ThreadSlot& slot = mSlots[i];
        if (!slot.mInUse.load())
            continue;
        const uint64_t read = slot.mRead.load(std::memory_order_relaxed);
        const uint64_t written = slot.mWritten.load(std::memory_order_acquire);
        if (written == read)
            continue;
        // Write never lets the unread amount exceed kRingSize, so it fits the scratch area.
        const int count = static_cast<int>(written - read);
        const char* ring = mBuffer.get() + i * kRingSize;
        const int offset = static_cast<int>(read % kRingSize);
        const int head = count < kRingSize - offset ? count : kRingSize - offset;
        std::memcpy(scratch, ring + offset, static_cast<size_t>(head));
        if (head < count)
            std::memcpy(scratch + head, ring, static_cast<size_t>(count - head));
        // Released once the bytes are in scratch and before the sink write, so slow output does
        // not keep the ring full.
        slot.mRead.store(written, std::memory_order_release);
        CLogSink::Get().Write(scratch, static_cast<size_t>(count));
    }
}

void CLogBuffers::ReadLoop()
{
    auto pass = [this] {
        {
            std::lock_guard<std::mutex> lock(mWakeMutex);
            ++mPassesStarted;
        }
        ReadAll();
        std::lock_guard<std::mutex> lock(mWakeMutex);
        ++mPassesDone;
        mPassDone.notify_all();
    };
    while (!mStopRequested.load()) {
        pass();
        std::unique_lock<std::mutex> lock(mWakeMutex);
        mWake.wait_for(lock, std::chrono::milliseconds(kReaderPauseMs),
                       [this] { return mStopRequested.load() || mFlushRequested; });
        mFlushRequested = false;
    }
    // The last pass collects lines stored after the previous one and before the stop.
    pass();
    std::lock_guard<std::mutex> lock(mWakeMutex);
    mReaderEnded = true;
    mPassDone.notify_all();
}

void CLogBuffers::Flush()
{
    if (!mRunning.load() || IsRealtimeThread())
        return;
    std::unique_lock<std::mutex> lock(mWakeMutex);
    // An ended reader completes no more passes, so waiting for one would not return.
    if (mReaderEnded)
        return;
    // A pass that starts after this call has seen everything stored before it.
    const uint64_t target = mPassesStarted + 1;
    mFlushRequested = true;
    mWake.notify_all();
    mPassDone.wait(lock, [&] { return mPassesDone >= target || mReaderEnded; });
}

void CLogBuffers::StartThread()
{
    if (mRunning.load())
        return;
    CLogSink::Get().Write("LOG - START THREAD " + mModulePath + "\n");
    std::lock_guard<std::mutex> lock(mMutex);
    // Two threads can both pass the first test; this one, under the mutex, lets only one start a
    // reader.
    if (mRunning.load())
        return;
    mStopRequested.store(false);
    {
        std::lock_guard<std::mutex> wakeLock(mWakeMutex);
        mReaderEnded = false;
        mFlushRequested = false;
    }
    // If the launch throws, mRunning stays false and a later call can try again.
    mReader = std::async(std::launch::async, [this] { ReadLoop(); });
    mRunning.store(true);
}

void CLogBuffers::StopThread()
{
    if (!mRunning.load())
        return;
    CLogSink::Get().Write("LOG - STOP THREAD asked " + mModulePath + "\n");
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mRunning.load())
            return;
        // Cleared first, but a StartThread that sees it waits on mMutex until the old reader has
        // finished.
        mRunning.store(false);
        {
            // Setting the flag under mWakeMutex keeps the reader from missing the wake between
            // testing its condition and going to sleep.
            std::lock_guard<std::mutex> wakeLock(mWakeMutex);
            mStopRequested.store(true);
        }
        mWake.notify_all();
        try {
            // Waits for the reader's last pass and rethrows what it threw, so the reader thread
            // must not call this itself.
            mReader.get();
        } catch (...) {
            // The reader's failure ends it like a stop; a flush must not throw.
        }
    }
    CLogSink::Get().Write("LOG FLUSH DONE " + mModulePath + "\n");
}

CLogBuffers::SlotInfo CLogBuffers::GetSlotInfo(int slot) const
{
    SlotInfo info;
    if (slot < 0 || slot >= kNbThreadSlots)
        return info;
    const ThreadSlot& s = mSlots[slot];
    info.mInUse = s.mInUse.load();
    info.mOwner = s.mOwner.load();
    // mRead is loaded before mWritten, so the difference cannot be negative. The fields are loaded
    // one by one and may not belong to the same instant.
    const uint64_t read = s.mRead.load();
    const uint64_t written = s.mWritten.load();
    info.mReadPos = static_cast<int>(read % kRingSize);
    info.mWritePos = static_cast<int>(written % kRingSize);
    info.mUnread = static_cast<int>(written - read);
    info.mDropped = s.mDropped.load();
    info.mDroppedTotal = s.mDroppedTotal.load();
    return info;
}
