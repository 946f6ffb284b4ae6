// Writes the factory presets from the readable table in resources/factory_presets.txt.
// Each preset starts from the content description's defaults; the table gives values in
// musical units (footage levels, percent, Hz, ms, item texts) that are turned into the
// parameters' normalised values by their own mappings, and the preset is stored exactly as
// the plug-in would store it.
//
//   GenerateFactoryPresets <content description> <table> <preset root>
#include "basictools/CLog.h"
#include "basictools/math/IndexConversions.h"
#include "jucetessolylib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/IParametersModifier.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

using namespace Tessoly;
using namespace Tessoly::WrapperLib;
using Tessoly::JuceTessolyLib::PresetData;
using Tessoly::JuceTessolyLib::PresetDataId;

namespace {

// Parameter values as the plug-in holds them, starting from the declared defaults.
class DefaultParameters : public IParametersModifier {
public:
    // Host parameters are keyed by their plain index, internal ones by the id MakeInternalId gives
    // for theirs, so the two groups live in separate maps. The constructor reads the descriptors,
    // so they must be filled before an object is made.
    DefaultParameters()
    {
        const auto* d = ParameterDescriptors::GetInstance();
        for (uint32_t i = 0; i < d->GetVstParamCount(); ++i)
            mHost[i] = d->GetVstDescriptorAt(i).mDefaultValNorm;
        for (uint32_t i = 0; i < d->GetInternalParamCount(); ++i) {
            const ParameterDescriptor& desc = d->GetInternalDescriptorAt(i);
            const uint32_t id = InternalParamIds::MakeInternalId(i);
            // An internal parameter that is neither a float nor has default data gets no entry,
            // and GetInternalValue then returns false for it.
            if (desc.mDataType == ParameterDescriptors::kDataTypeFloat)
                mInternal[id].SetFloat(desc.mDefaultValNorm);
            else if (desc.mDefaultData)
                mInternal[id].Set(desc.mDefaultData->data(), ParamValue::kTypeData, desc.mDefaultData->size());
        }
    }
    // An unknown id gives -1, outside the normalised range. The count comes first because
    // operator[] alone would insert a zero entry.
    float GetVstValue(uint32_t id) override { return mHost.count(id) ? mHost[id] : -1.f; }
    bool SetVstValue(uint32_t id, float value, int32_t) override
    {
        mHost[id] = value;
        return true;
    }
    bool GetInternalValue(uint32_t id, ParamValue& value) override
    {
        auto it = mInternal.find(id);
        if (it == mInternal.end())
            return false;
        value = it->second;
        return true;
    }
    // The caller passes raw bytes without a type, so the descriptor decides whether they are held
    // as a float or as a data block.
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t) override
    {
        const auto& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
        return mInternal[id].Set(data,
                                 desc.mDataType == ParameterDescriptors::kDataTypeFloat ? ParamValue::kTypeFloat
                                                                                        : ParamValue::kTypeData,
                                 size);
    }

    std::map<uint32_t, float> mHost;
    std::map<uint32_t, ParamValue> mInternal;
};

// Also strips a carriage return, so a table with Windows line ends reads the same. A blank string
// comes back empty, which main relies on to skip lines.
std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Empty fields between separators are kept, but a separator at the very end adds none: "a//c"
// gives three parts, "a/b/" gives two.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep))
        out.push_back(Trim(cur));
    return out;
}

// "Hall 2" or "On" for list parameters, a number in the parameter's own unit otherwise.
float ToNormalized(const ParameterDescriptor& desc, const std::string& text, const std::string& where)
{
    // The item text must match exactly, including case. Its position in the list, together with
    // the list's length, gives the normalised value.
    if (desc.mIsDiscrete) {
        for (size_t i = 0; i < desc.mItemTexts.size(); ++i)
            if (desc.mItemTexts[i] == text)
                return MappingTools::IndexToNormalized(static_cast<uint32_t>(i),
                                                       static_cast<int32_t>(desc.mItemTexts.size()));
        throw std::runtime_error(where + ": no item \"" + text + "\" in " + desc.mName);
    }
    // The classic locale fixes the decimal point as ".", whatever the global locale is.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float plain = 0.f;
    in >> plain;
    // The whole text must be the number: "50" passes, "50 Hz" throws because "Hz" is left over.
    // The test asks for eof, not success, since reading "50" has already reached the end.
    if (in.fail() || !(in >> std::ws).eof())
        throw std::runtime_error(where + ": not a number \"" + text + "\" for " + desc.mName);
    // The mapping's ends are ordered first, so a range that runs downwards works too. The small
    // tolerance admits rounding at the ends: for 0 to 100, 100.00005 passes and 101 throws.
    const float lo = desc.mMapping.GetMin(), hi = desc.mMapping.GetMax();
    if (plain < std::min(lo, hi) - 1e-4f || plain > std::max(lo, hi) + 1e-4f)
        throw std::runtime_error(where + ": " + text + " outside the range of " + desc.mName);
    return desc.mMapping.PlainToNormalized(plain);
}

