// The once-per-process loader: one load per path under many threads, waiters, failures that stay
// failures, and the log lines of each way through.
#include "basictools/MultiThreadLoader.h"

#include "services_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <stdexcept>
#include <thread>

using servicestest::LogCapture;
using Tessoly::MultiThreadLoader;

namespace {

// The two throwing outcomes differ in what can be logged: a std::exception carries a text, a
// thrown int does not.
enum class Outcome { kSucceed, kFail, kThrowStd, kThrowOther };

// Counts the loads of every path; can hold a load open until the test releases it.
struct Behaviour {
    // Set the outcome and duration before any thread starts, because Load reads both without
    // taking the mutex.
    Outcome outcome = Outcome::kSucceed;
    std::chrono::milliseconds duration{0};
    std::atomic<int> loads{0};
    // Written under the mutex by the load; the test reads it after joining the threads.
    std::string pathSeen;

    std::mutex mutex;
    std::condition_variable changed;
    bool holdOpen = false;
    // Stays true once a load has begun; Release does not reset it, so use a fresh Behaviour for
    // each load that is held open.
    bool inside = false;

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdOpen = false;
        changed.notify_all();
    }
    // Blocks until a load has begun. The predicate covers a load that got there first; if none
    // ever starts, this waits forever.
    void WaitUntilInside()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return inside; });
    }
};

class TestLoader : public MultiThreadLoader {
public:
    using MultiThreadLoader::Load;
    // Keeps a reference, so the Behaviour must outlive the loader.
    explicit TestLoader(Behaviour& behaviour) : mBehaviour(behaviour) {}

protected:
    // Declaring this overload would hide the inherited Load that takes a path; the using line
    // above keeps it callable.
    int32_t Load() override
    {
        ++mBehaviour.loads;
        {
            // The inner block releases the mutex before the sleep and the outcome below.
            std::unique_lock<std::mutex> lock(mBehaviour.mutex);
            mBehaviour.pathSeen = mPath;
            mBehaviour.inside = true;
            mBehaviour.changed.notify_all();
            // Waiting gives up the mutex, which lets Release take it and clear holdOpen. When
            // holdOpen is false this passes at once.
            mBehaviour.changed.wait(lock, [&] { return !mBehaviour.holdOpen; });
        }
        std::this_thread::sleep_for(mBehaviour.duration);
        switch (mBehaviour.outcome) {
        case Outcome::kSucceed: return 0;
        case Outcome::kFail: return kLoadFailed;
        case Outcome::kThrowStd: throw std::runtime_error("broken description");
        case Outcome::kThrowOther: throw 42;
        }
        return 0;
    }

private:
    Behaviour& mBehaviour;
};

// The state table lives for the whole process: each test loads paths of its own.
std::string UniquePath(const std::string& stem)
{
    // The test's name is part of the path, which keeps tests apart. The info pointer is null
    // outside a running test, so call this only from within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("/content/") + info->name() + "/" + stem;
}

// Loads one path from 16 threads at once and returns how many callers got each result code.
std::map<int32_t, int> RaceSixteen(Behaviour& behaviour, const std::string& path)
{
    // One slot per thread, so the writes need no lock; the slots are read only after the joins.
    std::vector<int32_t> results(16);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            // A starting gate: no thread goes on until all 16 run, so that the calls really
            // overlap.
            while (ready.load() < 16)
                std::this_thread::yield();
            // Each thread has a loader object of its own, so a single load can only come from
            // state kept outside the objects.
            TestLoader loader(behaviour);
            results[i] = loader.Load(path);
        });
    for (auto& t : threads)
        t.join();
    std::map<int32_t, int> counts;
    for (int32_t r : results)
        ++counts[r];
    return counts;
}

} // namespace

TEST(MultiThreadLoader, SixteenThreadsLoadOnePathOnce)
{
    LogCapture log;
    Behaviour behaviour;
    // Keeps the load open for a while so that other threads tend to arrive during it. The checks
    // do not depend on that, since they accept both waited and already loaded.
    behaviour.duration = std::chrono::milliseconds(50);
    const std::string path = UniquePath("Zem V.xml");
    const std::map<int32_t, int> counts = RaceSixteen(behaviour, path);

    EXPECT_EQ(1, behaviour.loads.load());
    EXPECT_EQ(path, behaviour.pathSeen);
    // at throws on an absent key, so count is asked first and a missing result reads as 0.
    EXPECT_EQ(1, counts.count(0) ? counts.at(0) : 0) << "exactly one caller ran the load";
    for (const auto& [result, n] : counts)
        EXPECT_TRUE(result == 0 || result == MultiThreadLoader::kAlreadyLoaded ||
                    result == MultiThreadLoader::kWaitedForLoad)
            << result << " x" << n;
    EXPECT_EQ(1u, log.Count("Read Content Structure with path " + path + "\n"));
    EXPECT_EQ(1u, log.Count("[XML] Time to read file : "));

    // Later callers return at once.
    log.Clear();
    // A new loader object, so the answer must come from the process-wide table and not from the
    // first objects.
    TestLoader later(behaviour);
    EXPECT_EQ(MultiThreadLoader::kAlreadyLoaded, later.Load(path));
    EXPECT_EQ(1u, log.Count("File already initialized " + path + "\n"));
    EXPECT_EQ(1, behaviour.loads.load());
}

