/*
 * Keeps a cache of presets read from disk, the current preset and one state per linked single, and
 * moves sounds between them, the preset files and the parameter bridge. Loading goes from the
 * cache to the bridge and then makes the preset current; saving goes from the bridge to a user
 * file, then the cache, then the current preset. Deletes and imports change the files and the
 * cache together. List and current preset changes reach listeners at once, while state changes are
 * posted as JUCE messages and arrive later. Most failures end as a logged reason in mLastError.
 */
#include "jucetessolylib/src/Preset/PresetStore.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "jucetessolylib/src/Preset/IPresetManagerMessageListener.h"
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "jucetessolylib/src/Preset/PresetImportExport.h"
#include "jucetessolylib/src/Preset/PresetNames.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/filesystem.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <stdexcept>

namespace fs = boost::filesystem;

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kNoWrapper = "You need to define a mPresetParamWrapper to use this function ";
}

void IPresetManagerMessageListener::handleMessage(const juce::Message&)
{
    // Runs from the JUCE message loop, so an exception thrown by a listener is logged here and
    // does not travel up into the host's loop.
    try {
        mManager->DeliverPresetStateChanged();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("preset", "preset state notification failed : ", e.what());
    }
}

PresetStore::PresetStore() = default;

PresetStore::~PresetStore()
{
    mPresetParamWrapper.reset();
    // JUCE messages hold their listener by weak reference, so a message still in the queue is
    // dropped once the listener is gone and does not call back into a destroyed store.
    mMessageListener.reset();
}

// The result is false by design, so a caller can log, record and leave in one return statement. A
// later failure overwrites the reason of an earlier one: after a batch delete, mLastError holds
// the last failure.
bool PresetStore::Fail(const std::string& reason)
{
    mLastError = reason;
    CLog::GetInstance()->Error("preset", reason);
    return false;
}

void PresetStore::RequireWrapper() const
{
    // Callers run this before their try block, so a missing bridge reaches them as a CException
    // and not as a false result.
    if (!mPresetParamWrapper)
        throw CException(kNoWrapper, __FILE__, __LINE__);
}

std::string PresetStore::UserFolder() const { return mPresetRoot + "/" + kUserFolderName; }

void PresetStore::Refresh()
{
    mLastError.clear();
    try {
        mPresetList.Clear();
        {
            CTiming timer("Refresh Presets - Load files and notify");
            CollectPresets();
            NotifyPresetListChanged();
        }
        // The current preset is looked up again in the new cache. If it is still there, it takes
        // the cached values and loses its modified flag; if it has gone, SetCurrentPreset keeps
        // its values without an identity.
        const PresetDataId current = mCurrentPreset.mId;
        SetCurrentPreset(current);
    } catch (const std::exception& e) {
        Fail(std::string("could not refresh the presets : ") + e.what());
    }
}

void PresetStore::CollectPresets()
{
    // With a single root, factory and user presets come from the same scan and no filtering is
    // needed.
    if (mFactoryPresetRoot.empty() || mFactoryPresetRoot == mPresetRoot) {
        CollectPresetsFromFiles(mPresetRoot, mPresetList);
        return;
    }
    PresetList factory;
    PresetList user;
    CollectPresetsFromFiles(mFactoryPresetRoot, factory);
    CollectPresetsFromFiles(mPresetRoot, user);
    // An upper bound, since the loops below skip entries. With 300 factory presets in the factory
    // root, and 20 user presets plus 300 old factory copies in the user root, 620 places are
    // reserved and 320 filled, factory presets first.
    mPresetList.Reserve(factory.size() + user.size());
    for (const PresetData& preset : factory)
        if (preset.mId.mIsFactory)
            mPresetList.Add(preset);
    for (const PresetData& preset : user)
        if (!preset.mId.mIsFactory)
            mPresetList.Add(preset);
}

