#include "basictools/CLogBuffers.h"

#include "basictools/CLogSink.h"
#include "basictools/PathTools.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Buffers whose reader the test drives by hand.
class ManualBuffers : public CLogBuffers {
public:
    explicit ManualBuffers(bool autoStart = false) { SetReaderAutoStart(autoStart); }
    using CLogBuffers::ReadAll;
    void Put(const std::string& text) { Write(text.c_str(), static_cast<int>(text.size())); }
};

class LogBuffers : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CLogSink::Get().Open(mOutPath)); }
    void TearDown() override { CLogSink::Get().Close(); }
    // Output written since the last call.
    std::string Drained()
    {
        const std::string all = logtest::ReadFile(mOutPath);
        std::string fresh = all.substr(mSeen);
        mSeen = all.size();
        return fresh;
    }

    logtest::TempDir mDir;
    std::string mOutPath = mDir.File("out.log");
    size_t mSeen = 0;
};

TEST_F(LogBuffers, ThreadsClaimTheLowestFreeSlotAndKeepIt)
{
    ManualBuffers buffers;
    pid_t workerId = 0;
    std::thread([&] {
        workerId = CLogBuffers::CurrentThreadId();
        buffers.Put("first\n");
    }).join();
    buffers.Write("", 0); // a zero-length write claims a slot and stores nothing
    buffers.Put("main\n");

    const auto worker = buffers.GetSlotInfo(0);
    const auto main = buffers.GetSlotInfo(1);
    EXPECT_TRUE(worker.mInUse);
    EXPECT_EQ(worker.mOwner, workerId); // the ended thread keeps its slot
    EXPECT_TRUE(main.mInUse);
    EXPECT_EQ(main.mOwner, CLogBuffers::CurrentThreadId());
    EXPECT_EQ(main.mUnread, 5);
    EXPECT_FALSE(buffers.GetSlotInfo(2).mInUse);

    buffers.ReadAll();
    EXPECT_EQ(Drained(), "first\nmain\n"); // slot order, one piece per ring
    EXPECT_EQ(buffers.GetSlotInfo(1).mUnread, 0);
}

TEST_F(LogBuffers, TwentyFirstThreadWritesStraightToTheOutput)
{
    ManualBuffers buffers;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> claimed{0};
    std::vector<std::thread> holders;
    // All twenty stay alive so no thread id can be reused while the 21st writes.
    for (int i = 0; i < CLogBuffers::kNbThreadSlots; ++i)
        holders.emplace_back([&] {
            buffers.Put("x");
            ++claimed;
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [&] { return release; });
        });
    while (claimed.load() < CLogBuffers::kNbThreadSlots)
        std::this_thread::yield();

    std::thread([&] {
        buffers.Put("overflow one");
        buffers.Put("overflow two");
    }).join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    for (auto& t : holders)
        t.join();

    const std::string warning = "WARNING : TOO MANY THREADS ARE WORKING TOGETHER- LOG CAN BE CORRUPTED.\n";
    EXPECT_EQ(Drained(), warning + "overflow one\n" + warning + "overflow two\n");
    for (int i = 0; i < CLogBuffers::kNbThreadSlots; ++i)
        EXPECT_EQ(buffers.GetSlotInfo(i).mUnread, 1) << "slot " << i;
}

TEST_F(LogBuffers, LinesWrapAroundTheRingEnd)
{
    ManualBuffers buffers;
    // A line that ends exactly at the ring's end: the ring is full, not empty.
    buffers.Put(std::string(9999, 'a'));
    buffers.Put("b");
    auto info = buffers.GetSlotInfo(0);
    EXPECT_EQ(info.mWritePos, 0);
    EXPECT_EQ(info.mUnread, CLogBuffers::kRingSize);
    buffers.ReadAll();
    EXPECT_EQ(Drained(), std::string(9999, 'a') + "b");

    // The next line starts at position 0.
    buffers.Put("xyz");
    EXPECT_EQ(buffers.GetSlotInfo(0).mWritePos, 3);
    buffers.ReadAll();
    EXPECT_EQ(Drained(), "xyz");

    // A line across the end is split; the reader prints the older part first.
    buffers.Put(std::string(9987, 'c')); // read and write now at 9990
    buffers.ReadAll();
    Drained();
    EXPECT_EQ(buffers.GetSlotInfo(0).mReadPos, 9990);
    buffers.Put("0123456789ABCDEFGHIJ");
    EXPECT_EQ(buffers.GetSlotInfo(0).mWritePos, 10);
    buffers.ReadAll();
    EXPECT_EQ(Drained(), "0123456789ABCDEFGHIJ");

    // Full again from the middle of the ring: all 10,000 bytes come out, in order.
    std::string whole;
    for (int i = 0; i < CLogBuffers::kRingSize; ++i)
        whole += static_cast<char>('a' + i % 26);
    buffers.Put(whole.substr(0, 9999));
    buffers.Put(whole.substr(9999));
    EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, CLogBuffers::kRingSize);
    buffers.ReadAll();
    EXPECT_EQ(Drained(), whole);
}

