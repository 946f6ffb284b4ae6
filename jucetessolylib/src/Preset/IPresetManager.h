#pragma once
// The one object through which the system reaches presets: the cache of every preset under
// a preset root, the current preset and its modified marks, one state per single of a current
// multi preset, listeners, and the file operations (save, delete, import, export).
// No exception leaves its operations: failures are logged and reported by the result, with
// the reason in GetLastError().
#include "jucetessolylib/src/Preset/IPresetParamWrapper.h"
#include "jucetessolylib/src/Preset/PresetList.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class IPresetManagerMessageListener;

class IPresetManager {
public:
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

    IPresetManager();
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    virtual void Refresh();
    virtual bool Load(const PresetData& preset);
    virtual bool LoadSingle(const PresetDataId& single, int part);
    virtual bool Save(const PresetData& target);
    virtual void CreateNewPreset(const PresetData& preset);
    // Deletes the user presets of one bank and its folder; an empty or unsafe bank name
    // deletes nothing (DeleteAllUserBanks is the explicit way to clear every user bank).
    virtual void DeleteBank(const std::string& bank);
    virtual void DeleteAllUserBanks();
    virtual void DeleteType(const std::string& bank, const std::string& type);
    virtual void DeletePreset(const std::string& bank, const std::string& name);
    virtual PresetDataId DuplicatePreset(const PresetDataId& source);
    virtual bool IsUserPresetExisting(const PresetData& preset);
    // The presets written, under the bank and names they were given (never an existing file's).
    virtual PresetList Import(const std::string& archivePath);
    virtual bool Export(const std::string& archivePath, const PresetList& presets);

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    void SetCurrentPreset(const PresetDataId& id);
    void SetParameterModified(uint32_t parameterId);
    void SetSingleState(int index, const PresetData& data, bool modified);
    void SetCurrentMulti(const PresetData& multi, bool modified);
    std::string GetModifiedMark() const;
    std::string GetModifiedMarkOf(const PresetDataId& id) const;
    bool IsModified() const { return mCurrentPreset.modified; }
    bool IsSingleModified(int index) const;
    void NotifyPresetListChanged();
    void NotifyCurrentPresetChanged();
    void NotifyPresetStateChanged(const PresetDataId& id);

    bool SavePresetToFile(const PresetData& preset);
    bool DeletePresetFile(const PresetData& preset);
    // Saves copies of singles of a multi under new names (an empty name keeps that single);
    // false when any of them cannot be saved, and then the current multi is unchanged.
    bool SaveMultiSingles(const PresetData& multi, const std::vector<std::string>& newNames);

    static void WriteManagerToStream(std::ostream& os, const IPresetManager& manager);
    static void ReadManagerFromStream(std::istream& is, IPresetManager& manager);

    // Why the last failed operation failed (empty after a success).
    const std::string& GetLastError() const { return mLastError; }
    IPresetParamWrapper* GetPresetParamWrapper() const { return mPresetParamWrapper.get(); }

    std::set<IListener*> mListeners;
    std::unique_ptr<IPresetManagerMessageListener> mMessageListener;
    // The root of the user's presets ("User" below it), where saves, imports and deletes go.
    std::string mPresetRoot = "./";
    // A read-only root of the factory presets ("Factory" below it); empty when they lie under
    // mPresetRoot. With a root of their own, only its factory presets are listed: factory files
    // under mPresetRoot (an older install's copy) are not.
    std::string mFactoryPresetRoot;
    PresetList mPresetList;
    SPresetState mCurrentPreset;
    std::vector<SPresetState> mSingleStates;
    std::unique_ptr<IPresetParamWrapper> mPresetParamWrapper;
    PresetDataId mLastStateId;

private:
    friend class IPresetManagerMessageListener;
    void DeliverPresetStateChanged();
    // Makes `preset` current as it is (no lookup by bank and name).
    void MakeCurrent(const PresetData& preset);
    void RequireWrapper() const;
    bool Fail(const std::string& reason);
    // The user folder below the root, and a bank folder below it for a safe bank name.
    std::string UserFolder() const;
    void ReplaceOrAddUserPreset(const PresetData& preset);
    // After a delete: the current preset loses its identity when it went, then the list is told.
    void NotifyDeleted();
    // Fills mPresetList from the preset files under the roots.
    void CollectPresets();

    std::string mLastError;
};

} // namespace Tessoly::JuceTessolyLib
