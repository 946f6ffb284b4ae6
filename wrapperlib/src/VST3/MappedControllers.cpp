/*
 * Turns helper parameter changes into changes of the assigned targets while a block runs. Map
 * first picks up a newly published table, then applies the host's helper points and the forwarded
 * moves through Apply, which fills one Queue per moved target. If anything was mapped, Map returns
 * this object as the block's change list, and EndBlock must follow before the next Map, or the old
 * points would show up again. Other threads meet the audio thread through the three-slot table
 * exchange, the forward queue and the atomic report flags that TakeReports collects.
 */
#include "wrapperlib/src/VST3/MappedControllers.h"

#include <cmath>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {
// With mBack 1 and mMiddle 2, publishing stores 5 (index 1 plus the mark) and hands slot 2 back to
// the writer. The reader then swaps in its 0 without the mark and gets slot 1.
constexpr uint32_t kNewTable = 4; // beside the middle table's index
constexpr uint32_t kIndexMask = 3;
} // namespace

MappedControllers::MappedControllers() : mTables(new MidiMappingTable[3]) {}

MappedControllers::~MappedControllers() = default;

// Sizes all storage and clears pending moves and reports. The tables, the block counter and
// mHostDelivers keep their state.
void MappedControllers::Reset(int32_t firstHelper)
{
    // Without helper parameters nothing is mapped.
    mEnabled = firstHelper > 0;
    mFirstHelper = mEnabled ? static_cast<uint32_t>(firstHelper) : 0;
    // Targets are the ids below the first helper, so with firstHelper 100 there are targets 0 to
    // 99, and id 100 is helper 0.
    mTargetCount = mFirstHelper;
    mQueues.assign(mTargetCount, Queue());
    // -1 means the target has no queue in the current block.
    mQueueOfTarget.assign(mTargetCount, -1);
    mQueueCount = 0;
    mHost = nullptr;
    mHelperMoved.reset(new std::atomic<bool>[MidiMappingTable::kHelpers]);
    // Before C++20 a default-constructed atomic holds no defined value, so each flag is stored
    // explicitly.
    for (uint32_t i = 0; i < MidiMappingTable::kHelpers; ++i)
        mHelperMoved[i].store(false);
    const uint32_t targets = mTargetCount > 0 ? mTargetCount : 1;
    mTargetValue.reset(new std::atomic<float>[targets]);
    mTargetMoved.reset(new std::atomic<bool>[targets]);
    for (uint32_t i = 0; i < targets; ++i) {
        mTargetValue[i].store(0.f);
        mTargetMoved[i].store(false);
    }
    mAnyHelperMoved.store(false);
    mAnyTargetMoved.store(false);
    Forwarded f{};
    // Popping makes this thread the queue's consumer, a role that belongs to Map while blocks run.
    while (mForwarded.pop(f)) {}
}

bool MappedControllers::TakeTable(const void* data, uint32_t size)
{
    std::lock_guard<std::mutex> lock(mWriterMutex);
    // Parsing goes into the back slot, which the audio thread does not read. Rejected data is
    // therefore never published, and the table in use stays.
    if (!mTables[mBack].FromBytes(data, size))
        return false;
    // The release half makes the finished table visible to the reader before its index. The
    // acquire half makes the returned slot ready for rewriting.
    mBack = mMiddle.exchange(mBack | kNewTable, std::memory_order_acq_rel) & kIndexMask;
    mHasTable.store(true, std::memory_order_release);
    return true;
}

bool MappedControllers::Forward(uint32_t helper, float value)
{
    if (helper >= MidiMappingTable::kHelpers || mHostDelivers.load(std::memory_order_relaxed))
        return true; // the host's own delivery to the processor has it already
    // The queue allows a single producer, so the lock makes calls from several threads count as
    // one. It also keeps the block stamps in rising order.
    std::lock_guard<std::mutex> lock(mWriterMutex);
    return mForwarded.push(Forwarded{helper, value, mBlock.load(std::memory_order_relaxed)});
}