TEST_F(LogBuffers, OverrunDropsTheLineAndReportsTheCountWithTheNextOne)
{
    ManualBuffers buffers;
    const std::string unread = std::string(9990, 'u');
    buffers.Put(unread);
    buffers.Put("0123456789"); // ends exactly at the read position: fits
    EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, CLogBuffers::kRingSize);
    EXPECT_EQ(buffers.GetSlotInfo(0).mDroppedTotal, 0u);

    buffers.Put("lost one\n");
    buffers.Put("lost two\n");
    auto info = buffers.GetSlotInfo(0);
    EXPECT_EQ(info.mDropped, 2u);
    EXPECT_EQ(info.mUnread, CLogBuffers::kRingSize);
    EXPECT_EQ(Drained(), ""); // nothing printed from the writing thread

    buffers.ReadAll();
    EXPECT_EQ(Drained(), unread + "0123456789"); // the unread text is intact

    buffers.Put("kept\n");
    buffers.ReadAll();
    EXPECT_EQ(Drained(), " [WRITE] Writing too fast, no time to read ! Lines dropped: 2\nkept\n");
    info = buffers.GetSlotInfo(0);
    EXPECT_EQ(info.mDropped, 0u);
    EXPECT_EQ(info.mDroppedTotal, 2u);
}

TEST_F(LogBuffers, LineThatFitsOnlyWithoutTheReportIsDroppedToo)
{
    ManualBuffers buffers;
    buffers.Put(std::string(9999, 'a'));
    buffers.Put("xx"); // dropped
    buffers.ReadAll();
    buffers.Put(std::string(9990, 'b')); // alone it would fit, with the report it does not
    EXPECT_EQ(buffers.GetSlotInfo(0).mDropped, 2u);
    EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, 0);
}

TEST_F(LogBuffers, WriteTakesAtMost9999Bytes)
{
    ManualBuffers buffers;
    const std::string big(12000, 'z');
    buffers.Write(big.c_str(), 12000);
    EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, 9999);
    buffers.Write(big.c_str(), -5);
    EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, 9999);
}

TEST_F(LogBuffers, StopFlushesAndTheNextWriteStartsANewReader)
{
    const std::string module = GetModulePath();
    {
        ManualBuffers buffers(true);
        buffers.StopThread(); // no reader yet: silent
        buffers.StopThread();
        EXPECT_EQ(Drained(), "");
        EXPECT_FALSE(buffers.IsReaderRunning());

        buffers.Put("one\n");
        EXPECT_TRUE(buffers.IsReaderRunning());
        buffers.StopThread();
        EXPECT_FALSE(buffers.IsReaderRunning());
        // Whatever the reader already took, "one" is out before the flush report.
        EXPECT_EQ(Drained(), "LOG - START THREAD " + module + "\n" + "LOG - STOP THREAD asked " + module + "\n" +
                                 "one\n" + "LOG FLUSH DONE " + module + "\n");
        buffers.StopThread();
        EXPECT_EQ(Drained(), "");

        // Flush makes the running reader take everything without stopping it.
        buffers.Put("two\n");
        EXPECT_TRUE(buffers.IsReaderRunning());
        buffers.Flush();
        EXPECT_EQ(Drained(), "LOG - START THREAD " + module + "\n" + "two\n");
        EXPECT_TRUE(buffers.IsReaderRunning());
        buffers.Put("three\n");
    }
    // The destructor flushed "three".
    const std::string rest = Drained();
    EXPECT_NE(rest.find("three\nLOG FLUSH DONE "), std::string::npos) << rest;
}

TEST_F(LogBuffers, RealtimeThreadsAreRegisteredById)
{
    EXPECT_FALSE(CLogBuffers::IsRealtimeThread());
    EXPECT_TRUE(CLogBuffers::SetRealtimeThread(true));
    EXPECT_TRUE(CLogBuffers::IsRealtimeThread());
    bool otherThread = true;
    std::thread([&] { otherThread = CLogBuffers::IsRealtimeThread(); }).join();
    EXPECT_FALSE(otherThread);
    {
        // A real-time thread never starts the reader itself; its line waits in the ring.
        ManualBuffers buffers(true);
        buffers.Put("from the audio thread\n");
        EXPECT_FALSE(buffers.IsReaderRunning());
        EXPECT_EQ(buffers.GetSlotInfo(0).mUnread, 22);
        buffers.ReadAll();
    }
    EXPECT_TRUE(CLogBuffers::SetRealtimeThread(false));
    EXPECT_FALSE(CLogBuffers::IsRealtimeThread());
}

} // namespace
