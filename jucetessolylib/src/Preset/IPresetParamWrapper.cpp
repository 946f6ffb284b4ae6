/*
 * Pairs each parameter id with the preset it belongs to and hands both to ApplyParam when loading
 * or StoreParam when storing. A single preset takes all ids; a multi is first split by ExpandMulti
 * into itself and its singles. The singles' data comes from the preset manager's list, and stored
 * multis are written back to the manager.
 */
#include "jucetessolylib/src/Preset/IPresetParamWrapper.h"

#include "jucetessolylib/src/Preset/IPresetManager.h"

namespace Tessoly::JuceTessolyLib {

bool IPresetParamWrapper::ApplyPreset(const PresetData& preset)
{
    for (uint32_t id : GetParamIds())
        ApplyParam(preset, id);
    return true;
}

bool IPresetParamWrapper::LoadPreset(const PresetData& preset)
{
    if (preset.mKind == kPresetSingle)
        return ApplyPreset(preset);
    for (const auto& part : ExpandMulti(preset))
        for (uint32_t id : part.paramIds)
            ApplyParam(part.preset, id);
    return true;
}

// Part 0 is the multi itself and part i + 1 its single i. With two singles, index -1 goes to part
// 0 and index 1 to part 2, while index 2 belongs to no part and is dropped.
std::vector<IPresetParamWrapper::MultiPart> IPresetParamWrapper::ExpandMulti(const PresetData& multi)
{
    std::vector<MultiPart> parts;
    parts.reserve(multi.mSingles.size() + 1);
    parts.push_back({multi, {}});
    for (const auto& single : multi.mSingles) {
        PresetData cached;
        mPresetManager->GetPresetList().Find(single.mBank, single.mName, cached);
        parts.push_back({cached, {}});
    }
    const int32_t singles = static_cast<int32_t>(multi.mSingles.size());
    for (uint32_t id : GetParamIds()) {
        const int32_t index = GetParamSingleIndex(id);
        if (index == -1)
            parts[0].paramIds.push_back(id);
        else if (index >= 0 && index < singles)
            parts[static_cast<size_t>(index) + 1].paramIds.push_back(id);
    }
    return parts;
}

// The part counts from 0, like GetParamSingleIndex; parameters of other parts are left alone.
bool IPresetParamWrapper::LoadSinglePart(const PresetDataId& single, int part)
{
    std::vector<uint32_t> ids;
    for (uint32_t id : GetParamIds())
        if (GetParamSingleIndex(id) == part)
            ids.push_back(id);
    PresetData cached;
    mPresetManager->GetPresetList().Find(single.mBank, single.mName, cached);
    for (uint32_t id : ids)
        ApplyParam(cached, id);
    return true;
}

PresetData IPresetParamWrapper::StoreCurrentPreset()
{
    // A copy without the modified mark; the manager's current preset does not change.
    PresetData current = mPresetManager->GetCurrentPreset();
    for (uint32_t id : GetParamIds())
        StoreParam(current, id);
    return current;
}

PresetData IPresetParamWrapper::StoreCurrentPresetWithSingles()
{
    if (mPresetManager->GetCurrentPreset().mKind == kPresetSingle)
        return StoreCurrentPreset();
    // The parts are copies, so replacing the manager's current multi inside the loop does not
    // disturb them.
    auto parts = ExpandMulti(mPresetManager->GetCurrentPreset());
    for (size_t i = 0; i < parts.size(); ++i) {
        for (uint32_t id : parts[i].paramIds)
            StoreParam(parts[i].preset, id);
        if (i == 0)
            mPresetManager->SetCurrentMulti(parts[i].preset, false);
        else
            mPresetManager->SetSingleState(static_cast<int>(i) - 1, parts[i].preset, false);
    }
    return mPresetManager->GetCurrentPreset();
}

} // namespace Tessoly::JuceTessolyLib
