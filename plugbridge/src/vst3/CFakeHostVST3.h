#pragma once
// The hosted plug-in reached through its VST3 interface: loads the module, keeps its factory and
// the class it hosts, runs the instance through a CVST3Loader, turns each AAX block into VST3
// process calls, packs the two VST3 states into the bridge's chunk and embeds the editor view
// in the AAX view container.
#include "plugbridge/src/IFakeHost.h"
#include "plugbridge/src/vst3/EmbeddedView.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>

namespace Tessoly::Vst3::Host {
class ModuleLoader;
}

namespace Tessoly::Plugbridge {

class CVST3Loader;

class CFakeHostVST3 : public IFakeHost {
public:
    CFakeHostVST3(Plugbridge_Parameters* owner, const std::string& modulePath);
    ~CFakeHostVST3() override;

    void Create() override;
    void SetupProcessing(double sampleRate, int32_t maxBlock) override;
    void Quit() override;
    std::string GetVendorString() override;
    std::string GetVendorVersion() override;
    int32_t GetUniqueID() override { return 0; }
    int32_t GetParameterCount() override;
    bool GetParameterInfo(int32_t index, std::string& name, float& value) override;
    bool GetCurrentValue(int32_t index, double& value) override;
    void Process(AlgorithmContext& context) override;
    void AddInputChangeForProcessing(int32_t index, double value) override;
    void SetControllerParameter(int32_t index, double value) override;
    void CloseEditor() override;
    void CreateGUI(AAX_IViewContainer* container) override;
    void GetViewSize(float& width, float& height) override;
    AAX_Result TimerWakeup() override;
    void Idle() override;
    bool GetState(uint32_t& size, void* data, uint64_t capacity) override;
    bool SetState(uint32_t size, const void* data) override;

    CVST3Loader* Loader() const { return mLoader.get(); }
    const EmbeddedView& Editor() const { return mEditor; }

private:
    void FindHostedClass();
    void FillProcessContext(AlgorithmContext& context, double sampleRate);
    void ProcessParts(AlgorithmContext& context, int32_t samples, double sampleRate);

    std::unique_ptr<Vst3::Host::ModuleLoader> mModule;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::unique_ptr<CVST3Loader> mLoader;
    Steinberg::PClassInfo mClassInfo{};
    Steinberg::PClassInfo2 mClassInfo2{};
    bool mHasClass = false;
    EmbeddedView mEditor;
};

} // namespace Tessoly::Plugbridge
