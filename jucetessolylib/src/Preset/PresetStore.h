#pragma once
// The preset manager of the preset model: keeps the cache read from the preset roots, the
// current preset and the single states, posts the state notifications and writes the preset
// files. It loads and stores parameters through the bridge it is given; without one it still
// lists, deletes, imports and exports.
#include "jucetessolylib/src/Preset/IPresetManager.h"

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class IPresetManagerMessageListener;

class PresetStore : public IPresetManager {
public:
    PresetStore();
    ~PresetStore() override;

    void Refresh() override;
    bool Load(const PresetData& preset) override;
    bool LoadSingle(const PresetDataId& single, int part) override;
    bool Save(const PresetData& target) override;
    void CreateNewPreset(const PresetData& preset) override;
    void DeleteBank(const std::string& bank) override;
    void DeleteAllUserBanks() override;
    void DeleteType(const std::string& bank, const std::string& type) override;
    void DeletePreset(const std::string& bank, const std::string& name) override;
    PresetDataId DuplicatePreset(const PresetDataId& source) override;
    bool IsUserPresetExisting(const PresetData& preset) override;
    PresetList Import(const std::string& archivePath) override;
    bool Export(const std::string& archivePath, const PresetList& presets) override;

    void AddListener(IListener* listener) override;
    void RemoveListener(IListener* listener) override;
    void SetCurrentPreset(const PresetDataId& id) override;
    void SetParameterModified(uint32_t parameterId) override;
    void MarkCurrentModified() override;
    void SetSingleState(int index, const PresetData& data, bool modified) override;
    void SetCurrentMulti(const PresetData& multi, bool modified) override;
    std::string GetModifiedMark() const override;
    std::string GetModifiedMarkOf(const PresetDataId& id) const override;
    bool IsModified() const override { return mCurrentPreset.modified; }
    bool IsSingleModified(int index) const override;
    void NotifyPresetListChanged() override;
    void NotifyCurrentPresetChanged() override;
    void NotifyPresetStateChanged(const PresetDataId& id) override;

    bool SavePresetToFile(const PresetData& preset) override;
    bool DeletePresetFile(const PresetData& preset) override;
    bool SaveMultiSingles(const PresetData& multi, const std::vector<std::string>& newNames) override;

    const PresetList& GetPresetList() const override { return mPresetList; }
    const SPresetState& GetCurrentPreset() const override { return mCurrentPreset; }
    const std::vector<SPresetState>& GetSingleStates() const override { return mSingleStates; }
    const std::string& GetPresetRoot() const override { return mPresetRoot; }
    IPresetParamWrapper* GetPresetParamWrapper() const override { return mPresetParamWrapper.get(); }
    const std::string& GetLastError() const override { return mLastError; }

    // Set by the owner before the first Refresh.
    void SetPresetRoot(const std::string& root) { mPresetRoot = root; }
    void SetFactoryPresetRoot(const std::string& root) { mFactoryPresetRoot = root; }
    void SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
    {
        mPresetParamWrapper = std::move(wrapper);
    }

    // The id the next delivered state notification reports, and whether one was ever posted.
    const PresetDataId& GetLastStateId() const { return mLastStateId; }
    bool HasPostedStateNotification() const { return mMessageListener != nullptr; }

    static void WriteManagerToStream(std::ostream& os, const PresetStore& manager);
    static void ReadManagerFromStream(std::istream& is, PresetStore& manager);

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
    std::string mLastError;
};

} // namespace Tessoly::JuceTessolyLib