bool PresetStore::Load(const PresetData& preset)
{
    RequireWrapper();
    mLastError.clear();
    try {
        mPresetParamWrapper->SelectForPresetLoad();
        if (preset.mId.mBank.empty() || preset.mId.mName.empty())
            return Fail("can not load a preset that has no bank nor preset name : " + preset.ToString());
        // The argument only supplies the bank and name to look up; the values applied are those of
        // the cached entry.
        PresetData cached;
        if (!mPresetList.Find(preset.mId.mBank, preset.mId.mName, cached)) {
            CLog::GetInstance()->Error("preset",
                                       "tried to load a preset that is not in the cache of the preset manager",
                                       CLog::FileName(__FILE__), ':', static_cast<int>(__LINE__),
                                       " [ Tessoly::JuceTessolyLib::IPresetManager::Load ] ");
            mLastError = "the preset is not in the cache : " + preset.ToString();
            return false;
        }
        {
            CTiming timer("IPresetManager: Load Preset " + cached.ToStringWithSingles());
            if (!mPresetParamWrapper->LoadPreset(cached))
                return Fail("could not apply " + cached.ToString());
        }
        // Reached only after the bridge has accepted the values, so a failed load leaves the
        // current preset and its single states as they were.
        SetCurrentPreset(cached.mId);
        return true;
    } catch (const std::exception& e) {
        return Fail(std::string("could not load ") + preset.ToString() + " : " + e.what());
    }
}

bool PresetStore::LoadSingle(const PresetDataId& single, int part)
{
    RequireWrapper();
    try {
        return mPresetParamWrapper->LoadSinglePart(single, part);
    } catch (const std::exception& e) {
        return Fail(std::string("could not load single ") + single.ToString() + " : " + e.what());
    }
}

// Changes the current preset without sending values to the bridge; Load does that before it calls
// this. Both paths end in MakeCurrent, so the modified flag is cleared and listeners are told even
// when the lookup fails.
void PresetStore::SetCurrentPreset(const PresetDataId& id)
{
    PresetData cached;
    if (mPresetList.Find(id.mBank, id.mName, cached)) {
        MakeCurrent(cached);
        return;
    }
    // Not cached: the values stay, under an empty identity.
    PresetData kept = mCurrentPreset;
    kept.mId = PresetDataId();
    kept.mId.mType.clear();
    MakeCurrent(kept);
}

void PresetStore::MakeCurrent(const PresetData& preset)
{
    // The cast assigns the preset part alone; the modified flag belongs to the derived state and
    // is reset separately.
    static_cast<PresetData&>(mCurrentPreset) = preset;
    mCurrentPreset.modified = false;
    mSingleStates.clear();
    for (const auto& single : mCurrentPreset.mSingles) {
        PresetData data;
        mPresetList.Find(single.mBank, single.mName, data);
        // An entry is added even when the single is not in the cache, so mSingleStates[i] keeps
        // matching mSingles[i].
        mSingleStates.emplace_back(data, false);
    }
    NotifyCurrentPresetChanged();
}

// Marks the linked single that owns the parameter, then the whole preset. With four singles, index
// 2 sets mSingleStates[2]; index -1 or 4 marks the preset alone. A second edit of the same single
// finds both flags set and posts nothing.
void PresetStore::SetParameterModified(uint32_t parameterId)
{
    if (mPresetParamWrapper) {
        const int32_t index = mPresetParamWrapper->GetParamSingleIndex(parameterId);
        if (index >= 0 && static_cast<size_t>(index) < mCurrentPreset.mSingles.size() &&
            static_cast<size_t>(index) < mSingleStates.size() && mCurrentPreset.mKind == kPresetMultiLinked &&
            !mSingleStates[static_cast<size_t>(index)].modified) {
            mSingleStates[static_cast<size_t>(index)].modified = true;
            NotifyPresetStateChanged(mCurrentPreset.mSingles[static_cast<size_t>(index)]);
        }
    }
    MarkCurrentModified();
}

