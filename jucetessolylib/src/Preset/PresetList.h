#pragma once
// An ordered set of presets in memory with the lookups, filters, unique names and stepping
// the preset manager and the preset browser ask of it. Only ListFiles touches the disk.
#include "jucetessolylib/src/Preset/PresetData.h"

#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class PresetList {
public:
    using Container = std::vector<PresetData>;
    using iterator = Container::iterator;
    using const_iterator = Container::const_iterator;

    size_t size() const { return mPresets.size(); }
    bool empty() const { return mPresets.empty(); }
    iterator begin() { return mPresets.begin(); }
    iterator end() { return mPresets.end(); }
    const_iterator begin() const { return mPresets.begin(); }
    const_iterator end() const { return mPresets.end(); }
    const PresetData& operator[](size_t i) const { return mPresets[i]; }
    void Reserve(size_t n) { mPresets.reserve(n); }
    size_t Capacity() const { return mPresets.capacity(); }

    void Add(const PresetData& preset);
    void Clear();
    void Remove(const PresetData& preset);
    bool Update(const PresetData& preset);
    bool Find(const std::string& bank, const std::string& name, PresetData& out) const;
    bool GetPresetDataId(const std::string& bank, const std::string& name, PresetDataId& out) const;
    bool Contains(const PresetData& preset) const;
    bool ContainsUser(const PresetDataId& id) const;
    bool ContainsFactory(const PresetDataId& id) const;
    bool IsNameUsed(const std::string& name) const;
    bool IsBankUsed(const std::string& bank) const;

    static PresetList Filter(const bool& factory, const bool& user, const std::string& bank, const std::string& type,
                             const PresetList& list);
    PresetList FilterByKind(int kind) const;
    // The presets of a kind as a menu lists them: identity, kind and linked singles, without
    // the values (thousands per preset), which a menu never reads and would copy at each build.
    PresetList MenuEntries(int kind) const;
    PresetList GetPresetsUsingSingle(const std::string& singleName, std::string& report) const;

    static std::string StripNumberSuffix(const std::string& name);
    std::string MakeUniqueName(const std::string& name) const;
    std::string MakeUniqueBankName(const std::string& bank) const;
    PresetDataId Duplicate(const PresetDataId& source);

    const_iterator GetNext(const PresetData& preset) const;
    const_iterator GetPrevious(const PresetData& preset) const;

    void Sort(bool byName);
    void LogAll() const;

    static std::vector<std::string> ListFiles(const std::string& folder, const std::string& extension);

private:
    const_iterator FindByBankAndName(const std::string& bank, const std::string& name) const;

    Container mPresets;
};

} // namespace Tessoly::JuceTessolyLib
