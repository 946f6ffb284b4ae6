/*
 * Checks the creation and destruction of singletons: one construction under racing callers, a
 * fresh object after destruction, recovery from a throwing constructor, and separate instances per
 * type. Each test type counts or marks its constructions, and the tests destroy the instances they
 * leave behind, since these would otherwise last beyond the test.
 */
#include "basictools/CSingleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gRacedConstructions{0};

class Raced : public CSingleton<Raced> {
public:
    Raced()
    {
        ++gRacedConstructions;
        // Keep the window open so racing callers pile up on the mutex.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Set only after the sleep, so a caller given the pointer too early would read 0.
        mReady = 42;
    }
    int mReady = 0;
};

TEST(CSingleton, SixteenRacingThreadsGetOneInstance)
{
    constexpr int kThreads = 16;
    std::atomic<int> waiting{kThreads};
    // Each thread writes only its own element, and the results are read after the join, so no lock
    // is needed.
    std::vector<Raced*> seen(kThreads, nullptr);
    std::vector<int> ready(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Every thread counts itself down and spins until all sixteen have arrived, so that
            // their calls start nearly together.
            --waiting;
            while (waiting.load() > 0) {}
            seen[i] = Raced::GetInstance();
            ready[i] = seen[i]->mReady;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(gRacedConstructions.load(), 1);
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(ready[i], 42) << "a caller saw the instance before its constructor finished";
    }
    Raced::DestroyInstance();
}

std::atomic<int> gCounted{0};
std::atomic<int> gCountedAlive{0};

class Counted : public CSingleton<Counted> {
public:
    // The serial only grows, so it tells a new instance from an old one even at the same address.
    // The second counter falls again on destruction.
    Counted() : mSerial(++gCounted) { ++gCountedAlive; }
    ~Counted() override { --gCountedAlive; }
    int mSerial;
};

TEST(CSingleton, DestroyThenGetCreatesAFreshInstance)
{
    Counted::DestroyInstance(); // without an instance: nothing happens
    EXPECT_FALSE(Counted::HasInstance());
    // Compared relative to this value, because another test also creates a Counted and may run
    // earlier.
    const int first = Counted::GetInstance()->mSerial;
    EXPECT_EQ(Counted::GetInstance()->mSerial, first);
    Counted::DestroyInstance();
    EXPECT_EQ(gCountedAlive.load(), 0);
    EXPECT_FALSE(Counted::HasInstance());
    EXPECT_EQ(Counted::GetInstance()->mSerial, first + 1);
    Counted::DestroyInstance();
    Counted::DestroyInstance();
    EXPECT_EQ(gCountedAlive.load(), 0);
}

std::atomic<bool> gFailNext{true};

class Fragile : public CSingleton<Fragile> {
public:
    Fragile()
    {
        // exchange returns the old value, so only the first construction throws.
        if (gFailNext.exchange(false))
            throw std::runtime_error("first construction fails");
    }
};

TEST(CSingleton, ThrowingConstructorLeavesNoInstanceAndReleasesTheMutex)
{
    EXPECT_THROW(Fragile::GetInstance(), std::runtime_error);
    EXPECT_FALSE(Fragile::HasInstance());
    Fragile* instance = nullptr;
    // If the mutex were still held after the exception, this call could not get through.
    EXPECT_NO_THROW(instance = Fragile::GetInstance());
    EXPECT_NE(instance, nullptr);
    Fragile::DestroyInstance();
}

class OtherType : public CSingleton<OtherType> {};

TEST(CSingleton, EachTypeHasItsOwnInstance)
{
    EXPECT_NE(static_cast<void*>(OtherType::GetInstance()), static_cast<void*>(Counted::GetInstance()));
    OtherType::DestroyInstance();
    Counted::DestroyInstance();
}

} // namespace