// Returns the host's own list when nothing was mapped, otherwise this object, which stays valid as
// the block's list until EndBlock.
Vst::IParameterChanges* MappedControllers::Map(Vst::IParameterChanges* host, Vst::IParameterChanges* output,
                                               std::atomic<float>* values, uint32_t count)
{
    // Counted before the early returns, so that the stamps of forwarded moves measure blocks even
    // while there is no table.
    const uint64_t block = mBlock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (!mEnabled || !mHasTable.load(std::memory_order_acquire) || values == nullptr)
        return host;
    // The mark is tested first because an unconditional exchange would bring back an older table
    // in blocks without a new one.
    if (mMiddle.load(std::memory_order_acquire) & kNewTable)
        mFront = mMiddle.exchange(mFront, std::memory_order_acq_rel) & kIndexMask;
    const MidiMappingTable& table = mTables[mFront];

    const int32 queues = host != nullptr ? host->getParameterCount() : 0;
    for (int32 q = 0; q < queues; ++q) {
        Vst::IParamValueQueue* queue = host->getParameterData(q);
        if (queue == nullptr)
            continue;
        const Vst::ParamID id = queue->getParameterId();
        // Other parameters need no work here, as they reach the engine through the host's part of
        // the list.
        if (id < mFirstHelper || id - mFirstHelper >= MidiMappingTable::kHelpers)
            continue;
        // Set before the forwarded moves are looked at, so that those waiting are dropped in this
        // same block. Nothing in the class clears it again.
        mHostDelivers.store(true, std::memory_order_relaxed);
        for (int32 p = 0, points = queue->getPointCount(); p < points; ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // The range test also turns away NaN, for which both comparisons are false.
            if (queue->getPoint(p, offset, value) == kResultOk && value >= 0.0 && value <= 1.0)
                Apply(table, id - mFirstHelper, offset, static_cast<float>(value), values, count);
        }
    }

    // Moves only the controller heard of wait two blocks: a host that delivers them here too
    // has done so by then, and they are dropped.
    while (mForwarded.read_available() > 0) {
        const Forwarded f = mForwarded.front();
        // A move stamped 10 waits in block 11, since 12 > 11, and is applied in block 12. Stamps
        // do not fall along the queue, so the first one that is too young ends the loop.
        if (!mHostDelivers.load(std::memory_order_relaxed) && f.mBlock + kForwardDelayBlocks > block)
            break;
        mForwarded.pop();
        if (!mHostDelivers.load(std::memory_order_relaxed))
            Apply(table, f.mHelper, 0, f.mValue, values, count);
    }

    if (mQueueCount == 0)
        return host;
    // The host's output gets just the last point of each target, while the engine sees them all. A
    // queue in use holds at least one point, so mCount - 1 is a valid index.
    if (output != nullptr)
        for (int32_t i = 0; i < mQueueCount; ++i) {
            const Queue& q = mQueues[static_cast<size_t>(i)];
            int32 index = 0;
            int32 point = 0;
            if (Vst::IParamValueQueue* out = output->addParameterData(q.mId, index))
                out->addPoint(q.mOffsets[q.mCount - 1], q.mValues[q.mCount - 1], point);
        }
    mHost = host;
    return this;
}

// Applies one helper move: reports the helper, lets the table compute the target's new value, then
// adds it to the target's queue and to the reports.
void MappedControllers::Apply(const MidiMappingTable& table, uint32_t helper, int32 offset, float value,
                              std::atomic<float>* values, uint32_t count)
{
    // This comes before the target check, so a helper without an assignment is reported too. The
    // summary flag is raised after the helper's own flag, because TakeReports clears it first and
    // then scans.
    if (!table.IsIgnored(helper) && !mHelperMoved[helper].exchange(true, std::memory_order_acq_rel))
        mAnyHelperMoved.store(true, std::memory_order_release);
    const MidiMappingTable::Entry& e = table.GetEntry(helper);
    if (e.mTarget < 0 || static_cast<uint32_t>(e.mTarget) >= mTargetCount || static_cast<uint32_t>(e.mTarget) >= count)
        return;
    uint32_t target = 0;
    float result = 0.f;
    const float current = values[e.mTarget].load(std::memory_order_relaxed);
    if (!table.Apply(helper, value, current, target, result) || !std::isfinite(result))
        return;
    // NaN would pass through this clamp unchanged, hence the isfinite test before it. A result of
    // 1.2 becomes 1.
    result = result < 0.f ? 0.f : (result > 1.f ? 1.f : result);
    // The next move of a relative controller in this block starts from here.
    values[target].store(result, std::memory_order_relaxed);

    // The first move of a target in a block claims the next free queue. There is one queue per
    // target, so they cannot run out. A reused queue still holds old points, and resetting mCount
    // hides them.
    int32_t& slot = mQueueOfTarget[target];
    if (slot < 0) {
        slot = mQueueCount++;
        Queue& q = mQueues[static_cast<size_t>(slot)];
        q.mId = target;
        q.mCount = 0;
    }
    mQueues[static_cast<size_t>(slot)].Add(offset, result);

    // The value is stored before its flag, so whoever takes the flag reads this value or a newer
    // one.
    mTargetValue[target].store(result, std::memory_order_relaxed);
    if (!mTargetMoved[target].exchange(true, std::memory_order_acq_rel))
        mAnyTargetMoved.store(true, std::memory_order_release);
}

