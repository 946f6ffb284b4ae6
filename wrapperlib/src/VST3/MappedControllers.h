#pragma once
// Mapped MIDI controllers as the audio processor applies them. Hosts deliver a mapped
// controller as a change of its helper parameter: to the processor in its block, to the
// controller, or to both. The processor is the one place where a move is applied, once: a
// helper change in the block becomes a change of the assigned parameter at the same sample
// offset, for the engine and in the block's output changes for the host, and is reported to the
// controller (for learning and the editor). A move the controller alone heard of is forwarded
// here and applied two blocks later, unless the host turns out to deliver moves to the
// processor itself. Storage is made once in Reset; nothing on the audio thread allocates or
// locks.
#include "wrapperlib/src/Midi/MidiMappingTable.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <boost/lockfree/spsc_queue.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class MappedControllers : public Steinberg::Vst::IParameterChanges {
public:
    MappedControllers();
    ~MappedControllers();

    // Helpers are the ids firstHelper .. firstHelper + 2047; targets lie below firstHelper.
    // Not while a block runs.
    void Reset(int32_t firstHelper);

    // Any thread but the audio thread (calls are serialised here).
    bool TakeTable(const void* data, uint32_t size);
    // A move the controller heard of; false when there is no room for it.
    bool Forward(uint32_t helper, float value);

    // Audio thread. `values` holds the processor's copy of every host parameter (count of them);
    // the targets' copies are updated as moves are applied. Returns the block's changes with
    // the mapped ones after the host's; EndBlock forgets them.
    Steinberg::Vst::IParameterChanges* Map(Steinberg::Vst::IParameterChanges* host,
                                           Steinberg::Vst::IParameterChanges* output, std::atomic<float>* values,
                                           uint32_t count);
    void EndBlock();

    // Working thread: the helpers moved and the targets' newest values since the last call.
    // False when nothing moved.
    bool TakeReports(bool& fromHost, std::vector<uint16_t>& helpers, std::vector<uint32_t>& targets,
                     std::vector<float>& values);

    // IParameterChanges: the host's queues, then one per moved target.
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    static constexpr int32_t kPointsPerTarget = 64;
    static constexpr uint32_t kForwardCapacity = 1024;
    static constexpr uint64_t kForwardDelayBlocks = 2;

    class Queue : public Steinberg::Vst::IParamValueQueue {
    public:
        Steinberg::Vst::ParamID mId = 0;
        int32_t mCount = 0;
        Steinberg::int32 mOffsets[kPointsPerTarget] = {};
        double mValues[kPointsPerTarget] = {};
        void Add(Steinberg::int32 offset, double value);
        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
        {
            return Steinberg::kResultFalse;
        }
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }
    };
    struct Forwarded {
        uint32_t mHelper;
        float mValue;
        uint64_t mBlock;
    };

    void Apply(const MidiMappingTable& table, uint32_t helper, Steinberg::int32 offset, float value,
               std::atomic<float>* values, uint32_t count);

    bool mEnabled = false; // set by Reset when there are helpers
    uint32_t mFirstHelper = 0;
    uint32_t mTargetCount = 0;

    // The table: written into the back copy, swapped with the middle one; the audio thread
    // takes the middle one when it is marked new.
    std::mutex mWriterMutex;
    std::unique_ptr<MidiMappingTable[]> mTables; // three
    uint32_t mBack = 1;
    uint32_t mFront = 0;
    std::atomic<uint32_t> mMiddle{2};
    std::atomic<bool> mHasTable{false};

    boost::lockfree::spsc_queue<Forwarded, boost::lockfree::capacity<kForwardCapacity>> mForwarded;
    std::atomic<uint64_t> mBlock{0};
    std::atomic<bool> mHostDelivers{false};

    // The block's mapped changes.
    std::vector<Queue> mQueues;
    std::vector<int32_t> mQueueOfTarget;
    int32_t mQueueCount = 0;
    Steinberg::Vst::IParameterChanges* mHost = nullptr;

    // Reports for the working thread: latest values, never a queue that could fill.
    std::unique_ptr<std::atomic<bool>[]> mHelperMoved;
    std::atomic<bool> mAnyHelperMoved{false};
    std::unique_ptr<std::atomic<float>[]> mTargetValue;
    std::unique_ptr<std::atomic<bool>[]> mTargetMoved;
    std::atomic<bool> mAnyTargetMoved{false};
};

} // namespace WrapperLib
} // namespace Tessoly
