#include "soundengine/src/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace {

// Beyond this the builds gain little, and each thread holds its own temporary tables.
constexpr unsigned kMostThreads = 6;

} // namespace

void ParallelFor(int count, const std::function<void(int)>& piece)
{
    if (count <= 0)
        return;
    std::atomic<int> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                piece(i);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min({cores, kMostThreads, static_cast<unsigned>(count)}) - 1;
    std::vector<std::thread> threads;
    try {
        threads.reserve(helpers);
        for (unsigned t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (...) {
        // Fewer helpers than asked for: the pieces are shared among those that started.
    }
    work();
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Processor
} // namespace Tessoly
