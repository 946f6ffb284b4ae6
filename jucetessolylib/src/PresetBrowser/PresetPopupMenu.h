#pragma once
// The cascading bank, type and preset menus through which a preset is chosen, the chosen entry
// with the view it was chosen in (all banks or one, all types or one), and stepping that entry
// through the presets of its view. Not a component: menus are built on each show and run
// through the widget library's menu runner.
#include "jucetessolylib/src/Preset/PresetList.h"

#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Tessoly::JuceTessolyLib {

// A preset chosen in a preset menu, with the view it was chosen in.
struct PresetMenuEntry {
    std::string mBank;
    std::string mName;
    bool mAllBanks = false;
    bool mAllTypes = false;

    bool operator<(const PresetMenuEntry& other) const
    {
        return std::tie(mAllBanks, mAllTypes, mBank, mName) <
               std::tie(other.mAllBanks, other.mAllTypes, other.mBank, other.mName);
    }
    bool operator==(const PresetMenuEntry& other) const { return !(*this < other) && !(other < *this); }
};

class PresetPopupMenu {
public:
    // Item ids below 0: the delete commands a menu with delete entries can return.
    static constexpr int32_t kDeleteBank = -1;
    static constexpr int32_t kDeleteAllUserBanks = -2;
    static constexpr int32_t kDeleteTypeInBank = -3;
    static constexpr int32_t kDeleteTypeInAllBanks = -4;
    static constexpr int32_t kDeletePreset = -5;
    // Menu item ids per stored preset: one per combination of the two view flags.
    static constexpr int32_t kIdsPerPreset = 4;

    static constexpr const char* kMultiLinkedMark = "(M)";

    explicit PresetPopupMenu(int32_t deleteEntries);
    virtual ~PresetPopupMenu();

    void SetPresets(const PresetList& presets, const PresetDataId& current);
    void SetCurrent(const PresetDataId& current);
    // Sets both view flags (the toolbar's "all-banks-types").
    void SetViewFlags(bool allBanks, bool allTypes);

    // Show one menu attached to `target` and wait: > 0 a preset (now the selection), < 0 a
    // delete command, 0 dismissed or unresolved.
    int32_t ShowBankMenu(juce::Component& target);
    int32_t ShowTypeMenu(juce::Component& target);
    int32_t ShowPresetMenu(juce::Component& target);

    // Moves the selection through the view; false (unchanged) at either end.
    bool Next();
    bool Previous();

    const PresetMenuEntry& GetSelection() const { return mSelection; }
    const PresetDataId& GetCurrent() const { return mCurrent; }
    const std::vector<PresetDataId>& GetNavigationList() const { return mNavigation; }

    // The menus as they would be shown (the index map is rebuilt first); for the owner's tests
    // and the benchmark.
    juce::PopupMenu BuildBankMenu();
    juce::PopupMenu BuildTypeMenuOfView();
    juce::PopupMenu BuildPresetMenuOfView();

private:
    struct IndexEntry {
        int32_t mId;
        PresetMenuEntry mEntry;
    };
    struct ById {};
    struct ByEntry {};
    using IndexMap = boost::multi_index_container<
        IndexEntry,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::tag<ById>,
                                               boost::multi_index::member<IndexEntry, int32_t, &IndexEntry::mId>>,
            boost::multi_index::ordered_unique<
                boost::multi_index::tag<ByEntry>,
                boost::multi_index::member<IndexEntry, PresetMenuEntry, &IndexEntry::mEntry>>>>;

    struct View {
        bool factory;
        bool user;
        std::string bank;
        std::string type;
    };
    View CurrentView() const;
    std::vector<PresetData> SortedByName(const View& view) const;

    void RebuildIndexMap();
    void RebuildNavigationList();
    juce::PopupMenu BuildTypeMenu(bool factory, bool user, const std::string& bank);
    juce::PopupMenu BuildPresetMenu(bool factory, bool user, const std::string& bank, const std::string& type);
    int32_t Show(juce::PopupMenu& menu, juce::Component& target);
    bool GetIndexFromEntry(const PresetMenuEntry& entry, int32_t& id) const;
    bool GetEntryFromIndex(int32_t id, PresetMenuEntry& entry) const;
    bool Step(int direction);

    PresetList mPresets;
    PresetDataId mCurrent;
    std::vector<PresetDataId> mNavigation;
    PresetMenuEntry mSelection;
    int32_t mDeleteEntries;
    IndexMap mIndexMap;
};

} // namespace Tessoly::JuceTessolyLib
