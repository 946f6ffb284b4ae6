/*
 * Builds nested popup menus of banks, types and presets from one stored preset list, runs them,
 * and turns the chosen item id back into a preset plus the view it was picked in. The index map is
 * refilled before a menu is built, because item ids derive from positions in the list and are
 * looked up both while building and after the choice. The current preset decides ticks, view and
 * delete items, while the selection holds what was picked or stepped to. Stepping walks a sorted
 * navigation list that is rebuilt when the current preset or the view flags are set, not by a menu
 * choice.
 */
#include "jucetessolylib/src/PresetBrowser/PresetPopupMenu.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include <algorithm>
#include <set>

namespace Tessoly::JuceTessolyLib {

namespace {
// Preset, bank and type names go through here because juce::String's plain char constructor
// expects ASCII, so accented names need the explicit UTF-8 conversion.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

std::vector<PresetData> SortByName(const PresetList& list)
{
    std::vector<PresetData> sorted(list.begin(), list.end());
    // The comparison is by byte value, so "Zed" sorts before "alpha". The stable sort keeps
    // presets of equal name, for instance from different banks, in list order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PresetData& a, const PresetData& b) { return a.mId.mName < b.mId.mName; });
    return sorted;
}
} // namespace

PresetPopupMenu::PresetPopupMenu(int32_t deleteEntries) : mDeleteEntries(deleteEntries) {}

PresetPopupMenu::~PresetPopupMenu() = default;

void PresetPopupMenu::SetPresets(const PresetList& presets, const PresetDataId& current)
{
    mPresets = presets;
    // Must follow the assignment of mPresets, since SetCurrent rebuilds the navigation list from
    // it.
    SetCurrent(current);
}

void PresetPopupMenu::SetCurrent(const PresetDataId& current)
{
    mCurrent = current;
    // Only bank and name move to the new preset; the two view flags keep the view the user last
    // chose.
    mSelection.mBank = current.mBank;
    mSelection.mName = current.mName;
    RebuildNavigationList();
}

void PresetPopupMenu::SetViewFlags(bool allBanks, bool allTypes)
{
    mSelection.mAllBanks = allBanks;
    mSelection.mAllTypes = allTypes;
    RebuildNavigationList();
}

PresetPopupMenu::View PresetPopupMenu::CurrentView() const
{
    View view;
    // An empty bank or type stands for "all", and BuildPresetMenu derives the entry flags from
    // that same convention. With one bank, exactly one of factory and user is true, following the
    // current preset; with all banks both are true.
    view.bank = mSelection.mAllBanks ? std::string() : mCurrent.mBank;
    view.type = mSelection.mAllTypes ? std::string() : mCurrent.mType;
    view.factory = mSelection.mAllBanks || mCurrent.mIsFactory;
    view.user = mSelection.mAllBanks || !mCurrent.mIsFactory;
    return view;
}

std::vector<PresetData> PresetPopupMenu::SortedByName(const View& view) const
{
    return SortByName(PresetList::Filter(view.factory, view.user, view.bank, view.type, mPresets));
}

void PresetPopupMenu::RebuildNavigationList()
{
    mNavigation.clear();
    for (const auto& preset : SortedByName(CurrentView()))
        mNavigation.push_back(preset.mId);
}

// Gives a preset four consecutive ids, one per view it can be picked in. The preset at position 2
// gets base 1 + 4 * 2 = 9, so 9 to 12, where 10 means all banks with one type. Ids start at 1
// because 0 is the result of a dismissed menu.
void PresetPopupMenu::RebuildIndexMap()
{
    mIndexMap.clear();
    int32_t k = 0;
    for (const auto& preset : mPresets) {
        const int32_t base = 1 + kIdsPerPreset * k++;
        const bool flags[kIdsPerPreset][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
        // Both indexes are unique and an entry holds neither type nor factory flag. For a second
        // preset with the same bank and name the insert is refused, its ids stay unused, and a
        // lookup yields the first preset's id.
        for (int32_t j = 0; j < kIdsPerPreset; ++j)
            mIndexMap.insert(IndexEntry{base + j, {preset.mId.mBank, preset.mId.mName, flags[j][0], flags[j][1]}});
    }
}

bool PresetPopupMenu::GetIndexFromEntry(const PresetMenuEntry& entry, int32_t& id) const
{
    const auto& byEntry = mIndexMap.get<ByEntry>();
    const auto it = byEntry.find(entry);
    if (it == byEntry.end()) {
        CLog::GetInstance()->Error("gui", "could not retrieve index from preset and bank names in map");
        return false;
    }
    id = it->mId;
    return true;
}

bool PresetPopupMenu::GetEntryFromIndex(int32_t id, PresetMenuEntry& entry) const
{
    const auto& byId = mIndexMap.get<ById>();
    const auto it = byId.find(id);
    if (it == byId.end()) {
        CLog::GetInstance()->Error("gui", "could not retrieve preset and bank names from index in map");
        return false;
    }
    entry = it->mEntry;
    return true;
}

juce::PopupMenu PresetPopupMenu::BuildPresetMenu(bool factory, bool user, const std::string& bank,
                                                 const std::string& type)
{
    juce::PopupMenu menu;
    for (const auto& preset : SortByName(PresetList::Filter(factory, user, bank, type, mPresets))) {
        int32_t id = 0;
        // The flags come from the arguments rather than from mSelection, so the same preset has a
        // different id under "all types" than under its own type. That id later tells Show which
        // submenu was used.
        if (!GetIndexFromEntry({preset.mId.mBank, preset.mId.mName, bank.empty(), type.empty()}, id))
            continue;
        std::string text = preset.mId.mName;
        if (preset.mKind == kPresetMultiLinked)
            text += kMultiLinkedMark;
        const bool ticked = preset.mId.mName == mCurrent.mName && preset.mId.mBank == mCurrent.mBank;
        menu.addItem(id, Utf8(text), true, ticked);
    }
    // The delete item comes last so that the item count reflects presets only: a menu without
    // presets stays empty and its caller leaves it out. Factory presets are never offered for
    // deletion here.
    if (mDeleteEntries != 0 && menu.getNumItems() > 0 && !mCurrent.mName.empty() && !mCurrent.mIsFactory) {
        menu.addSeparator();
        menu.addItem(kDeletePreset, Utf8("Delete Preset " + mCurrent.mName));
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::BuildTypeMenu(bool factory, bool user, const std::string& bank)
{
    juce::PopupMenu menu;
    // The set removes duplicates and puts the type submenus in sorted order.
    std::set<std::string> types;
    for (const auto& preset : PresetList::Filter(factory, user, bank, "", mPresets))
        types.insert(preset.mId.mType);
    juce::PopupMenu all = BuildPresetMenu(factory, user, bank, "");
    if (all.containsAnyActiveItems())
        menu.addSubMenu(Layout::kLabelAllTypes, all, true, nullptr, mSelection.mAllTypes);
    menu.addSeparator();
    for (const auto& type : types) {
        juce::PopupMenu sub = BuildPresetMenu(factory, user, bank, type);
        if (sub.containsAnyActiveItems())
            menu.addSubMenu(Utf8(type), sub, true, nullptr, !mSelection.mAllTypes && type == mCurrent.mType);
    }
    // Checked after the submenus are added, so a bank without presets gets no delete items and
    // BuildBankMenu can still recognise it as empty.
    if (mDeleteEntries != 0 && menu.containsAnyActiveItems() && !mCurrent.mType.empty()) {
        menu.addSeparator();
        menu.addItem(kDeleteTypeInAllBanks, Utf8("Delete in All Banks - Type " + mCurrent.mType));
        menu.addItem(kDeleteTypeInBank, Utf8("Delete in Current bank - Type " + mCurrent.mType));
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::BuildBankMenu()
{
    CTiming timing("Popup Menu : Bank");
    // Has to run before the submenus are built, because BuildPresetMenu skips a preset whose entry
    // is not in the map.
    RebuildIndexMap();
    juce::PopupMenu menu;
    const std::set<std::string> banks = GetPresetBanks(mPresets, false);
    juce::PopupMenu all = BuildTypeMenu(true, true, "");
    if (all.containsAnyActiveItems())
        menu.addSubMenu(Layout::kLabelAllBanks, all, true, nullptr, mSelection.mAllBanks);
    // The same bank names are tried under both headers. A bank with only user presets yields an
    // empty factory submenu, which is dropped, and a bank present in both appears twice, with the
    // tick separated by mIsFactory.
    for (const bool factory : {true, false}) {
        menu.addSeparator();
        menu.addSectionHeader(factory ? kFactoryFolderName : kUserFolderName);
        for (const auto& bank : banks) {
            juce::PopupMenu sub = BuildTypeMenu(factory, !factory, bank);
            if (sub.containsAnyActiveItems())
                menu.addSubMenu(Utf8(bank), sub, true, nullptr,
                                !mSelection.mAllBanks && bank == mCurrent.mBank && factory == mCurrent.mIsFactory);
        }
    }
    if (mDeleteEntries != 0) {
        menu.addSeparator();
        menu.addItem(kDeleteAllUserBanks, "Delete All Users Banks");
        if (!mCurrent.mBank.empty() && !mCurrent.mIsFactory)
            menu.addItem(kDeleteBank, Utf8("Delete Bank " + mCurrent.mBank));
    }
    return menu;
}

juce::PopupMenu PresetPopupMenu::BuildTypeMenuOfView()
{
    RebuildIndexMap();
    const View view = CurrentView();
    // The view's type is left out on purpose of this menu: it lists the types to choose from,
    // within the current bank or all banks.
    return BuildTypeMenu(view.factory, view.user, view.bank);
}

juce::PopupMenu PresetPopupMenu::BuildPresetMenuOfView()
{
    RebuildIndexMap();
    const View view = CurrentView();
    return BuildPresetMenu(view.factory, view.user, view.bank, view.type);
}

int32_t PresetPopupMenu::ShowBankMenu(juce::Component& target)
{
    juce::PopupMenu menu = BuildBankMenu();
    return Show(menu, target);
}

int32_t PresetPopupMenu::ShowTypeMenu(juce::Component& target)
{
    juce::PopupMenu menu = BuildTypeMenuOfView();
    return Show(menu, target);
}

int32_t PresetPopupMenu::ShowPresetMenu(juce::Component& target)
{
    juce::PopupMenu menu = BuildPresetMenuOfView();
    return Show(menu, target);
}

// Expects a menu whose ids come from the present mIndexMap, so the callers build it immediately
// before.
int32_t PresetPopupMenu::Show(juce::PopupMenu& menu, juce::Component& target)
{
    const int32_t result = PopupMenuRunner::Get().Run(menu, target);
    // Zero and the negative delete commands have no entry in the map, and they leave the selection
    // as it was.
    if (result <= 0)
        return result;
    PresetMenuEntry entry;
    if (!GetEntryFromIndex(result, entry)) {
        CLog::GetInstance()->Error("gui", "could not find the preset from index ", result);
        return 0;
    }
    CLog::GetInstance()->Notice("gui", "presetselected on popupmenu : Name [ ", entry.mName, " ] - Bank [ ",
                                entry.mBank, " ] - All Banks [ ", entry.mAllBanks ? 1 : 0, " ] - All Types [",
                                entry.mAllTypes ? 1 : 0, "] res =", result);
    // Replaces the view flags along with bank and name. mCurrent and mNavigation stay as they are
    // until the owner calls SetCurrent or SetViewFlags.
    mSelection = entry;
    return result;
}

// Finds the selection in the navigation list by bank and name and moves it one place, without
// touching mCurrent. With A, B, C and B selected, a forward step selects C and the next one
// returns false. A selection absent from the list also returns false.
bool PresetPopupMenu::Step(int direction)
{
    for (size_t i = 0; i < mNavigation.size(); ++i) {
        if (mNavigation[i].mBank != mSelection.mBank || mNavigation[i].mName != mSelection.mName)
            continue;
        // Tested before the neighbour is read, as i - 1 would wrap around at index 0.
        const bool atEnd = direction > 0 ? i + 1 >= mNavigation.size() : i == 0;
        if (atEnd)
            return false;
        const PresetDataId& target = mNavigation[direction > 0 ? i + 1 : i - 1];
        mSelection.mBank = target.mBank;
        mSelection.mName = target.mName;
        return true;
    }
    return false;
}

bool PresetPopupMenu::Next() { return Step(1); }

bool PresetPopupMenu::Previous() { return Step(-1); }

} // namespace Tessoly::JuceTessolyLib