TEST(MultiThreadLoader, AFailedLoadFailsForEveryCaller)
{
    struct Case {
        Outcome outcome;
        const char* logged; // the error line's text after the path, or null
    };
    // The kFail case returns its code without throwing, so no error line is looked for.
    const Case cases[] = {
        {Outcome::kFail, nullptr}, {Outcome::kThrowStd, " : broken description\n"}, {Outcome::kThrowOther, "\n"}};
    int n = 0;
    for (const Case& c : cases) {
        LogCapture log;
        Behaviour behaviour;
        behaviour.outcome = c.outcome;
        behaviour.duration = std::chrono::milliseconds(30);
        // The counter gives each case a path of its own; a path that has failed keeps failing and
        // would spoil the next case.
        const std::string path = UniquePath("bad" + std::to_string(n++) + ".xml");
        const std::map<int32_t, int> counts = RaceSixteen(behaviour, path);
        EXPECT_EQ(1, behaviour.loads.load());
        // One distinct code for 16 callers: the thread that ran the load and those that came
        // during or after it all see the failure.
        ASSERT_EQ(1u, counts.size());
        EXPECT_EQ(16, counts.count(MultiThreadLoader::kLoadFailed) ? counts.at(MultiThreadLoader::kLoadFailed) : 0);
        if (c.logged) {
            const auto lines = log.Matching("[XML] Error on parse file ");
            // The assertion on the size guards the lines[0] reads below. The single line shows
            // that only the loading thread reports the exception.
            ASSERT_EQ(1u, lines.size());
            EXPECT_EQ("[XML] Error on parse file " + path + c.logged, LogCapture::Message(lines[0]) + "\n");
            EXPECT_NE(std::string::npos, lines[0].find("| error  | "));
        }
        // Never "already loaded" afterwards, and never loaded again.
        TestLoader later(behaviour);
        EXPECT_EQ(MultiThreadLoader::kLoadFailed, later.Load(path));
        EXPECT_EQ(1, behaviour.loads.load());
        EXPECT_EQ(0u, log.Count("File already initialized "));
    }
}

TEST(MultiThreadLoader, AWaiterReturnsOnlyAfterTheLoadEnded)
{
    LogCapture log;
    for (Outcome outcome : {Outcome::kSucceed, Outcome::kFail}) {
        log.Clear();
        Behaviour behaviour;
        behaviour.outcome = outcome;
        behaviour.holdOpen = true;
        // Each outcome needs a fresh path, because the state of the first one is kept.
        const std::string path = UniquePath(outcome == Outcome::kSucceed ? "good.xml" : "failing.xml");

        // Plain, as it is read only after the join; waiterResult is atomic because it is read
        // while its thread may still run. Both start at -1, meaning no result yet.
        int32_t loaderResult = -1;
        std::thread loading([&] {
            TestLoader loader(behaviour);
            loaderResult = loader.Load(path);
        });
        // Fixes the roles: the first thread is inside its load before the second one starts, so
        // the second must be the waiter.
        behaviour.WaitUntilInside();

        std::atomic<int32_t> waiterResult{-1};
        std::thread waiting([&] {
            TestLoader loader(behaviour);
            waiterResult = loader.Load(path);
        });
        const std::string waitLine = "Init in progress, wait for join" + path + "\n";
        // The log line is the signal that the waiter has reached its wait. The loop polls up to
        // 2000 times, 1 ms or more apart, before giving up.
        for (int i = 0; i < 2000 && log.Count(waitLine) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(1u, log.Count(waitLine));
        // Gives a waiter that does not really block the time to return and be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(-1, waiterResult.load()) << "the waiter returned while the load was still running";

        // The load can end only from here on, so both joins must come after it.
        behaviour.Release();
        loading.join();
        waiting.join();
        EXPECT_EQ(1, behaviour.loads.load());
        if (outcome == Outcome::kSucceed) {
            EXPECT_EQ(0, loaderResult);
            EXPECT_EQ(MultiThreadLoader::kWaitedForLoad, waiterResult.load());
            EXPECT_EQ(1u, log.Count("Initialization done, exit\n"));
            EXPECT_EQ(0u, log.Count("assert fail"));
        } else {
            EXPECT_EQ(MultiThreadLoader::kLoadFailed, loaderResult);
            EXPECT_EQ(MultiThreadLoader::kLoadFailed, waiterResult.load());
            EXPECT_EQ(0u, log.Count("Initialization done, exit"));
            // A failed load wakes the waiter too; it then logs a failed assertion with the path
            // and returns the failure code.
            EXPECT_EQ(1u, log.Count("assert fail  => it->second == eState::kInitialized\n"));
            EXPECT_EQ(1u, log.Count("\n[LOG] ## inPath = " + path + "\n"));
        }
    }
}

TEST(MultiThreadLoader, PathsAreComparedAsTexts)
{
    LogCapture log;
    Behaviour behaviour;
    TestLoader loader(behaviour);
    EXPECT_EQ(0, loader.Load(UniquePath("a/b.xml")));
    // The doubled slash makes a different text and therefore a second load, while repeating the
    // first text finds it loaded. The one loader object serves all three calls.
    EXPECT_EQ(0, loader.Load(UniquePath("a//b.xml")));
    EXPECT_EQ(MultiThreadLoader::kAlreadyLoaded, loader.Load(UniquePath("a/b.xml")));
    EXPECT_EQ(2, behaviour.loads.load());
}
