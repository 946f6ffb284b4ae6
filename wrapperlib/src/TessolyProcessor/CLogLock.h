#pragma once
// A watchdog over a repeated piece of work: one thread of its own looks at the current pass
// every 50 ms and logs "Execution time too long : <name>" each whole second past the limit.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace Tessoly {
namespace WrapperLib {

class CLogLock {
public:
    static constexpr int32_t kStepMs = 50;

    CLogLock(const std::string& name, int32_t limitMs);
    ~CLogLock();
    CLogLock(const CLogLock&) = delete;
    CLogLock& operator=(const CLogLock&) = delete;

    void BeginPass();
    void EndPass();

    // Marks one pass for the life of the object.
    class Pass {
    public:
        explicit Pass(CLogLock& watchdog) : mWatchdog(watchdog) { mWatchdog.BeginPass(); }
        ~Pass() { mWatchdog.EndPass(); }

    private:
        CLogLock& mWatchdog;
    };

    // How many times a slow pass was reported, for tests.
    uint64_t GetReports() const { return mReports.load(); }

private:
    void Run();

    std::string mName;
    int32_t mLimit;
    std::atomic<uint64_t> mPass{0}; // odd while a pass runs
    std::atomic<uint64_t> mReports{0};
    std::mutex mMutex;
    std::condition_variable mWake;
    bool mStop = false;
    std::thread mThread;
};

} // namespace WrapperLib
} // namespace Tessoly