void PresetStore::MarkCurrentModified()
{
    // Listeners hear of a change of the state, not of every edit: a sweep of a control would
    // otherwise post one message per value.
    if (mCurrentPreset.modified)
        return;
    mCurrentPreset.modified = true;
    NotifyPresetStateChanged(mCurrentPreset.mId);
}

void PresetStore::SetSingleState(int index, const PresetData& data, bool modified)
{
    // An index outside the list throws std::out_of_range before anything is posted. A negative one
    // does too, because the cast turns it into a very large number.
    mSingleStates.at(static_cast<size_t>(index)) = SPresetState(data, modified);
    NotifyPresetStateChanged(data.mId);
}

void PresetStore::SetCurrentMulti(const PresetData& multi, bool modified)
{
    // Only slots whose single differs are reset. Going from singles A, B to A, C keeps the state
    // and modified flag of slot 0 and gives slot 1 the cached C, unmodified. The comparison needs
    // the old mCurrentPreset, so that is replaced after the loop. Each changed slot must already
    // exist in mSingleStates, or at() throws.
    for (size_t i = 0; i < multi.mSingles.size(); ++i) {
        const PresetDataId& wanted = multi.mSingles[i];
        if (i < mCurrentPreset.mSingles.size() && wanted == mCurrentPreset.mSingles[i])
            continue;
        PresetData data;
        mPresetList.Find(wanted.mBank, wanted.mName, data);
        mSingleStates.at(i) = SPresetState(data, false);
    }
    mCurrentPreset = SPresetState(multi, modified);
    NotifyPresetStateChanged(mCurrentPreset.mId);
}

std::string PresetStore::GetModifiedMark() const { return mCurrentPreset.modified ? "*" : ""; }

// Linked singles are searched first and the first matching slot decides. A single shows the mark
// only when both its own flag and that of the whole preset are set; an id that is neither a linked
// single nor the current preset gets an empty text.
std::string PresetStore::GetModifiedMarkOf(const PresetDataId& id) const
{
    for (size_t k = 0; k < mCurrentPreset.mSingles.size(); ++k) {
        if (mCurrentPreset.mSingles[k] == id) {
            const bool singleModified = k < mSingleStates.size() && mSingleStates[k].modified;
            return singleModified ? GetModifiedMark() : "";
        }
    }
    return id == mCurrentPreset.mId ? GetModifiedMark() : "";
}

bool PresetStore::IsSingleModified(int index) const { return mSingleStates.at(static_cast<size_t>(index)).modified; }

void PresetStore::AddListener(IListener* listener)
{
    if (listener)
        mListeners.insert(listener);
}

void PresetStore::RemoveListener(IListener* listener) { mListeners.erase(listener); }

void PresetStore::NotifyPresetListChanged()
{
    // Iterating over a copy lets a listener add or remove itself inside the callback without
    // invalidating the loop. A listener removed during the round is still called, so it must live
    // until the round ends.
    const auto listeners = mListeners;
    for (auto* l : listeners)
        l->PresetListChanged();
}

void PresetStore::NotifyCurrentPresetChanged()
{
    const auto listeners = mListeners;
    for (auto* l : listeners)
        l->CurrentPresetChanged();
}

void PresetStore::NotifyPresetStateChanged(const PresetDataId& id)
{
    // Without listeners nothing is recorded or posted, so mLastStateId stays as it was and the
    // message listener is not created.
    if (mListeners.empty())
        return;
    mLastStateId = id;
    if (!mMessageListener)
        mMessageListener = std::make_unique<IPresetManagerMessageListener>(this);
    // postMessage takes ownership of the message and returns at once. The message carries no id;
    // delivery reads mLastStateId at that time.
    mMessageListener->postMessage(new juce::Message());
}

void PresetStore::DeliverPresetStateChanged()
{
    const auto listeners = mListeners;
    // Copied so that a callback which posts another state change does not alter the id given to
    // the remaining listeners.
    const PresetDataId id = mLastStateId;
    for (auto* l : listeners)
        l->PresetStateChanged(id);
}

