#pragma once
// A VST2 effect made of one class of a VST3 factory: it owns that class's component and
// controller, connects them, answers the VST2 dispatcher from them and runs the component's
// processing from processReplacing.
//
// Threads: the dispatcher (but effProcessEvents) runs on the host's UI thread; processReplacing
// and effProcessEvents on its audio thread; setParameter and getParameter anywhere. The controller
// is only entered under one lock, from the UI thread or the adapter's own pump thread, which
// hands it the component's messages and the changes that arrived from the audio side.
#include "platform/vst2/Vst2Abi.h"
#include "platform/vst2/Vst2ComponentHandler.h"
#include "platform/vst2/Vst2LatestValues.h"
#include "platform/vst2/Vst2MidiInput.h"
#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Tessoly::Vst2 {

class Vst2HostApplication;
class Vst2QueuedConnection;

class Vst3ToVst2Adapter final : private Vst2ComponentHandler::Listener {
public:
    // Builds the effect of class `classId`. Takes over the caller's reference to `factory`, also
    // when it fails; null when the class cannot be created or initialised.
    static Vst3ToVst2Adapter* Create(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId,
                                     VstInt32 uniqueId, audioMasterCallback host);

    AEffect* GetEffect() { return &mEffect; }
    // The adapter behind an effect this layer made, else null.
    static Vst3ToVst2Adapter* FromEffect(AEffect* effect);

    Vst3ToVst2Adapter(const Vst3ToVst2Adapter&) = delete;
    Vst3ToVst2Adapter& operator=(const Vst3ToVst2Adapter&) = delete;

private:
    struct Parameter {
        Steinberg::Vst::ParamID id;
        Steinberg::int32 flags;
        std::string title;
        std::string units;
    };
    struct HostCall {
        VstInt32 opcode;
        VstInt32 index;
        float value;
    };

    // Takes the controller lock; the outermost scope hands queued host notifications to the host
    // after unlocking, so the host is never called back while the lock is held.
    class ControllerScope {
    public:
        explicit ControllerScope(Vst3ToVst2Adapter& adapter);
        ~ControllerScope();
        ControllerScope(const ControllerScope&) = delete;
        ControllerScope& operator=(const ControllerScope&) = delete;

    private:
        Vst3ToVst2Adapter& mAdapter;
    };

    Vst3ToVst2Adapter(Steinberg::IPluginFactory* factory, const Steinberg::TUID classId, VstInt32 uniqueId,
                      audioMasterCallback host);
    ~Vst3ToVst2Adapter();

    // Creation and teardown (Vst3ToVst2Adapter.cpp).
    bool Build();
    void ReadClassInfo();
    bool CreateComponentAndController();
    void ConnectAndSync();
    void SetUpBuses();
    void ReadParameters();
    void ReadPrograms();
    void RebuildMidiTable();
    void FillEffect();
    void Teardown();

