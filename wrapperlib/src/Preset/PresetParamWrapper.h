#pragma once
// The plug-in's bridge between presets and parameters: selects parameters by their storage
// flags and moves values between a preset and an IParametersModifier (controller or processor).
#include "jucetessolylib/src/Preset/IPresetParamWrapper.h"

#include <cstdint>
#include <map>
#include <string>

namespace Tessoly::WrapperLib {

class IParametersModifier;

class PresetParamWrapper : public JuceTessolyLib::IPresetParamWrapper {
public:
    PresetParamWrapper(IParametersModifier* parameters, JuceTessolyLib::IPresetManager* manager);

    void ClearSelection() override { mSelection = 0; }
    void SelectForState() override;
    void SelectForPresetLoad() override;
    void SelectForPresetSave() override;
    // Any set of storage flags with its change origin (the processor's state uses flags 9).
    void Select(uint32_t storageFlags, uint32_t origin);

    void ApplyParam(const JuceTessolyLib::PresetData& preset, uint32_t id) override;
    void StoreParam(JuceTessolyLib::PresetData& preset, uint32_t id) override;
    std::string GetParamName(uint32_t id) override;
    int32_t GetParamSingleIndex(uint32_t id) override;
    std::vector<uint32_t> GetParamIds() override;
    std::map<std::string, float> GetHostDefaults() override;

    uint32_t GetSelection() const { return mSelection; }
    uint32_t GetOrigin() const { return mOrigin; }

private:
    IParametersModifier* mParameters;
    uint32_t mSelection = 0;
    uint32_t mOrigin = 0;
};

} // namespace Tessoly::WrapperLib
