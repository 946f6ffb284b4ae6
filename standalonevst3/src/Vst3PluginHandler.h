#pragma once
// The component handler the hosted controller reports its edits to. Edits collect in one of two
// halves of parameter changes; the audio side swaps halves once per block and hands the one it
// took to the processor. The audio side never waits: when the message thread holds the halves,
// the block goes without changes and the edits stay pending for the next one.
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Tessoly::Standalone {

// One half: the changes and, per parameter id below the capacity, the index of its queue.
struct Vst3ParamEditionStruct {
    explicit Vst3ParamEditionStruct(Steinberg::int32 capacity);
    virtual ~Vst3ParamEditionStruct() = default;
    // Adds a point; a queue that is full takes the value at its last offset, so the newest wins.
    bool AddPoint(Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue value);
    void Clear();

    Vst3::Host::ParameterChanges changes;
    std::vector<Steinberg::int32> queueOfId;
};

class Vst3PluginHandler : public Steinberg::Vst::IComponentHandler {
public:
    // Points a parameter's queue holds per block: edits use offset 0, MIDI controllers their
    // sample offsets.
    static constexpr Steinberg::int32 kPointsPerQueue = 32;
    // Queues beyond the controller's parameter count, for ids that are not indexes.
    static constexpr Steinberg::int32 kSpareQueues = 64;

    explicit Vst3PluginHandler(Steinberg::int32 parameterCount);
    virtual ~Vst3PluginHandler();

    // The controller the handler serves for restartComponent; null detaches it. Message thread.
    void SetController(Steinberg::Vst::IEditController* controller);
    // Called when the controller's MIDI controller assignments may have changed.
    void SetMidiMappingChanged(std::function<void()> onChanged) { mOnMidiMappingChanged = std::move(onChanged); }

    // Audio thread: swaps the halves when it can and returns the half for this block. The
    // audio side may add its own points to it until the next call.
    Vst3ParamEditionStruct& SwapParameterChanges();
    Vst3ParamEditionStruct& Current() { return *mHalves[mCurrent]; }
    // Edits reported so far (performEdit calls), from any thread.
    Steinberg::uint64 EditCount() const { return mEdits.load(std::memory_order_relaxed); }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    Steinberg::tresult RestartOnMessageThread(Steinberg::int32 flags);
    void ResendAllValues();

    std::atomic<Steinberg::int32> mRefCount{1};
    Steinberg::Vst::IEditController* mController = nullptr;
    std::function<void()> mOnMidiMappingChanged;
    std::unique_ptr<Vst3ParamEditionStruct> mHalves[2];
    // Read by the audio side only; the write half is the other one.
    int mCurrent = 0;
    // Held by the message thread while it writes the write half, taken without waiting by the swap.
    std::atomic_flag mBusy = ATOMIC_FLAG_INIT;
    std::atomic<Steinberg::uint64> mEdits{0};
};

} // namespace Tessoly::Standalone
