// The log view's line queue under ThreadSanitizer, fed by the log engine: four writers, a
// reader standing in for the message thread, the queue's own waker draining too, and the
// listener taken away while the writers are still logging.
#include "jucetessolylib/src/widgets/LogLineQueue.h"

#include "basictools/CLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using Tessoly::JuceTessolyLib::LogLineQueue;

namespace {
constexpr int kWriters = 4;
constexpr int kLines = 5000;

class QueueOutput : public CLog::Output {
public:
    explicit QueueOutput(LogLineQueue& queue) : mQueue(queue) {}
    void Append(const std::string& line) override { mQueue.Push(line.data(), line.size()); }

private:
    LogLineQueue& mQueue;
};

void EnableCategory()
{
    char path[] = "/tmp/zem_tsan_logconf_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "tsan notice\n";
    CLog::GetInstance()->LoadConf(path);
    std::remove(path);
}
} // namespace

TEST(LogLineQueueTsan, WritersReaderAndWakerShareTheQueue)
{
    EnableCategory();
    std::atomic<size_t> drained{0};
    std::atomic<int> lastSeen{-1};
    auto take = [&](const char* text, size_t length) {
        drained.fetch_add(1);
        const std::string line(text, length);
        const size_t at = line.find("call #");
        if (at != std::string::npos) {
            const int call = std::atoi(line.c_str() + at + 6);
            int seen = lastSeen.load();
            while (call > seen && !lastSeen.compare_exchange_weak(seen, call)) {}
        }
    };
    // The waker drains as well as the reader, so two readers race on the queue. It runs only
    // after a line arrives, which is after `q` is set.
    LogLineQueue* q = nullptr;
    auto queue = std::make_unique<LogLineQueue>([&] { q->Drain(take); });
    q = queue.get();
    QueueOutput output(*queue);
    CLog::GetInstance()->SetOutput(&output);

    std::atomic<bool> writing{true};
    std::thread reader([&] {
        while (writing.load())
            queue->Drain(take);
    });
    std::atomic<int> order{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w, &order] {
            for (int i = 0; i < kLines; ++i)
                CLog::GetInstance()->Notice("tsan", "writer ", w, " call #", order.fetch_add(1), "#");
        });
    for (auto& t : writers)
        t.join();
    writing = false;
    reader.join();
    queue->Drain(take);
    EXPECT_EQ(drained.load() + queue->GetDroppedCount(), static_cast<size_t>(kWriters * kLines));
    EXPECT_GE(lastSeen.load(), kWriters * kLines - kWriters) << "the newest lines arrive";
    CLog::GetInstance()->SetOutput(nullptr);
}

TEST(LogLineQueueTsan, ListenerLeavesWhileWritersLog)
{
    EnableCategory();
    // The same writers all along (the log engine has a bounded number of thread slots).
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&] {
            while (!stop.load())
                CLog::GetInstance()->Notice("tsan", "busy");
        });
    for (int round = 0; round < 20; ++round) {
        auto queue = std::make_unique<LogLineQueue>(nullptr);
        auto output = std::make_unique<QueueOutput>(*queue);
        CLog::GetInstance()->SetOutput(output.get());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // What the view's destructor does: take the listener back, then stop and free.
        CLog::GetInstance()->SetOutput(nullptr);
        output.reset();
        queue.reset();
    }
    stop = true;
    for (auto& t : writers)
        t.join();
}

// One writer and no reader until the end: whatever the queue had to give up, what it hands
// over is an unbroken run of the newest lines, the last one written last, and every line is
// either handed over or counted as dropped.
TEST(LogLineQueue, AFullQueueGivesUpItsOldestLines)
{
    constexpr size_t kSlots = LogLineQueue::kSlotCount;
    for (const size_t written : {kSlots - 1, kSlots, kSlots + 1, 2 * kSlots, 3 * kSlots + 17}) {
        LogLineQueue queue(nullptr);
        for (size_t i = 0; i < written; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            queue.Push(line.data(), line.size());
        }
        std::vector<size_t> taken;
        queue.Drain(
            [&](const char* text, size_t length) { taken.push_back(std::stoul(std::string(text, length).substr(5))); });
        ASSERT_FALSE(taken.empty()) << written;
        EXPECT_EQ(taken.back(), written - 1) << written << ": the newest line is lost";
        for (size_t i = 1; i < taken.size(); ++i)
            ASSERT_EQ(taken[i], taken[i - 1] + 1) << written << ": a gap or a reordering at " << i;
        EXPECT_EQ(taken.size() + queue.GetDroppedCount(), written) << written;
        EXPECT_EQ(queue.GetDroppedCount() == 0, written <= kSlots) << written;
        // Room is made a batch at a time, never by emptying the queue.
        EXPECT_GE(taken.size(), std::min(written, kSlots * 3 / 4)) << written;
    }
}

TEST(LogLineQueue, ALineLongerThanASlotIsCutAndMarked)
{
    LogLineQueue queue(nullptr);
    const std::string mark = LogLineQueue::kCutMark;
    for (const size_t length : {LogLineQueue::kSlotBytes, LogLineQueue::kSlotBytes + 1, 3 * LogLineQueue::kSlotBytes}) {
        const std::string line(length, 'x');
        queue.Push(line.data(), line.size());
    }
    std::vector<std::string> taken;
    queue.Drain([&](const char* text, size_t length) { taken.emplace_back(text, length); });
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0], std::string(LogLineQueue::kSlotBytes, 'x')) << "a line that fits is kept whole";
    for (size_t i = 1; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].size(), LogLineQueue::kSlotBytes);
        EXPECT_EQ(taken[i].substr(taken[i].size() - mark.size()), mark);
        EXPECT_EQ(taken[i].substr(0, taken[i].size() - mark.size()), std::string(taken[i].size() - mark.size(), 'x'));
    }
}