    // Entry points and opcodes (Vst3ToVst2AdapterDispatch.cpp).
    static VstIntPtr DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt);
    static void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void ProcessAccumulatingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void ProcessDoubleProc(AEffect* effect, double** inputs, double** outputs, VstInt32 frames);
    static void SetParameterProc(AEffect* effect, VstInt32 index, float value);
    static float GetParameterProc(AEffect* effect, VstInt32 index);
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
    std::optional<VstIntPtr> DispatchOutsideController(VstInt32 opcode, VstIntPtr value, void* ptr, float opt);
    VstIntPtr DispatchUnderController(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);
    void Open();
    VstIntPtr CanDo(const char* text) const;

    // The controller lock, the pump and the held-back host calls (Vst3ToVst2AdapterPump.cpp).
    void PumpControllerLocked(bool hostThread);
    void StartPump();
    void StopPump();
    void PumpLoop();
    void SendToHost(VstInt32 opcode, VstInt32 index, float value);
    void FlushHostCalls();

    // Chunks (Vst3ToVst2AdapterState.cpp).
    VstIntPtr GetChunk(void** data);
    VstIntPtr SetChunk(const void* data, VstIntPtr size);

    // Parameters, programs and the controller's edits (Vst3ToVst2AdapterParameters.cpp).
    void SetParameter(VstInt32 index, float value);
    float GetParameter(VstInt32 index) const;
    VstIntPtr GetParamText(VstInt32 opcode, VstInt32 index, char* text);
    VstIntPtr StringToParameter(VstInt32 index, const char* text);
    void SetProgram(VstInt32 program);
    std::string GetProgramName(VstInt32 program);
    void RefreshValues();
    VstInt32 IndexOf(Steinberg::Vst::ParamID id) const;
    void QueueForProcessor(Steinberg::Vst::ParamID id, double value);
    void QueueForController(Steinberg::Vst::ParamID id, double value);
    static void MappedChangeToController(void* context, Steinberg::Vst::ParamID id, double value);
    // Vst2ComponentHandler::Listener
    void OnBeginEdit(Steinberg::Vst::ParamID id) override;
    void OnPerformEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    void OnEndEdit(Steinberg::Vst::ParamID id) override;
    void OnRestart(Steinberg::int32 flags) override;

    // Processing (Vst3ToVst2AdapterProcess.cpp).
    bool Resume();
    void Suspend();
    // Runs `change` (a rate or block size) with processing suspended around it when it runs.
    template <class F>
    void ChangeSuspended(F&& change)
    {
        const bool resumed = mResumed;
        if (resumed)
            Suspend();
        change();
        if (resumed)
            Resume();
    }
    void ProcessEvents(const VstEvents* events);
    void Render(float** inputs, float** outputs, VstInt32 frames, bool accumulate);
    void UpdateProcessContext();
    void DrainProcessorQueue();
    void FillSlice(VstInt32 start, VstInt32 length, bool last);
    void ForwardOutputChanges();

    AEffect mEffect{};
    audioMasterCallback mHost;
    Steinberg::IPluginFactory* mFactory;
    Steinberg::TUID mClassId{};
    std::unique_ptr<Vst2HostApplication> mHostContext;

    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    bool mControllerIsComponent = false;
    Steinberg::Vst::IMidiMapping* mMidiMapping = nullptr;
    Steinberg::Vst::IUnitInfo* mUnitInfo = nullptr;
    Steinberg::Vst::IConnectionPoint* mComponentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* mControllerConnection = nullptr;
    Vst2QueuedConnection* mToController = nullptr;
    Vst2ComponentHandler* mHandler = nullptr;
    bool mConnected = false;

    // What the class tells about itself.
    std::string mName;
    std::string mVendor;
    std::string mVersion;
    bool mIsInstrument = false;
    bool mHasEventInput = false;

    // The VST2 parameter list (hidden VST3 parameters left out) and its values as last set.
    std::vector<Parameter> mParameters;
    std::unordered_map<Steinberg::Vst::ParamID, VstInt32> mIndexOfId;
    std::unique_ptr<std::atomic<float>[]> mValues;
    Steinberg::Vst::ParamID mBypassId = Steinberg::Vst::kNoParamId;
    Steinberg::Vst::ParamID mProgramChangeId = Steinberg::Vst::kNoParamId;

    Steinberg::Vst::ProgramListID mProgramListId = Steinberg::Vst::kNoProgramListId;
    VstInt32 mProgramCount = 0; // of the program list; 0: one program of our own
    VstInt32 mCurrentProgram = 0;
    std::string mOwnProgramName = "Default";

    // Processing.
    std::vector<Steinberg::int32> mInputBusChannels;
    std::vector<Steinberg::int32> mOutputBusChannels;
    std::vector<Steinberg::Vst::AudioBusBuffers> mInputBuses;
    std::vector<Steinberg::Vst::AudioBusBuffers> mOutputBuses;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    std::vector<float> mScratch; // accumulating process: one max block per output channel
    VstInt32 mNumInputs = 0;
    VstInt32 mNumOutputs = 0;
    double mSampleRate = 44100.0;
    VstInt32 mMaxBlockSize = 1024;
    bool mResumed = false;
    std::atomic<bool> mActive{false};
    std::atomic<int> mInProcess{0};
    Steinberg::int64 mSamplePosition = 0;
    Steinberg::Vst::ProcessContext mContext{};
    Vst2MidiInput mMidiInput;
    Tessoly::Vst3::Host::EventList mEvents{1024};
    Tessoly::Vst3::Host::EventList mSliceEvents{1024};
    std::unique_ptr<Tessoly::Vst3::Host::ParameterChanges> mInputChanges;
    std::unique_ptr<Tessoly::Vst3::Host::ParameterChanges> mSliceChanges;
    std::unique_ptr<Tessoly::Vst3::Host::ParameterChanges> mOutputChanges;
    // Every controller parameter, hidden ones too, has a slot for the newest value on its way to
    // the processor and one for the controller.
    std::vector<Steinberg::Vst::ParamID> mSlotIds;
    std::unordered_map<Steinberg::Vst::ParamID, std::size_t> mSlotOfId;
    Vst2LatestValues mToProcessor;
    Vst2LatestValues mToControllerValues;
    // What the processor changed itself (a mapped MIDI controller), for the host to record.
    Vst2LatestValues mToHostAutomation;
    std::atomic<int> mDroppedEvents{0};

    // Controller side.
    std::recursive_mutex mControllerMutex;
    std::atomic<std::thread::id> mControllerOwner{};
    int mControllerDepth = 0;
    std::mutex mHostCallMutex;
    std::vector<HostCall> mHostCalls;
    std::atomic<bool> mHostNotifications{false};
    std::atomic<bool> mRestoring{false};
    std::vector<std::uint8_t> mChunk;

    std::thread mPump;
    std::mutex mPumpMutex;
    std::condition_variable mPumpWake;
    bool mPumpStop = false;
};

} // namespace Tessoly::Vst2
