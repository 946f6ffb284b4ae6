// Calls made on several threads at once, for tests of counts that threads change together: each
// thread starts when all are ready, and what every call returned is gathered.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Tessoly::Testing {

// Runs `call` `callsPerThread` times on each of `threads` threads started together; returns
// every value it returned, sorted.
template <class Result, class Call>
std::vector<Result> SortedResultsOfContendedCalls(int threads, int callsPerThread, Call call)
{
    std::vector<std::vector<Result>> returned(static_cast<size_t>(threads));
    std::atomic<int> ready{0};
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            std::vector<Result>& mine = returned[static_cast<size_t>(t)];
            mine.reserve(static_cast<size_t>(callsPerThread));
            ++ready;
            while (ready.load() < threads) {}
            for (int i = 0; i < callsPerThread; ++i)
                mine.push_back(call());
        });
    for (std::thread& t : running)
        t.join();
    std::vector<Result> all;
    for (const auto& r : returned)
        all.insert(all.end(), r.begin(), r.end());
    std::sort(all.begin(), all.end());
    return all;
}

// How many places of sorted `values` do not hold 1, 2, 3, ... in turn: 0 when every count from 1
// to the number of values was returned exactly once.
template <class Value>
int CountsNotEachReturnedOnce(const std::vector<Value>& values)
{
    int wrong = 0;
    for (size_t i = 0; i < values.size(); ++i)
        wrong += values[i] != static_cast<Value>(i + 1) ? 1 : 0;
    return wrong;
}

} // namespace Tessoly::Testing
