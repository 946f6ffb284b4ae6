/*
 * Translates between presets, which key values by parameter name, and parameters, which are
 * addressed by id. A selection comes first: its storage flags decide which ids GetParamIds lists,
 * and its origin accompanies each value that ApplyParam sets. ApplyParam and StoreParam then move
 * one id at a time, host-visible values as floats and internal ones as text. The descriptors
 * supply the name, flags and data type for both directions, so a value stored under a name is
 * found again by that name.
 */
#include "wrapperlib/src/Preset/PresetParamWrapper.h"

#include "basictools/CLog.h"
#include "basictools/StringTools.h"
#include "wrapperlib/src/Params/IParametersModifier.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

using Tessoly::JuceTessolyLib::PresetData;

namespace Tessoly::WrapperLib {

namespace {
// Origins go to the parameter modifier along with each value; they play no part in choosing the
// parameters.
constexpr uint32_t kOriginState = 1;
constexpr uint32_t kOriginPreset = 4;
constexpr uint32_t kDataBlockSize = 32;

// Accepts a text only if it is one finite number, with blanks allowed around it: "0.5 " passes,
// "0.5x" does not. On failure out keeps its value.
bool ParseFloat(const std::string& text, float& out)
{
    std::istringstream in(text);
    // The classic locale fixes the decimal point, so "0.5" reads the same under a global locale
    // that uses a comma.
    in.imbue(std::locale::classic());
    float value = 0.f;
    in >> value;
    if (in.fail())
        return false;
    in >> std::ws;
    if (!in.eof() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}
} // namespace

PresetParamWrapper::PresetParamWrapper(IParametersModifier* parameters, JuceTessolyLib::IPresetManager* manager)
    : IPresetParamWrapper(manager), mParameters(parameters)
{}

void PresetParamWrapper::Select(uint32_t storageFlags, uint32_t origin)
{
    mSelection = storageFlags;
    mOrigin = origin;
}

void PresetParamWrapper::SelectForState() { Select(kSavedInState, kOriginState); }
void PresetParamWrapper::SelectForPresetLoad() { Select(kSavedInPreset, kOriginPreset); }
void PresetParamWrapper::SelectForPresetSave() { Select(kSavedInPreset, kOriginPreset); }

std::vector<uint32_t> PresetParamWrapper::GetParamIds()
{
    std::vector<uint32_t> ids;
    // Without a selection the list is empty, so a caller looping over the ids does nothing after
    // ClearSelection.
    if (mSelection == 0)
        return ids;
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    const uint32_t internalCount = descriptors->GetInternalParamCount();
    const uint32_t vstCount = descriptors->GetVstParamCount();
    ids.reserve(internalCount + vstCount);
    // Internal parameters come before host-visible ones. An internal id is made from the position,
    // while a host-visible id is the position itself: with two and three matches from the start of
    // the lists, the result is MakeInternalId(0), MakeInternalId(1), 0, 1, 2.
    for (uint32_t i = 0; i < internalCount; ++i)
        if (descriptors->GetInternalDescriptorAt(i).HasStorageFlag(mSelection))
            ids.push_back(InternalParamIds::MakeInternalId(i));
    for (uint32_t i = 0; i < vstCount; ++i)
        if (descriptors->GetVstDescriptorAt(i).HasStorageFlag(mSelection))
            ids.push_back(i);
    return ids;
}

std::map<std::string, float> PresetParamWrapper::GetHostDefaults()
{
    std::map<std::string, float> defaults;
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    // Follows the current selection, so select before calling. If two descriptors share a name,
    // the later one's default remains.
    for (const uint32_t id : GetParamIds()) {
        if (InternalParamIds::IsInternalParam(id))
            continue;
        const ParameterDescriptor& descriptor = descriptors->GetDescriptor(id);
        defaults[descriptor.mName] = descriptor.mDefaultValNorm;
    }
    return defaults;
}

std::string PresetParamWrapper::GetParamName(uint32_t id)
{
    return ParameterDescriptors::GetInstance()->GetDescriptor(id).mName;
}

int32_t PresetParamWrapper::GetParamSingleIndex(uint32_t id)
{
    return ParameterDescriptors::GetInstance()->GetDescriptor(id).mSingleId;
}

// A parameter whose name is not in the preset keeps its current value, so a preset holding only
// some of the parameters changes just those.
void PresetParamWrapper::ApplyParam(const PresetData& preset, uint32_t id)
{
    if (!mParameters)
        return;
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!InternalParamIds::IsInternalParam(id)) {
        // NaN is tested apart because std::clamp would let it through; infinities are clamped to 0
        // or 1.
        auto it = preset.mHostValues.find(desc.mName);
        // Host values are normalised; anything else a file may hold is brought into range.
        if (it != preset.mHostValues.end() && !std::isnan(it->second))
            mParameters->SetVstValue(id, std::clamp(it->second, 0.f, 1.f), static_cast<int32_t>(mOrigin));
        return;
    }
    auto it = preset.mInternalValues.find(desc.mName);
    if (it == preset.mInternalValues.end())
        return;
    if (desc.mDataType == ParameterDescriptors::kDataTypeFloat) {
        float value = 0.f;
        if (!ParseFloat(it->second, value)) {
            // An unreadable value keeps the parameter's current one.
            CLog::GetInstance()->Error("preset", "error when loading param ", desc.mName,
                                       " of type float but with default value ", it->second);
            return;
        }
        // The 4 is the size of the float in bytes. Here and in the block branch the data is a
        // local variable, so its pointer is valid only during the call.
        mParameters->SetInternalValue(id, 4, &value, static_cast<int32_t>(mOrigin));
    } else {
        // The receiver gets 32 bytes whatever the text's length: five characters are followed by
        // 27 zeros, and a longer text is cut. A text of 32 characters or more leaves no final
        // zero, so readers must go by the size.
        uint8_t block[kDataBlockSize] = {};
        std::memcpy(block, it->second.data(), std::min<size_t>(it->second.size(), kDataBlockSize));
        mParameters->SetInternalValue(id, kDataBlockSize, block, static_cast<int32_t>(mOrigin));
    }
}

void PresetParamWrapper::StoreParam(PresetData& preset, uint32_t id)
{
    if (!mParameters)
        return;
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!InternalParamIds::IsInternalParam(id)) {
        const float value = mParameters->GetVstValue(id);
        // Any non-finite value is stored as 0, including infinity, which ApplyParam would clamp
        // instead.
        preset.mHostValues[desc.mName] = std::isfinite(value) ? std::clamp(value, 0.f, 1.f) : 0.f;
        return;
    }
    ParamValue stored;
    // If there is no value, data stays null and size 0; a float is then stored as 0 and other
    // types take the empty path below.
    const bool has = mParameters->GetInternalValue(id, stored);
    const void* data = nullptr;
    uint64_t size = 0;
    if (has)
        stored.GetData(data, size);
    if (desc.mDataType == ParameterDescriptors::kDataTypeFloat) {
        float value = 0.f;
        // The data is untyped, so it is read as a float only when it has exactly four bytes, and
        // by memcpy, which needs no alignment.
        if (size == 4 && data)
            std::memcpy(&value, data, 4);
        if (!std::isfinite(value))
            value = 0.f;
        preset.mInternalValues[desc.mName] = FloatToString(value);
        return;
    }
    // The entry is created before the data is checked, so a parameter without data still appears
    // in a new preset, with an empty text.
    std::string& text = preset.mInternalValues[desc.mName];
    if (!data || size == 0)
        return;
    const char* bytes = static_cast<const char*>(data);
    // Stops at the first zero byte or at the size, which removes the padding ApplyParam added: a
    // 32-byte block holding five characters is stored as those five. Bytes after the first zero
    // are not kept.
    text.assign(bytes, strnlen(bytes, static_cast<size_t>(size)));
}

} // namespace Tessoly::WrapperLib
