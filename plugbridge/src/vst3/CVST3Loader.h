#pragma once
// The host side of the one VST3 instance a CFakeHostVST3 runs: creates processor and controller
// from the factory, initialises and connects them, sets up processing, buses, event lists and
// the MIDI tables, runs the process calls, and moves parameter changes between the AAX side,
// the processor and the controller. Towards the plug-in it is the host application, the
// component handler and the unit handler.
#include "plugbridge/src/vst3/ChangeRing.h"
#include "plugbridge/src/vst3/MidiTables.h"

#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace Tessoly::Plugbridge {

class Plugbridge_Parameters;

class CVST3Loader : public Steinberg::Vst::IHostApplication,
                    public Steinberg::Vst::IComponentHandler,
                    public Steinberg::Vst::IUnitHandler {
public:
    static constexpr Steinberg::int32 kMaxEvents = 2048;
    static constexpr double kInitialSampleRate = 44100.0;
    static constexpr Steinberg::int32 kInitialMaxBlock = 256;

    // Creates the instances and initialises them; gives back one factory reference at the end.
    CVST3Loader(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo,
                Plugbridge_Parameters* owner);
    ~CVST3Loader();
    CVST3Loader(const CVST3Loader&) = delete;
    CVST3Loader& operator=(const CVST3Loader&) = delete;

    // Main thread: sets the plug-in up for this rate and longest block when they differ from its
    // set-up (deactivated meanwhile, no block running).
    void SetupProcessing(double sampleRate, Steinberg::int32 maxBlock);
    // Audio thread: asks the main thread to set up again for a new host rate.
    void RequestSampleRate(double sampleRate);
    // Main thread, the effect's 50 ms timer: delivers changes to the controller and applies the
    // set-ups and rebuilds that were asked for from the audio thread.
    void OnTimer();
    // Main thread: queued for the controller (by the timer) and the processor (next block).
    void AddInputChange(Steinberg::Vst::ParamID id, double value, Steinberg::int32 offset);

    // Audio thread, per AAX block: BeginBlock, then for each part of at most MaxBlock() samples
    // SetBuffers + Process, then EndBlock.
    void BeginBlock();
    void SetBuffers(float* const* inputs, int inputCount, float* const* outputs, int outputCount,
                    Steinberg::int32 offset);
    void Process(Steinberg::int32 samples);
    void EndBlock();

    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    Steinberg::Vst::IEditController* Controller() const { return mController; }
    Steinberg::Vst::ProcessContext& Context() { return mContext; }
    Vst3::Host::EventList* InputEvents() const { return mInputEvents.get(); }
    Vst3::Host::ParameterChanges& InputChanges() { return mInputChanges; }
    ChangeRing& OutputRing() { return mOutputRing; }
    // The tables taken for the block in progress (between BeginBlock and EndBlock).
    const MidiTable* BlockMidiTables() const { return mBlockTables; }
    Steinberg::int32 ProgramChangeParameter(int channel) const { return mProgramChange[static_cast<size_t>(channel)]; }
    Steinberg::int32 ParameterCount() const { return mParameterCount; }
    Steinberg::int32 MaxBlock() const { return mSetupMaxBlock.load(); }
    double SetupSampleRate() const { return mSetupRate.load(); }

    // IHostApplication
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    // IComponentHandler
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    // IUnitHandler
    Steinberg::tresult PLUGIN_API notifyUnitSelection(Steinberg::Vst::UnitID unitId) override;
    Steinberg::tresult PLUGIN_API notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                                          Steinberg::int32 programIndex) override;
    // FUnknown: the owner deletes the loader; counting does nothing.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct BusSet {
        std::vector<Steinberg::Vst::AudioBusBuffers> buffers;
        std::vector<std::vector<float*>> channels;
        uint64_t mask = 0;
    };

    bool Init();
    void CreateInstances(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo);
    void ApplyProcessSetup(double sampleRate, Steinberg::int32 maxBlock);
    void BuildProgramChangeTable();
    void BuildMidiMappingTables();
    void SetupBuses();
    void ActivateMainBuses(Steinberg::Vst::BusDirection direction, BusSet& set);
    void RebuildBuses();
    bool OnAudioThread() const;
    std::string DecimalId(Steinberg::Vst::ParamID id) const;

    Plugbridge_Parameters* mOwner;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    bool mComponentInitialised = false;
    bool mControllerInitialised = false;
    bool mConnected = false;
    bool mActive = false;
    std::atomic<bool> mProcessing{false};

    Steinberg::Vst::ProcessData mProcessData{};
    Steinberg::Vst::ProcessContext mContext{};
    BusSet mInputBuses, mOutputBuses;
    std::vector<float> mSilentInput, mDiscardedOutput; // for channels the AAX side does not provide
    Vst3::Host::ParameterChanges mInputChanges, mOutputChanges;
    std::unique_ptr<Vst3::Host::EventList> mInputEvents, mOutputEvents;
    ChangeRing mProcessorRing, mOutputRing, mControllerRing;
    Steinberg::int32 mParameterCount = 0;

    MidiTables mMidiTables;
    const MidiTable* mBlockTables = nullptr;
    std::array<Steinberg::int32, kMidiChannels> mProgramChange{};

    std::atomic<double> mSetupRate{0.0};
    std::atomic<Steinberg::int32> mSetupMaxBlock{0};
    std::atomic<double> mRequestedRate{0.0};
    std::atomic<Steinberg::int32> mPendingRestart{0};
    std::atomic<std::thread::id> mAudioThread{};
};

} // namespace Tessoly::Plugbridge
