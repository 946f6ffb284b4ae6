#pragma once
// The bridge between presets and parameters: selects the parameters that take part (by
// storage flags), applies and stores single parameters, and on top of that applies whole
// presets, expands multi presets into their parts and stores the current values.
#include "jucetessolylib/src/Preset/PresetData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class IPresetManager;

class IPresetParamWrapper {
public:
    // One part of an expanded multi preset: position 0 is the multi itself, k + 1 single k.
    struct MultiPart {
        PresetData preset;
        std::vector<uint32_t> paramIds;
    };

    explicit IPresetParamWrapper(IPresetManager* manager) : mPresetManager(manager) {}
    virtual ~IPresetParamWrapper() = default;

    virtual void ClearSelection() {}
    virtual void SelectForState() {}
    virtual void SelectForPresetLoad() {}
    virtual void SelectForPresetSave() {}
    virtual void ApplyParam(const PresetData& preset, uint32_t id) = 0;
    virtual void StoreParam(PresetData& preset, uint32_t id) = 0;
    virtual std::string GetParamName(uint32_t id) = 0;
    virtual int32_t GetParamSingleIndex(uint32_t id) = 0;
    virtual std::vector<uint32_t> GetParamIds() = 0;
    // The selected host parameters at their defaults, by name: a preset made from nothing.
    virtual std::map<std::string, float> GetHostDefaults() = 0;

    bool LoadPreset(const PresetData& preset);
    bool ApplyPreset(const PresetData& preset);
    bool LoadSinglePart(const PresetDataId& single, int part);
    std::vector<MultiPart> ExpandMulti(const PresetData& multi);
    PresetData StoreCurrentPreset();
    PresetData StoreCurrentPresetWithSingles();

protected:
    IPresetManager* mPresetManager;
};

} // namespace Tessoly::JuceTessolyLib