void Apply(DefaultParameters& params, const std::string& name, const std::string& value, const std::string& where)
{
    uint32_t id = 0;
    const auto* d = ParameterDescriptors::GetInstance();
    // A block written as one line: "UpperFt = 8 8 6 0 ..." sets UpperFt1, UpperFt2, ...
    std::vector<std::string> values;
    std::istringstream in(value);
    for (std::string v; in >> v;)
        values.push_back(v);
    // Only an unknown name is treated as a block, so a known list parameter keeps an item text
    // with a space, such as "Hall 2", whole. Each recursive call gets a single word, so the
    // recursion goes one level deep. One value too many fails as an unknown parameter.
    if (!d->FindParamId(name, id) && values.size() > 1) {
        for (size_t i = 0; i < values.size(); ++i)
            Apply(params, name + std::to_string(i + 1), values[i], where);
        return;
    }
    // Internal parameters are refused here because the assignment below writes to the host map
    // only.
    if (!d->FindParamId(name, id) || InternalParamIds::IsInternalParam(id))
        throw std::runtime_error(where + ": unknown parameter " + name);
    const ParameterDescriptor& desc = d->GetDescriptor(id);
    if (!desc.HasStorageFlag(kSavedInPreset))
        throw std::runtime_error(where + ": " + name + " is not saved in presets");
    params.mHost[id] = ToNormalized(desc, value, where);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: GenerateFactoryPresets <content description> <table> <preset root>\n";
        return 2;
    }
    try {
        // The content must be loaded before the first DefaultParameters is built, because its
        // defaults come from there.
        ContentLoader loader;
        if (loader.Load(argv[1]) == MultiThreadLoader::kLoadFailed)
            throw std::runtime_error(std::string("cannot read the content description ") + argv[1]);

        std::ifstream table(argv[2]);
        if (!table)
            throw std::runtime_error(std::string("cannot read ") + argv[2]);

        std::vector<std::pair<PresetDataId, DefaultParameters>> presets;
        std::string line;
        int lineNo = 0;
        while (std::getline(table, line)) {
            // Counted before blank and comment lines are skipped, so that messages give the true
            // line in the table.
            ++lineNo;
            const std::string where = std::string(argv[2]) + ":" + std::to_string(lineNo);
            const auto hash = line.find('#');
            line = Trim(hash == std::string::npos ? line : line.substr(0, hash));
            if (line.empty())
                continue;
            if (line.front() == '[') {
                // For "[A/B/C]" the bracket is at position 6, so five characters from position 1
                // give "A/B/C".
                const auto parts = Split(line.substr(1, line.find(']') - 1), '/');
                if (parts.size() != 3)
                    throw std::runtime_error(where + ": expected [bank / type / name]");
                // The table puts the type before the name, while the id takes the name second.
                // Each preset gets fresh defaults, so nothing carries over from the one before.
                presets.emplace_back(PresetDataId(parts[0], parts[2], parts[1]), DefaultParameters());
                continue;
            }
            const auto eq = line.find('=');
            // A value ahead of the first header is rejected here, since back() on an empty vector
            // is undefined.
            if (eq == std::string::npos || presets.empty())
                throw std::runtime_error(where + ": expected name = value inside a preset");
            Apply(presets.back().second, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), where);
        }

        // Saving starts only after the whole table has been read, so an error in the table writes
        // no preset at all. A failed save stops the run but leaves the presets already written.
        for (auto& [id, params] : presets) {
            PresetManager manager(&params);
            manager.GetWrapper()->SelectForPresetSave();
            PresetData preset = manager.GetWrapper()->StoreCurrentPreset();
            // The id is set after storing, because the stored preset replaces the whole object.
            // The factory flag follows, as copying the id would overwrite it.
            preset.mId = id;
            preset.mId.mIsFactory = true;
            if (!preset.Save(argv[3]))
                throw std::runtime_error("cannot write " + id.ToString());
        }
        std::cout << "wrote " << presets.size() << " factory presets below " << argv[3] << "\n";
        CLog::DestroyInstance();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "GenerateFactoryPresets: " << e.what() << "\n";
        return 1;
    }
}
