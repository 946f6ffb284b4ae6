#pragma once
// The one object through which the system reaches presets: the cache of every preset under
// a preset root, the current preset and its modified marks, one state per single of a current
// multi preset, listeners, the parameter bridge, and the file operations (save, delete, import,
// export). PresetStore implements it.
// No exception leaves its operations but the missing-bridge error of Load, LoadSingle and Save:
// failures are logged and reported by the result, with the reason in GetLastError().
#include "jucetessolylib/src/Preset/IPresetParamWrapper.h"
#include "jucetessolylib/src/Preset/PresetList.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class IPresetManager {
public:
    // A preset with the mark of changes made since it was loaded.
    struct SPresetState : PresetData {
        bool modified = false;
        SPresetState() = default;
        SPresetState(const PresetData& data, bool isModified) : PresetData(data), modified(isModified) {}

        template <class Archive>
        void serialize(Archive& ar, const unsigned int /*version*/)
        {
            ar& static_cast<PresetData&>(*this);
            ar& modified;
        }
    };

    class IListener {
    public:
        virtual void PresetListChanged() = 0;
        virtual void CurrentPresetChanged() = 0;
        virtual void PresetStateChanged(const PresetDataId& id) = 0;

    protected:
        ~IListener() = default;
    };

    virtual ~IPresetManager() = default;

    virtual void Refresh() = 0;
    virtual bool Load(const PresetData& preset) = 0;
    virtual bool LoadSingle(const PresetDataId& single, int part) = 0;
    virtual bool Save(const PresetData& target) = 0;
    virtual void CreateNewPreset(const PresetData& preset) = 0;
    // Deletes the user presets of one bank and its folder; an empty or unsafe bank name
    // deletes nothing (DeleteAllUserBanks is the explicit way to clear every user bank).
    virtual void DeleteBank(const std::string& bank) = 0;
    virtual void DeleteAllUserBanks() = 0;
    virtual void DeleteType(const std::string& bank, const std::string& type) = 0;
    virtual void DeletePreset(const std::string& bank, const std::string& name) = 0;
    virtual PresetDataId DuplicatePreset(const PresetDataId& source) = 0;
    virtual bool IsUserPresetExisting(const PresetData& preset) = 0;
    // The presets written, under the bank and names they were given (never an existing file's).
    virtual PresetList Import(const std::string& archivePath) = 0;
    virtual bool Export(const std::string& archivePath, const PresetList& presets) = 0;

    virtual void AddListener(IListener* listener) = 0;
    virtual void RemoveListener(IListener* listener) = 0;
    virtual void SetCurrentPreset(const PresetDataId& id) = 0;
    virtual void SetParameterModified(uint32_t parameterId) = 0;
    // Marks the whole current preset as changed (a state notification follows).
    virtual void MarkCurrentModified() = 0;
    virtual void SetSingleState(int index, const PresetData& data, bool modified) = 0;
    virtual void SetCurrentMulti(const PresetData& multi, bool modified) = 0;
    virtual std::string GetModifiedMark() const = 0;
    virtual std::string GetModifiedMarkOf(const PresetDataId& id) const = 0;
    virtual bool IsModified() const = 0;
    virtual bool IsSingleModified(int index) const = 0;
    virtual void NotifyPresetListChanged() = 0;
    virtual void NotifyCurrentPresetChanged() = 0;
    virtual void NotifyPresetStateChanged(const PresetDataId& id) = 0;

    virtual bool SavePresetToFile(const PresetData& preset) = 0;
    virtual bool DeletePresetFile(const PresetData& preset) = 0;
    // Saves copies of singles of a multi under new names (an empty name keeps that single);
    // false when any of them cannot be saved, and then the current multi is unchanged.
    virtual bool SaveMultiSingles(const PresetData& multi, const std::vector<std::string>& newNames) = 0;

    // What the preset browser and the bridge read: the cache, the current preset with its mark,
    // one state per single of a current multi (in slot order) and the root user presets go to.
    virtual const PresetList& GetPresetList() const = 0;
    virtual const SPresetState& GetCurrentPreset() const = 0;
    virtual const std::vector<SPresetState>& GetSingleStates() const = 0;
    virtual const std::string& GetPresetRoot() const = 0;
    // The bridge to the parameters; null when none was given.
    virtual IPresetParamWrapper* GetPresetParamWrapper() const = 0;
    // Why the last failed operation failed (empty after a success).
    virtual const std::string& GetLastError() const = 0;

protected:
    IPresetManager() = default;
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;
};

} // namespace Tessoly::JuceTessolyLib