void MappedControllers::EndBlock()
{
    // Resets just the targets that moved, which keeps the cost independent of the number of
    // parameters.
    for (int32_t i = 0; i < mQueueCount; ++i)
        mQueueOfTarget[mQueues[static_cast<size_t>(i)].mId] = -1;
    mQueueCount = 0;
    mHost = nullptr;
}

// Entries of targets and values belong together by index. The vectors may grow here, so this is
// not for the audio thread.
bool MappedControllers::TakeReports(bool& fromHost, std::vector<uint16_t>& helpers, std::vector<uint32_t>& targets,
                                    std::vector<float>& values)
{
    helpers.clear();
    targets.clear();
    values.clear();
    fromHost = mHostDelivers.load(std::memory_order_relaxed);
    // Clearing the summary flag before the scan means that a move arriving during the scan is
    // either picked up now or raises the flag for the next call. The pointer is null until Reset
    // has run.
    if (mHelperMoved && mAnyHelperMoved.exchange(false, std::memory_order_acq_rel))
        for (uint32_t h = 0; h < MidiMappingTable::kHelpers; ++h)
            if (mHelperMoved[h].exchange(false, std::memory_order_acq_rel))
                helpers.push_back(static_cast<uint16_t>(h));
    if (mTargetMoved && mAnyTargetMoved.exchange(false, std::memory_order_acq_rel))
        for (uint32_t t = 0; t < mTargetCount; ++t)
            if (mTargetMoved[t].exchange(false, std::memory_order_acq_rel)) {
                targets.push_back(t);
                values.push_back(mTargetValue[t].load(std::memory_order_relaxed));
            }
    return !helpers.empty() || !targets.empty();
}

int32 PLUGIN_API MappedControllers::getParameterCount()
{
    return (mHost != nullptr ? mHost->getParameterCount() : 0) + mQueueCount;
}

Vst::IParamValueQueue* PLUGIN_API MappedControllers::getParameterData(int32 index)
{
    const int32 hostCount = mHost != nullptr ? mHost->getParameterCount() : 0;
    if (index < 0)
        return nullptr;
    if (index < hostCount)
        return mHost->getParameterData(index);
    // With 3 host queues and 2 mapped ones, index 3 gives mQueues[0], index 4 gives mQueues[1] and
    // index 5 gives null.
    index -= hostCount;
    return index < mQueueCount ? &mQueues[static_cast<size_t>(index)] : nullptr;
}

// The combined list is read-only for its users, so adding a queue is refused.
Vst::IParamValueQueue* PLUGIN_API MappedControllers::addParameterData(const Vst::ParamID&, int32& index)
{
    index = -1;
    return nullptr;
}

tresult PLUGIN_API MappedControllers::queryInterface(const TUID iid, void** obj)
{
    // The pointer handed out carries no ownership, since addRef and release count nothing. The
    // object lives as long as its owner keeps it.
    if (FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// Points stay in offset order; when the queue is full the newest value replaces its last.
void MappedControllers::Queue::Add(int32 offset, double value)
{
    // A point that comes too early is moved to the last offset: after one at 100, a point at 40
    // lands on 100 and replaces the value there.
    if (mCount > 0 && offset < mOffsets[mCount - 1])
        offset = mOffsets[mCount - 1];
    if (mCount > 0 && (mCount == kPointsPerTarget || offset == mOffsets[mCount - 1])) {
        mOffsets[mCount - 1] = offset;
        mValues[mCount - 1] = value;
        return;
    }
    mOffsets[mCount] = offset;
    mValues[mCount] = value;
    ++mCount;
}

tresult PLUGIN_API MappedControllers::Queue::getPoint(int32 index, int32& offset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kResultFalse;
    offset = mOffsets[index];
    value = mValues[index];
    return kResultOk;
}

tresult PLUGIN_API MappedControllers::Queue::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<Vst::IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace WrapperLib
} // namespace Tessoly