// ---- saving, deleting, import, export ---------------------------------------------------

void PresetStore::ReplaceOrAddUserPreset(const PresetData& preset)
{
    // Replacing in place keeps the position of the entry in the list; a new preset goes through
    // Add.
    for (auto& cached : mPresetList) {
        if (!cached.mId.mIsFactory && cached.mId.mBank == preset.mId.mBank && cached.mId.mName == preset.mId.mName) {
            cached = preset;
            return;
        }
    }
    mPresetList.Add(preset);
}

// Writes the file first and touches the cache only on success, so the cache does not list a preset
// that failed to reach the disk. The copy is turned into a user preset beforehand, and an
// exception from the write counts as a plain failure.
bool PresetStore::SavePresetToFile(const PresetData& preset)
{
    PresetData copy = preset;
    copy.mId.mIsFactory = false;
    bool saved = false;
    try {
        saved = copy.Save(mPresetRoot);
    } catch (const std::exception&) {
        saved = false;
    }
    if (!saved)
        return Fail("could not save to file " + copy.ToString());
    // Only the user entry is replaced: a factory preset of the same bank and name stays.
    ReplaceOrAddUserPreset(copy);
    return true;
}

bool PresetStore::Save(const PresetData& target)
{
    RequireWrapper();
    mLastError.clear();
    try {
        mPresetParamWrapper->SelectForPresetSave();
        // The sound comes from the bridge, while bank, type and name come from the target; other
        // fields of the target are not used.
        PresetData preset = mPresetParamWrapper->StoreCurrentPresetWithSingles();
        preset.mId.mBank = target.mId.mBank;
        preset.mId.mType = target.mId.mType;
        preset.mId.mName = target.mId.mName;
        if (!SavePresetToFile(preset))
            return false;
        // The saved copy becomes current as saved: looking it up again by bank and name could
        // pick a factory preset of the same name and load it over the user's edits.
        preset.mId.mIsFactory = false;
        MakeCurrent(preset);
        return true;
    } catch (const std::exception& e) {
        return Fail(std::string("could not save ") + target.ToString() + " : " + e.what());
    }
}

void PresetStore::CreateNewPreset(const PresetData&) {}

// Takes one new name per linked single, and an empty name leaves that slot alone. With names ""
// and "Pad 2", slot 0 keeps its link, while the cached single of slot 1 is saved as "Pad 2" in its
// own bank and the multi's link is renamed to it. A failure returns before the current preset
// changes, but singles written earlier stay on disk.
bool PresetStore::SaveMultiSingles(const PresetData& multi, const std::vector<std::string>& newNames)
{
    if (newNames.size() != multi.mSingles.size())
        return Fail("Could not save singles for multi  ... " + multi.ToString());
    PresetData copy = multi;
    for (size_t i = 0; i < newNames.size(); ++i) {
        if (newNames[i].empty())
            continue;
        PresetData single;
        mPresetList.Find(multi.mSingles[i].mBank, multi.mSingles[i].mName, single);
        single.mId.mName = newNames[i];
        CLog::GetInstance()->Notice("preset", "save single ", static_cast<int>(i), " to ", newNames[i], " for multi ",
                                    multi.ToString());
        if (!SavePresetToFile(single))
            return Fail("could not save single " + newNames[i] + " for multi " + multi.ToString());
        copy.mSingles[i].mName = newNames[i];
    }
    // Assigns the preset part only: the modified flag and mSingleStates are kept.
    static_cast<PresetData&>(mCurrentPreset) = copy;
    return true;
}

bool PresetStore::IsUserPresetExisting(const PresetData& preset) { return mPresetList.ContainsUser(preset.mId); }

