#pragma once
// What went wrong on the audio thread, reported without logging there: the audio thread
// counts every fault and queues a small record of those tied to a parameter, and the working
// thread writes the log lines, once per parameter for those, once a pass for the others.
#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>

namespace Tessoly {
namespace WrapperLib {

class AudioThreadIssues {
public:
    enum Kind : uint32_t {
        kNotSetUp,
        kBadEngine,
        kUnknownParam,
        kNotConnected,
        kCannotMap,
        kParamOverflow,
        kMidiOverflow,
        kReadError,
        kNoOutputBus,
        kChannels,
        kBlockTooLong,
        kOutputOverflow,
        kOutputQueueFull,
        kKinds
    };

    // Audio thread only; never blocks, allocates or logs.
    void Report(Kind kind, uint32_t id = 0, int64_t value = 0) noexcept;
    // Working thread only: logs what was reported since the last call.
    void LogReported();

    uint64_t GetReported(Kind kind) const { return mCounts[kind].load(std::memory_order_relaxed); }

private:
    struct Issue {
        Kind mKind;
        uint32_t mId;
        int64_t mValue;
    };
    boost::lockfree::spsc_queue<Issue, boost::lockfree::capacity<512>> mIssues;
    std::atomic<uint64_t> mCounts[kKinds] = {};
    uint64_t mCountsLogged[kKinds] = {}; // working thread only
    std::atomic<uint64_t> mLost{0};
    uint64_t mLostLogged = 0;
    std::set<std::pair<uint32_t, uint64_t>> mLogged;
};

} // namespace WrapperLib
} // namespace Tessoly
