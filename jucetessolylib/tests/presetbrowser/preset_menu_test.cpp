// The preset menu: the bank, type and preset menus of a small library as tables (sections,
// banks of each side, type levels, multi marks, the ticked current preset, the delete entries
// of each side), menu results that set the selection and its view, and stepping through a view.
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/PresetBrowser/PresetPopupMenu.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using Tessoly::JuceTessolyLib::Testing::ScriptedPopupMenu;

namespace {

// Builds menus on the fixture's preset library without showing them: Flatten turns a menu into
// lines of text, and a scripted runner supplies the answers where a menu would be opened.
class PresetBrowserMenu : public PresetManagerFixture {
protected:
    // Builds a menu with the given preset as the current one. The id is looked up in the list, so
    // the type and side come from the stored preset and the caller needs just bank and name.
    PresetPopupMenu MenuAt(const std::string& bank, const std::string& name, int32_t deleteEntries = 1)
    {
        PresetPopupMenu menu(deleteEntries);
        PresetDataId id;
        // A bank and name that are not in the library would leave a default id here, as the result
        // is not checked.
        mManager.GetPresetList().GetPresetDataId(bank, name, id);
        menu.SetPresets(mManager.GetPresetList(), id);
        return menu;
    }
    // Passed to the Show calls as their target component. It needs no size or content, because the
    // runner answers for the user.
    juce::Component mTarget;
};

TEST_F(PresetBrowserMenu, BankMenuListsEachSideWithItsBanksTypesAndPresets)
{
    PresetPopupMenu menu = MenuAt("Jazz", "Blues");
    // Each line is the path through the submenus, joined by slashes. "[x]" marks a ticked entry,
    // "(M)" a multi, "# " a section header and "---" a separator.
    const std::vector<std::string> lines = Flatten(menu.BuildBankMenu());
    // Blues is ticked in all four places it appears: under All Types and Lead, in both All Banks
    // and Jazz. Its type Lead is ticked in every bank that has it, even in Rock and Mine, where
    // Blues itself is missing. The delete entries name the type of the current preset, not that of
    // the submenu they stand in. Presets within a level are in name order whatever their bank, and
    // a bank lists just the types it contains, so Rock has no Pad.
    const std::vector<std::string> expected = {
        "All Banks",
        "All Banks/All Types",
        "All Banks/All Types/Blues [x]",
        "All Banks/All Types/Combo(M)",
        "All Banks/All Types/Drive",
        "All Banks/All Types/Gospel",
        "All Banks/All Types/Init",
        "All Banks/All Types/Soft",
        "All Banks/All Types/Warm",
        "All Banks/---",
        "All Banks/Lead [x]",
        "All Banks/Lead/Blues [x]",
        "All Banks/Lead/Drive",
        "All Banks/Lead/Init",
        "All Banks/Lead/Warm",
        "All Banks/Pad",
        "All Banks/Pad/Gospel",
        "All Banks/Pad/Soft",
        "All Banks/Split",
        "All Banks/Split/Combo(M)",
        "All Banks/---",
        "All Banks/Delete in All Banks - Type Lead",
        "All Banks/Delete in Current bank - Type Lead",
        "---",
        "# Factory",
        "Jazz [x]",
        "Jazz/All Types",
        "Jazz/All Types/Blues [x]",
        "Jazz/All Types/Gospel",
        "Jazz/All Types/Init",
        "Jazz/---",
        "Jazz/Lead [x]",
        "Jazz/Lead/Blues [x]",
        "Jazz/Lead/Init",
        "Jazz/Pad",
        "Jazz/Pad/Gospel",
        "Jazz/---",
        "Jazz/Delete in All Banks - Type Lead",
        "Jazz/Delete in Current bank - Type Lead",
        "Rock",
        "Rock/All Types",
        "Rock/All Types/Drive",
        "Rock/---",
        "Rock/Lead [x]",
        "Rock/Lead/Drive",
        "Rock/---",
        "Rock/Delete in All Banks - Type Lead",
        "Rock/Delete in Current bank - Type Lead",
        "---",
        "# User",
        "Mine",
        "Mine/All Types",
        "Mine/All Types/Combo(M)",
        "Mine/All Types/Soft",
        "Mine/All Types/Warm",
        "Mine/---",
        "Mine/Lead [x]",
        "Mine/Lead/Warm",
        "Mine/Pad",
        "Mine/Pad/Soft",
        "Mine/Split",
        "Mine/Split/Combo(M)",
        "Mine/---",
        "Mine/Delete in All Banks - Type Lead",
        "Mine/Delete in Current bank - Type Lead",
        "---",
        "Delete All Users Banks",
    };
    EXPECT_EQ(lines, expected) << "a factory current preset has no Delete Bank / Delete Preset entries";
}

TEST_F(PresetBrowserMenu, DeleteEntriesFollowTheSideOfTheCurrentPreset)
{
    struct Case {
        std::string bank, name;
        int32_t deleteEntries;
        bool deleteBank, deletePreset, deleteAllBanks;
    };
    // Deleting the bank or the preset needs a user preset as the current one. Deleting all user
    // banks depends on the switch alone, so it is also offered at the factory preset Blues. With
    // the switch at 0 all three disappear.
    const Case cases[] = {
        {"Jazz", "Blues", 1, false, false, true},
        {"Mine", "Warm", 1, true, true, true},
        {"Mine", "Warm", 0, false, false, false},
    };
    for (const Case& c : cases) {
        PresetPopupMenu menu = MenuAt(c.bank, c.name, c.deleteEntries);
        const auto bank = Flatten(menu.BuildBankMenu());
        const auto presets = Flatten(menu.BuildPresetMenuOfView());
        SCOPED_TRACE(c.bank + "/" + c.name + " delete entries " + std::to_string(c.deleteEntries));
        EXPECT_EQ(Contains(bank, "Delete Bank " + c.bank), c.deleteBank);
        EXPECT_EQ(Contains(bank, "Delete All Users Banks"), c.deleteAllBanks);
        EXPECT_EQ(Contains(presets, "Delete Preset " + c.name), c.deletePreset);
    }
}

TEST_F(PresetBrowserMenu, TypeAndPresetMenusOfferOnlyTheCurrentSideBankAndType)
{
    PresetPopupMenu menu = MenuAt("Mine", "Warm");
    // Of the three presets in Mine only Warm has the type Lead. Soft is a Pad and Combo a Split,
    // so neither is offered.
    EXPECT_EQ(Flatten(menu.BuildPresetMenuOfView()),
              (std::vector<std::string>{"Warm [x]", "---", "Delete Preset Warm"}));
    // All types of the bank are listed here, not just the current one. "Delete Preset Warm" is
    // repeated in each submenu, even under Pad and Split, because it refers to the current preset
    // and not to the submenu's content.
    EXPECT_EQ(Flatten(menu.BuildTypeMenuOfView()), (std::vector<std::string>{"All Types",
                                                                             "All Types/Combo(M)",
                                                                             "All Types/Soft",
                                                                             "All Types/Warm [x]",
                                                                             "All Types/---",
                                                                             "All Types/Delete Preset Warm",
                                                                             "---",
                                                                             "Lead [x]",
                                                                             "Lead/Warm [x]",
                                                                             "Lead/---",
                                                                             "Lead/Delete Preset Warm",
                                                                             "Pad",
                                                                             "Pad/Soft",
                                                                             "Pad/---",
                                                                             "Pad/Delete Preset Warm",
                                                                             "Split",
                                                                             "Split/Combo(M)",
                                                                             "Split/---",
                                                                             "Split/Delete Preset Warm",
                                                                             "---",
                                                                             "Delete in All Banks - Type Lead",
                                                                             "Delete in Current bank - Type Lead"}));
}

TEST_F(PresetBrowserMenu, AnEmptyLibraryGivesOnlySectionsAndDeleteEntriesAndNoSteps)
{
    PresetPopupMenu menu(1);
    // No presets and a default id: there is no current preset, bank or type to build entries from.
    menu.SetPresets(PresetList(), PresetDataId());
    // With no presets the All Banks level is missing, so the separator that normally stands
    // between it and "# Factory" would come first and is dropped. Both section headers remain
    // although their sections are empty.
    EXPECT_EQ(Flatten(menu.BuildBankMenu()),
              (std::vector<std::string>{"# Factory", "---", "# User", "---", "Delete All Users Banks"}))
        << "a menu drops a leading separator";
    // Delete entries are switched on, yet none appears here, since there is no current preset to
    // delete.
    EXPECT_TRUE(Flatten(menu.BuildPresetMenuOfView()).empty());
    EXPECT_FALSE(menu.Next());
    EXPECT_FALSE(menu.Previous());
}

TEST_F(PresetBrowserMenu, AChoiceSetsTheSelectionAndTheViewItWasChosenIn)
{
    // While this object lives, the menus opened by the Show calls get their result from it, so the
    // test does not wait for a user.
    ScriptedPopupMenu runner;
    PresetPopupMenu menu = MenuAt("Jazz", "Blues");
    // Pick "Soft" under All Banks > All Types: both flags set.
    runner.ChooseWith([](const juce::PopupMenu& shown, juce::Component&) {
        // With the second argument set, Flatten adds the item id to each line, as in "All
        // Banks/All Types/Soft =12", and the number after "=" is returned as the choice. Ids are
        // read from the menu instead of being written into the test. If the line is not found, 0
        // is returned, which means dismissed and fails the check below.
        for (const auto& line : Flatten(shown, true))
            if (line.rfind("All Banks/All Types/Soft =", 0) == 0)
                return std::stoi(line.substr(line.find('=') + 1));
        return 0;
    });
    const int32_t result = menu.ShowBankMenu(mTarget);
    EXPECT_GT(result, 0);
    // The bank changes from Jazz to Mine because it comes from the chosen preset. The two flags
    // record the submenu path, all banks and all types, which is the view that later steps run
    // through.
    EXPECT_EQ(menu.GetSelection(), (PresetMenuEntry{"Mine", "Soft", true, true}));
    // A dismissed menu and a delete entry leave the selection alone.
    runner.Choose(0);
    EXPECT_EQ(menu.ShowPresetMenu(mTarget), 0);
    // The id of a delete entry is handed back to the caller unchanged, and the selection is not
    // moved.
    runner.Choose(PresetPopupMenu::kDeleteAllUserBanks);
    EXPECT_EQ(menu.ShowBankMenu(mTarget), PresetPopupMenu::kDeleteAllUserBanks);
    // An id outside the menu gives 0, the same as a dismissed menu, so callers have one value for
    // "nothing chosen".
    runner.Choose(99999);
    EXPECT_EQ(menu.ShowBankMenu(mTarget), 0) << "an id that names no preset";
    EXPECT_EQ(menu.GetSelection(), (PresetMenuEntry{"Mine", "Soft", true, true}));
}

TEST_F(PresetBrowserMenu, SteppingRunsThroughTheViewInNameOrderWithoutWrapping)
{
    PresetPopupMenu menu = MenuAt("Jazz", "Blues");
    std::vector<std::string> names;
    // The loop ends when Next returns false at the last entry. If stepping wrapped around, it
    // would not end.
    while (menu.Next())
        names.push_back(menu.GetSelection().mName);
    // The view holds Blues and Init. Stepping starts from Blues, so just Init is collected.
    EXPECT_EQ(names, (std::vector<std::string>{"Init"})) << "factory Jazz, type Lead";
    // A refused step leaves the selection where it was, so calling again at the end does no harm.
    EXPECT_FALSE(menu.Next());
    EXPECT_EQ(menu.GetSelection().mName, "Init");

    menu.SetViewFlags(true, true);
    // The selection still stands on Init from the first part, so it is moved to the front of the
    // widened list, Blues. The loop then collects the six presets after it.
    menu.SetCurrent(menu.GetNavigationList().front());
    names.clear();
    while (menu.Next())
        names.push_back(menu.GetSelection().mName);
    EXPECT_EQ(names, (std::vector<std::string>{"Combo", "Drive", "Gospel", "Init", "Soft", "Warm"}));
    // The same steps backwards stop at the first entry, again without wrapping.
    while (menu.Previous()) {}
    EXPECT_EQ(menu.GetSelection().mName, "Blues");
}

TEST_F(PresetBrowserMenu, TwoPresetsWithTheSameBankAndNameShareTheFirstOnesIds)
{
    PresetList list = mManager.GetPresetList();
    // The second Warm has the same bank and name but the type Pad instead of Lead. It goes into a
    // local copy of the list, which leaves the manager's own list as it was.
    list.Add(MakePreset("Mine", "Warm", "Pad", false, 0.0f));
    PresetPopupMenu menu(0);
    menu.SetPresets(list, PresetDataId("Mine", "Warm", "Lead"));
    const auto lines = Flatten(menu.BuildBankMenu(), true);
    int warm = 0;
    std::set<std::string> ids;
    // The prefix stops before " =" because the line of the current preset has a tick mark in
    // between, and both lines have to match.
    for (const auto& line : lines)
        if (line.rfind("All Banks/All Types/Warm", 0) == 0) {
            ++warm;
            // Only the part from "=" on is kept, so the set compares ids and ignores the tick
            // mark.
            ids.insert(line.substr(line.find('=')));
        }
    EXPECT_EQ(warm, 2);
    // Both entries are shown but carry one id. A choice is identified by bank and name, so either
    // entry leads to the first of the two presets.
    EXPECT_EQ(ids.size(), 1u);
}

} // namespace