// Must run after the entries have left mPresetList, because it tests the current identity against
// what remains. The list notification comes last, so listeners that ask for the current preset
// already see the settled one.
void PresetStore::NotifyDeleted()
{
    // A deleted current preset is offered nowhere any more: its values stay, under no name.
    // The side counts: a factory preset of the same bank and name is not the sound that stays.
    const PresetDataId& current = mCurrentPreset.mId;
    const bool kept = current.mIsFactory ? mPresetList.ContainsFactory(current) : mPresetList.ContainsUser(current);
    if (!current.mName.empty() && !kept)
        SetCurrentPreset(PresetDataId());
    NotifyPresetListChanged();
}

bool PresetStore::DeletePresetFile(const PresetData& preset)
{
    bool deleted = false;
    try {
        deleted = preset.Delete(mPresetRoot);
    } catch (const std::exception&) {
        deleted = false;
    }
    // A preset whose file could not be deleted stays in the cache and so remains listed.
    if (!deleted)
        return Fail("could not delete the file " + preset.ToString());
    mPresetList.Remove(preset);
    return true;
}

void PresetStore::DeletePreset(const std::string& bank, const std::string& name)
{
    mLastError.clear();
    PresetData cached;
    if (!mPresetList.Find(bank, name, cached)) {
        Fail("Not Found : could not delete " + cached.ToString());
        return;
    }
    // Find may return a factory preset, which is refused here because deletes work on the user's
    // files only. The method returns nothing, so the reason is left in mLastError.
    if (cached.mId.mIsFactory) {
        Fail("Factory preset : could not delete " + cached.ToString());
        return;
    }
    DeletePresetFile(cached);
    NotifyDeleted();
}

void PresetStore::DeleteType(const std::string& bank, const std::string& type)
{
    mLastError.clear();
    // Filter returns a list of its own, so DeletePresetFile can remove entries from mPresetList
    // while this loop runs.
    const PresetList selected = PresetList::Filter(false, true, bank, type, mPresetList);
    for (const auto& p : selected)
        DeletePresetFile(p);
    NotifyDeleted();
}

void PresetStore::DeleteBank(const std::string& bank)
{
    mLastError.clear();
    // Checked before any delete, since the bank name is appended to the user folder and removed
    // recursively: ".." would resolve to the preset root and take everything below it.
    if (!PresetNames::IsSafeComponent(bank)) {
        Fail("can not delete a bank whose name is not a valid folder name : " + bank);
        return;
    }
    const PresetList selected = PresetList::Filter(false, true, bank, "", mPresetList);
    for (const auto& p : selected)
        DeletePresetFile(p);
    const fs::path folder = fs::path(UserFolder()) / bank;
    boost::system::error_code ec;
    // A bank folder that is a symbolic link is left in place. A real folder goes with whatever it
    // still contains, including files that are not presets.
    if (fs::is_directory(folder, ec) && !fs::is_symlink(folder, ec)) {
        CLog::GetInstance()->Notice("preset", "Delete Bank folder ", bank);
        fs::remove_all(folder, ec);
        if (ec)
            Fail("could not remove the bank folder " + folder.string() + " : " + ec.message());
    }
    NotifyDeleted();
}

void PresetStore::DeleteAllUserBanks()
{
    mLastError.clear();
    const PresetList selected = PresetList::Filter(false, true, "", "", mPresetList);
    for (const auto& p : selected)
        DeletePresetFile(p);
    const fs::path folder(UserFolder());
    boost::system::error_code ec;
    if (fs::is_directory(folder, ec) && !fs::is_symlink(folder, ec)) {
        CLog::GetInstance()->Notice("preset", "Delete Bank folder ", std::string());
        // Removes the entries one at a time so that the user folder itself remains for later
        // saves.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            fs::remove_all(it->path(), ec);
    }
    NotifyDeleted();
}

PresetDataId PresetStore::DuplicatePreset(const PresetDataId& source)
{
    const PresetDataId id = mPresetList.Duplicate(source);
    NotifyPresetListChanged();
    return id;
}

