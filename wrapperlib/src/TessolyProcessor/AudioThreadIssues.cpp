/*
 * Separates noticing a fault on the audio thread from writing it to the log. Report only raises a
 * counter and, for faults tied to an id or a value, queues a small record. LogReported later
 * drains the queue, drops what it has logged before, adds one entry for each block-wide kind whose
 * count has changed, and writes the texts. Its memory of what was logged has no lock here, so its
 * calls must not overlap.
 */
#include "wrapperlib/src/TessolyProcessor/AudioThreadIssues.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <vector>

namespace Tessoly {
namespace WrapperLib {

namespace {
// Faults tied to a parameter (or a value) are written once each; the others once a pass.
bool IsPerId(AudioThreadIssues::Kind kind)
{
    using K = AudioThreadIssues;
    // A kind whose message uses the id or the value must be listed here, because LogReported fills
    // in zeros for the others. A listed kind reaches the log only through the queue.
    return kind == K::kUnknownParam || kind == K::kNotConnected || kind == K::kCannotMap || kind == K::kChannels ||
           kind == K::kNotSetUp || kind == K::kBadEngine || kind == K::kNoOutputBus || kind == K::kBlockTooLong;
}
} // namespace

void AudioThreadIssues::Report(Kind kind, uint32_t id, int64_t value) noexcept
{
    // Relaxed order is enough: the counter stands alone and no other data is read on the strength
    // of it.
    mCounts[kind].fetch_add(1, std::memory_order_relaxed);
    // A block-wide fault is known by its count alone: a burst of them cannot fill the queue.
    if (!IsPerId(kind))
        return;
    // When the queue is full the record is dropped and only counted, so the audio thread does not
    // wait for room.
    if (!mIssues.push(Issue{kind, id, value}))
        mLost.fetch_add(1, std::memory_order_relaxed);
}

void AudioThreadIssues::LogReported()
{
    CLog* log = CLog::GetInstance();
    std::vector<Issue> issues;
    Issue issue{};
    while (mIssues.pop(issue)) {
        // The id takes the upper half and the value the lower: id 2 with value 5 gives
        // 0x0000000200000005.
        const uint64_t key = (static_cast<uint64_t>(issue.mId) << 32) ^ static_cast<uint64_t>(issue.mValue);
        // The set is not emptied between passes, so the same kind, id and value is logged once,
        // however often it is reported.
        if (mLogged.insert({issue.mKind, key}).second)
            issues.push_back(issue);
    }
    for (uint32_t k = 0; k < kKinds; ++k) {
        // The count is read once and that same number is remembered, so a fault arriving in
        // between shows up in the next pass. A rise from 3 to 7 gives one line, not four.
        const uint64_t count = mCounts[k].load(std::memory_order_relaxed);
        if (!IsPerId(static_cast<Kind>(k)) && count != mCountsLogged[k])
            issues.push_back(Issue{static_cast<Kind>(k), 0, 0});
        mCountsLogged[k] = count;
    }
    for (const Issue& issue : issues) {
        // The table is touched only if it already exists; otherwise the name stays empty.
        // Block-wide entries carry id 0, but their messages do not use the name.
        const std::string name = ParameterDescriptors::HasInstance()
                                     ? ParameterDescriptors::GetInstance()->GetDescriptor(issue.mId).mName
                                     : "";
        switch (issue.mKind) {
        case kNotSetUp: log->Error("message", ZEM_LOG_LOCATION, "you need to call setup first"); break;
        case kBadEngine:
            log->Error("process", ZEM_LOG_LOCATION,
                       "This function be called from the audio thread, OR the audio thread ID is wrong which means "
                       "another functions has been called from the wrong thread");
            break;
        case kUnknownParam: log->Error("process", ZEM_LOG_LOCATION, "error paramid unknown ", issue.mId); break;
        case kNotConnected:
            log->Error("process", ZEM_LOG_LOCATION, "can't forward parameter ", name,
                       " as it was not connected to a processor param");
            break;
        case kCannotMap: log->Error("parameters", ZEM_LOG_LOCATION, "couldnot map ", name); break;
        case kParamOverflow:
            log->Error("process", ZEM_LOG_LOCATION,
                       "too many param messages in input, overflow, some message are ignored");
            break;
        case kMidiOverflow:
            log->Error("process", ZEM_LOG_LOCATION,
                       "too many midi messages in input, overflow, some message are ignored");
            break;
        case kReadError: log->Error("process", ZEM_LOG_LOCATION, "error when reading event"); break;
        case kNoOutputBus: log->Info("process", ZEM_LOG_LOCATION, "no output bus ..."); break;
        case kChannels: log->Info("process", ZEM_LOG_LOCATION, "nb of channels not supported: ", issue.mValue); break;
        case kBlockTooLong:
            log->Error("process", ZEM_LOG_LOCATION,
                       "block too long for the scratch buffers, not rendered: ", issue.mValue);
            break;
        case kOutputOverflow: log->Error("process", ZEM_LOG_LOCATION, "overflow too many output messages"); break;
        case kOutputQueueFull:
            log->Error("process", ZEM_LOG_LOCATION, "engine output dropped: its queue is full");
            break;
        // This value is the number of kinds, not a fault, and is never queued by the loop above.
        case kKinds: break;
        }
    }
    const uint64_t lost = mLost.load(std::memory_order_relaxed);
    // Logs only the growth since the last pass: a total of 12 after 5 already logged is written as
    // 7.
    if (lost != mLostLogged) {
        log->Error("process", ZEM_LOG_LOCATION, "audio thread reports lost: ", lost - mLostLogged);
        mLostLogged = lost;
    }
}

} // namespace WrapperLib
} // namespace Tessoly
