#pragma once
// The hosted plug-in reached through its VST 2.4 entry point: loads the module, creates the
// effect with the bridge's host callback, drives it block by block with the AAX transport and
// MIDI, keeps its chunk as the bridge's state and opens its editor in the AAX view container.
#include "plugbridge/src/IFakeHost.h"

#include "platform/aax/AAX_IHost.h"
#include "platform/vst2/Vst2Abi.h"

#include <memory>

namespace Tessoly::Plugbridge {

class DynamicLibrary;

// Loads the module into `holder` (replacing what it held) and returns its entry: the first of
// "VSTPluginMain", "main", "main_macho" it exports; null when none.
Vst2::Vst2PluginMainProc LoadVst2Module(std::unique_ptr<DynamicLibrary>& holder, const std::string& path);

class CFakeHostVST2 : public IFakeHost {
public:
    CFakeHostVST2(Plugbridge_Parameters* owner, const std::string& modulePath);
    ~CFakeHostVST2() override;

    void Create() override;
    void SetupProcessing(double sampleRate, int32_t maxBlock) override;
    void Quit() override;
    std::string GetVendorString() override;
    std::string GetVendorVersion() override;
    int32_t GetUniqueID() override;
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& name, float& value) override;
    bool GetCurrentValue(int32_t index, double& value) override;
    void Process(AlgorithmContext& context) override;
    void AddInputChangeForProcessing(int32_t index, double value) override;
    void SetControllerParameter(int32_t, double) override {}
    void CloseEditor() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    AAX_Result TimerWakeup() override;
    bool GetState(uint32_t& size, void* data, uint64_t capacity) override;
    bool SetState(uint32_t size, const void* data) override;

    Vst2::AEffect* Effect() const { return mEffect; }

    static Vst2::VstIntPtr HostVst2StaticCallback(Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index,
                                                  Vst2::VstIntPtr value, void* ptr, float opt);
    // The version text of an effGetVendorVersion answer: "V" and its non-zero-led bytes.
    static std::string VersionText(uint32_t version);

private:
    Vst2::VstIntPtr HostVst2Callback(Vst2::VstInt32 opcode, Vst2::VstInt32 index, Vst2::VstIntPtr value, void* ptr,
                                     float opt);
    Vst2::VstIntPtr Dispatch(Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0, Vst2::VstIntPtr value = 0,
                             void* ptr = nullptr, float opt = 0.f) const;
    void UpdateTimeInfo(AlgorithmContext& context);
    void PushMidiEvents(AAX_IMIDINode* node);
    void RunInitCheckSequence();
    Vst2::ERect* EditorRect() const;
    void SizeContainer(float width, float height);

    std::unique_ptr<DynamicLibrary> mModule;
    Vst2::AEffect* mEffect = nullptr;
    Vst2::VstTimeInfo mTimeInfo{};
    Vst2::VstEvents mEvents{};
    std::unique_ptr<Vst2::VstMidiEvent> mMidiEvent;
    AAX_IViewContainer* mViewContainer = nullptr;
    bool mResizePending = true;
    bool mResumed = false;
    int32_t mMaxBlock = 0;
};

} // namespace Tessoly::Plugbridge