PresetList PresetStore::Import(const std::string& archivePath)
{
    mLastError.clear();
    PresetList imported;
    try {
        imported = ImportPresetFile(archivePath);
    } catch (const std::exception& e) {
        Fail(std::string("could not import ") + archivePath + " : " + e.what());
        return PresetList();
    }
    if (imported.empty())
        return imported;

    // Names are checked against the cache, the presets already taken from this archive and
    // the disk, so an import never replaces a file.
    auto taken = [&](const std::string& bank, const std::string& name) {
        for (const auto& p : mPresetList)
            if (p.mId.mBank == bank && p.mId.mName == name)
                return true;
        boost::system::error_code ec;
        return fs::exists(fs::path(UserFolder()) / bank / name, ec);
    };
    // The whole archive goes into one bank, named after its first preset, even when later presets
    // name other banks.
    std::string targetBank = PresetNames::MakeSafeComponent(imported[0].mId.mBank);
    bool collision = false;
    for (const auto& p : imported)
        collision = collision || mPresetList.Contains(p);
    // One preset already in the cache is enough to send the complete archive to a new bank, which
    // keeps its presets together.
    if (collision)
        targetBank = mPresetList.MakeUniqueBankName(targetBank);

    PresetList stored;
    for (const auto& p : imported) {
        PresetData copy = p;
        copy.mId.mName = PresetNames::MakeSafeComponent(copy.mId.mName);
        // The copy still has its archive bank here, so Contains tests the original identity and
        // taken() tests the target one.
        if (mPresetList.Contains(copy) || taken(targetBank, copy.mId.mName)) {
            const std::string base = copy.mId.mName;
            copy.mId.mName = mPresetList.MakeUniqueName(base);
            // For "Pad", the name from MakeUniqueName is tried first, then "Pad_1", "Pad_2" and so
            // on until neither cache nor disk has it in the target bank.
            for (unsigned n = 1; taken(targetBank, copy.mId.mName); ++n)
                copy.mId.mName = base + "_" + std::to_string(n);
        }
        copy.mId.mBank = targetBank;
        copy.mId.mIsFactory = false;
        // A successful save also enters the cache, so a later preset of the same name in this
        // archive is seen as taken. A failed one is skipped and the rest go on; the returned list
        // holds only what was stored.
        if (SavePresetToFile(copy))
            stored.Add(copy);
        else
            Fail("Import : could not save to file " + copy.ToString());
    }
    return stored;
}

bool PresetStore::Export(const std::string& archivePath, const PresetList& presets)
{
    mLastError.clear();
    try {
        // The update below works on this copy, leaving the caller's list unchanged. Without a
        // bridge the presets are exported as given.
        PresetList copy = presets;
        if (mPresetParamWrapper) {
            mPresetParamWrapper->SelectForPresetSave();
            copy.Update(mPresetParamWrapper->StoreCurrentPreset());
        }
        if (!ExportPresetsToZip(archivePath, copy))
            return Fail("could not export to " + archivePath);
        return true;
    } catch (const std::exception& e) {
        return Fail(std::string("could not export to ") + archivePath + " : " + e.what());
    }
}

void PresetStore::WriteManagerToStream(std::ostream& os, const PresetStore& manager)
{
    boost::archive::text_oarchive archive(os, 0);
    const SPresetState& current = manager.mCurrentPreset;
    const std::vector<SPresetState>& singles = manager.mSingleStates;
    // The current preset goes first and the single states second; ReadManagerFromStream must read
    // the same types in the same order. The preset list is not written.
    archive << current;
    archive << singles;
}

void PresetStore::ReadManagerFromStream(std::istream& is, PresetStore& manager)
{
    boost::archive::text_iarchive archive(is, 0);
    // Both values are read into locals first, so an archive that throws halfway leaves the manager
    // unchanged. No listener is notified and no parameter is sent to the bridge.
    SPresetState current;
    std::vector<SPresetState> singles;
    archive >> current;
    archive >> singles;
    manager.mCurrentPreset = current;
    manager.mSingleStates = singles;
}

} // namespace Tessoly::JuceTessolyLib
