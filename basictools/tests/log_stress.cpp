/*
 * Lets many threads log for a fixed time while the configuration and the listener keep changing,
 * then balances the books: lines found in the file plus lines counted as dropped must equal the
 * calls made. Each listener is deleted shortly after its removal and carries a flag that exposes a
 * late call. The findings go into counters outside the listeners, which no longer exist at the
 * end. Counting starts only after the threads are joined and the reader is stopped.
 */
#include "basictools/CLog.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gCallsAfterRemoval{0};
std::atomic<long> gListenerCalls{0};

class ChurnListener final : public CLog::Output {
public:
    void Append(const std::string& line) override
    {
        if (mRemoved.load())
            ++gCallsAfterRemoval;
        // An empty line is a failure as well and shares the counter with late calls.
        if (line.empty())
            ++gCallsAfterRemoval;
        ++gListenerCalls;
    }
    std::atomic<bool> mRemoved{false};
};

// Sixteen writers log while one thread reloads the configuration and another installs and
// removes listeners. Every line is either in the file or counted as dropped.
TEST(LogStress, WritersReloadAndListenerChurn)
{
    logtest::TempDir dir;
    logtest::ScopedEnv data("TESSOLY_DATA_DIR", dir.Path());
    const std::string out = dir.File("out.log");
    const std::string conf = dir.File("log.conf");
    logtest::WriteFile(conf, "OutputFile " + out + "\nstress debug\nother error\n");
    CLog* log = CLog::GetInstance();

    constexpr int kWriters = 16;
    const auto duration = std::chrono::milliseconds(800);
    std::atomic<bool> stop{false};
    std::atomic<long> written{0};
    std::atomic<long> reloads{0};
    std::atomic<long> listeners{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            long i = 0;
            while (!stop.load()) {
                log->Info("stress", "payload ", w, ' ', i++);
                // "other" shows errors only, so this line must be filtered and is left out of the
                // count below.
                log->Debug("other", "never shown");
                ++written;
                // i was already raised above, so the pause follows every 64th line.
                if (i % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    threads.emplace_back([&] {
        while (!stop.load()) {
            log->LoadConf(conf);
            ++reloads;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            auto* listener = new ChurnListener();
            log->SetOutput(listener);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            log->SetOutput(nullptr);
            // Set only after SetOutput has returned, so an Append that finds the flag was started
            // after the removal. The short sleep gives such a call time to show itself before the
            // delete.
            listener->mRemoved.store(true);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            delete listener; // a late call would now touch freed memory
            ++listeners;
        }
    });
    std::this_thread::sleep_for(duration);
    stop.store(true);
    for (auto& t : threads)
        t.join();
    // Writers first, then the reader: with no new lines coming in, what is left in the buffers is
    // written out and the totals stand still.
    log->StopThread();

    EXPECT_EQ(gCallsAfterRemoval.load(), 0);
    EXPECT_GT(gListenerCalls.load(), 0);
    EXPECT_GT(reloads.load(), 10);
    EXPECT_GT(listeners.load(), 10);

    // Drops are counted per thread slot, so the sum has to cover all slots. With 50000 calls and
    // 49200 lines in the file it must be exactly 800.
    uint64_t dropped = 0;
    for (int i = 0; i < CLogBuffers::kNbThreadSlots; ++i)
        dropped += log->GetSlotInfo(i).mDroppedTotal;
    const std::string file = logtest::ReadFile(out);
    const auto inFile = static_cast<long>(logtest::Count(file, " | payload "));
    EXPECT_EQ(inFile + static_cast<long>(dropped), written.load()) << "lines lost or duplicated";
    EXPECT_EQ(file.find("never shown"), std::string::npos);
    CLog::DestroyInstance();
}

} // namespace
