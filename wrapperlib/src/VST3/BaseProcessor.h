#pragma once
// The plug-in's VST3 audio processor: declares its buses, loads the content description once
// per process, hosts the sound engines and their exchange, keeps the processor-side copy of
// every parameter value, renders host blocks and keeps its state as a preset.
#include "wrapperlib/src/Params/InternalParamValues.h"
#include "wrapperlib/src/TessolyProcessor/IExchangeProcessor.h"
#include "wrapperlib/src/VST3/HeldParameterChanges.h"

#include "platform/vst3/AudioEffect.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Tessoly {
namespace WrapperLib {

class MappedControllers;
class PlugInsManager;
class PlugInsRunner;
class ProcessDataManager;

class BaseProcessor : public Vst3::AudioEffect, public IExchangeProcessor {
public:
    BaseProcessor();
    ~BaseProcessor() override;

    static Steinberg::FUnknown* createInstance(void* context);

    virtual bool StoreInternalData(const void* data, uint32_t size, uint32_t id);
    virtual void ProcessEngines(Steinberg::Vst::ProcessData& data);
    virtual void UpdateSilenceFlags(Steinberg::Vst::ProcessData& data);

    // IExchangeProcessor
    bool SendMessageToController(const void* data, uint32_t size, uint32_t id) override;
    float GetVstValue(uint32_t id) override;
    bool SetVstValue(uint32_t id, float value, int32_t notifyType) override;
    bool GetInternalValue(uint32_t id, ParamValue& value) override;
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t notifyType) override;
    void OnWorkingPass() override;

    // SDK
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

    const std::string& GetParamXML() const { return mParamXML; }
    uint32_t GetHostParamCount() const { return mHostParamCount; }

private:
    bool InitParameterValues();
    void ReleaseEngines();
    bool ReceiveMidiMappingMessage(Steinberg::Vst::IMessage* message);
    // sendMessage under mPeerMutex.
    Steinberg::tresult SendToController(Steinberg::Vst::IMessage* message);

    uint32_t mHostParamCount = 0;
    std::unique_ptr<std::atomic<float>[]> mHostValues;
    InternalParamValues mInternalValues;
    bool mActive = false; // between setActive(true) and setActive(false)
    std::unique_ptr<PlugInsRunner> mRunner;
    std::unique_ptr<PlugInsManager> mEngines;
    std::unique_ptr<ProcessDataManager> mExchange;
    std::string mParamXML;
    HeldParameterChanges mHeldChanges;
    std::unique_ptr<MappedControllers> mMapped;
    // Set by setState: the values held from empty blocks before it are older than the state.
    std::atomic<bool> mStateSupersedesHeld{false};
    // The working thread sends to the peer while the host may connect or disconnect it (and so
    // release it) on its own thread. Recursive: a peer connected directly may answer at once.
    std::recursive_mutex mPeerMutex;
};

} // namespace WrapperLib
} // namespace Tessoly
