// The toolbar's actions with their dialogs, clicked through the window's peer and answered by
// a dialog script, with the preset files on disk checked after each: save, save as with the
// overwrite question and the factory refusal, the bank and type name rules, a failed save that
// keeps the modified mark, new from "Init" (or the defaults), delete with its confirmations,
// import of good, damaged and hostile archives, and export to new and existing files.
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/Preset/PresetImportExport.h"
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include <set>

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

// Each test gets a toolbar inside a window and a driver that clicks it. A test that may open a
// dialog creates its DialogScript before the click; an unexpected dialog is then recorded and
// cancelled instead of blocking the run.
class PresetBrowserDialogs : public PresetManagerFixture {
protected:
    void SetUp() override
    {
        PresetManagerFixture::SetUp();
        // This extension ends up in the file chooser patterns and in the exported file names
        // checked below.
        mToolbar = MakeToolbar(mManager, true, "extension=\"zembank\"");
        mWindow = std::make_unique<TestWindow>(*mToolbar);
        mDriver = std::make_unique<InputDriver>(*mWindow);
    }
    void TearDown() override
    {
        // Taken down in reverse order of creation: the driver was given the window, the window the
        // toolbar and the toolbar the manager. The base class comes last because it deletes the
        // preset folder.
        mDriver.reset();
        mWindow.reset();
        mToolbar.reset();
        PresetManagerFixture::TearDown();
    }
    // Tests look at titles, messages and files right after this call, so they rely on the dialogs
    // it opens having been answered by then.
    void Click(const char* button) { mDriver->Click(mDriver->CentreOf(*mToolbar->GetButton(button))); }
    // The stored value of a preset as a fresh scan of the disk finds it; -1 when there is none.
    float StoredDrive(const std::string& bank, const std::string& name)
    {
        // A second store reads the same root from disk, so a value that lives only in mManager's
        // memory cannot pass for a stored one.
        PresetStore fresh;
        fresh.SetPresetRoot(mManager.GetPresetRoot());
        fresh.Refresh();
        PresetData data;
        // Factory presets are skipped, so a factory preset of the same bank and name does not
        // count as a saved one. No seeded drive is negative, which keeps -1 distinct.
        for (const auto& p : fresh.GetPresetList())
            if (!p.mId.mIsFactory && p.mId.mBank == bank && p.mId.mName == name)
                return p.mHostValues.at("Drive");
        return -1.0f;
    }
    void Edit(float drive)
    {
        // The value goes in first because StoreParam reads it from there when the preset is
        // written; marking the parameter afterwards makes the preset modified, and pumping lets
        // the toolbar catch up.
        Params().mValues[kDrive] = drive;
        mManager.SetParameterModified(kDrive);
        PumpMessages();
    }
    std::unique_ptr<TessolyToolbarPreset> mToolbar;
    std::unique_ptr<TestWindow> mWindow;
    std::unique_ptr<InputDriver> mDriver;
};

TEST_F(PresetBrowserDialogs, SaveOnAStoredUserPresetWritesAtOnceWithoutADialog)
{
    LoadCurrent("Mine", "Warm");
    Edit(0.77f);
    DialogScript script;
    Click(TessolyToolbarPreset::kSaveButton);
    // No handler is queued, so any dialog would have been cancelled and its title listed here.
    EXPECT_TRUE(script.Titles().empty());
    EXPECT_FLOAT_EQ(StoredDrive("Mine", "Warm"), 0.77f);
    EXPECT_EQ(mManager.GetModifiedMark(), "");
    EXPECT_EQ(mToolbar->GetButton(TessolyToolbarPreset::kPresetButton)->GetText(), "Warm");
}

TEST_F(PresetBrowserDialogs, AMultiIsSavedWithTheSinglesThatLiveOnlyInMemory)
{
    LoadCurrent("Mine", "Combo");
    // The multi-loader duplicates an edited single in memory and puts it into the multi.
    const PresetDataId copy = mManager.DuplicatePreset(PresetDataId("Mine", "Soft", "Pad"));
    ASSERT_EQ(copy.mName, "Soft_1");
    PresetData multi = mManager.GetCurrentPreset();
    // Only the reference in the multi changes; the copy itself has no file yet, which the check
    // before the click makes sure of.
    multi.mSingles[0] = copy;
    mManager.SetCurrentMulti(multi, true);
    PumpMessages();
    ASSERT_FALSE(juce::File(UserFile("Mine", "Soft_1")).exists());
    DialogScript script;
    Click(TessolyToolbarPreset::kSaveButton);
    EXPECT_TRUE(script.Titles().empty());
    EXPECT_TRUE(juce::File(UserFile("Mine", "Soft_1")).existsAsFile()) << "the stored multi names it";
    PresetStore fresh;
    fresh.SetPresetRoot(mManager.GetPresetRoot());
    fresh.Refresh();
    PresetData stored;
    ASSERT_TRUE(fresh.GetPresetList().Find("Mine", "Combo", stored));
    // Checked before indexing: Combo must still have both singles, with the first one now pointing
    // at the copy.
    ASSERT_EQ(stored.mSingles.size(), 2u);
    EXPECT_EQ(stored.mSingles[0].mName, "Soft_1");
}

TEST_F(PresetBrowserDialogs, SaveOnAFactoryPresetAsksAndRefusesAFactoryName)
{
    LoadCurrent("Jazz", "Blues");
    Edit(0.33f);
    DialogScript script;
    std::string proposedBank, proposedName;
    // The check reads what the dialog proposes before SaveAs types over it. The current preset is
    // a factory one, so the proposal cannot be its own bank and name.
    script.Then(DialogScript::Check(
        [&](TessolyDialog& d) {
            proposedBank = d.GetComboBox("bank")->getText().toStdString();
            proposedName = d.GetTextEditor("preset")->getText().toStdString();
        },
        DialogScript::SaveAs("Rock", "Lead", "Drive")));
    // Answers the refusal that follows, because Rock/Drive is a factory preset. The save ends
    // there: no file appears and the mark stays.
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kSaveButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Save Preset As...", "Existing Factory file"}));
    EXPECT_EQ(proposedBank, "Default");
    EXPECT_EQ(proposedName, "Blues_1") << "a name no cached preset has";
    EXPECT_FALSE(juce::File(UserFile("Rock", "Drive")).exists());
    EXPECT_EQ(mManager.GetModifiedMark(), "*");

    // A free name in the user's bank is written.
    script.Then(DialogScript::SaveAs("Live", "Lead", "Blues Mine"));
    Click(TessolyToolbarPreset::kSaveButton);
    // The bank Live did not exist before; saving creates it, and the new user preset then becomes
    // the current one.
    EXPECT_FLOAT_EQ(StoredDrive("Live", "Blues Mine"), 0.33f);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.ToString(), "p : Blues Mine b : Live t : Lead (User)");
}

TEST_F(PresetBrowserDialogs, SaveAsOverAStoredPresetAsksFirst)
{
    LoadCurrent("Mine", "Warm");
    Edit(0.66f);
    DialogScript script;
    // With bank and type left empty the proposed ones stay. Warm is in Mine, so the name Soft
    // leads to the seeded Mine/Soft.
    script.Then(DialogScript::SaveAs("", "", "Soft"));
    script.Then(DialogScript::Cancel());
    Click(TessolyToolbarPreset::kSaveAsButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Save Preset As...", "Overwrite existing file ?"}));
    EXPECT_FLOAT_EQ(StoredDrive("Mine", "Soft"), 0.1f) << "cancelled: untouched";

    // The script is used again: the queue was emptied by the first round, while the recorded
    // titles keep growing.
    script.Then(DialogScript::SaveAs("", "", "Soft"));
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kSaveAsButton);
    // Soft now holds the edited 0.66 instead of its seeded 0.1; Warm keeps 0.4 because the edit
    // was never saved to it.
    EXPECT_FLOAT_EQ(StoredDrive("Mine", "Soft"), 0.66f);
    EXPECT_FLOAT_EQ(StoredDrive("Mine", "Warm"), 0.4f) << "the preset saved from stays as it was";
}

TEST_F(PresetBrowserDialogs, BankAndTypeNamesFollowTheNameRules)
{
    struct Case {
        std::string bank, type;
        bool accepted;
    };
    // 32 characters are the longest accepted name and 33 the shortest refused one. Separators,
    // control characters, a leading dot and the empty text are refused too.
    const Case cases[] = {
        {"Live", "Lead", true},       {std::string(32, 'b'), std::string(32, 't'), true},
        {"", "Lead", false},          {std::string(33, 'b'), "Lead", false},
        {".", "Lead", false},         {"..", "Lead", false},
        {"a/b", "Lead", false},       {"a\\b", "Lead", false},
        {"tab\there", "Lead", false}, {".hidden", "Lead", false},
        {"Live", "", false},          {"Live", std::string(33, 't'), false},
        {"Live", "bell\a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bank '" + c.bank + "' type '" + c.type + "'");
        // Both checks return the reason for refusing, so an empty text means accepted.
        const bool accepted =
            TessolyToolbarPreset::CheckBankName(c.bank).empty() && TessolyToolbarPreset::CheckTypeName(c.type).empty();
        EXPECT_EQ(accepted, c.accepted);
    }

    // In the dialog: a refused bank keeps it open with the reason; nothing is written.
    LoadCurrent("Mine", "Warm");
    DialogScript script;
    std::string shown;
    bool stillOpen = false;
    // The script answers a dialog once only, and a refused name leaves this one open. The handler
    // therefore schedules its own second step: read the message after the Ok has been dealt with,
    // then cancel so that the click can return.
    script.Then([&](TessolyDialog& d) {
        DialogScript::SaveAs(std::string(40, 'x'), "Lead", "Long Bank")(d);
        juce::Timer::callAfterDelay(100, [&shown, &stillOpen, &d] {
            stillOpen = d.IsOpen();
            shown = d.GetMessageLabel().getText().toStdString();
            DialogScript::Cancel()(d);
        });
    });
    Click(TessolyToolbarPreset::kSaveAsButton);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown, "A bank name must have 1 to 32 characters");
    // The refusal has to come before any folder is made, so not even an empty bank folder may
    // exist.
    EXPECT_FALSE(juce::File(mManager.GetPresetRoot() + "/User/" + std::string(40, 'x')).exists());
}

TEST_F(PresetBrowserDialogs, AFailedSaveIsShownAndKeepsTheModifiedMark)
{
    // A file where the bank folder would go: the save cannot create it.
    ASSERT_TRUE(juce::File(mManager.GetPresetRoot() + "/User/Blocked").create());
    LoadCurrent("Mine", "Warm");
    Edit(0.5f);
    DialogScript script;
    script.Then(DialogScript::SaveAs("Blocked", "Lead", "Lost"));
    // Closes the failure notice. Its text was recorded when it opened, as the second message.
    script.Then(DialogScript::Ok());
    LogCapture log;
    Click(TessolyToolbarPreset::kSaveAsButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Save Preset As...", "Save failed"}));
    EXPECT_NE(script.Messages()[1].find("Lost could not be saved"), std::string::npos) << script.Messages()[1];
    EXPECT_EQ(mManager.GetModifiedMark(), "*");
    // The label is the preset name followed by the modified mark; the failed save leaves Warm
    // current, not Lost.
    EXPECT_EQ(mToolbar->GetButton(TessolyToolbarPreset::kPresetButton)->GetText(), "Warm*");
}

TEST_F(PresetBrowserDialogs, NewAsksFirstWhenModifiedAndCreatesAUserPresetFromInit)
{
    LoadCurrent("Mine", "Warm");
    Edit(0.9f);
    DialogScript script;
    // The first dialog asks whether to go on despite the edit. Cancelling it ends the action, so
    // the name dialog never opens and Warm stays current.
    script.Then(DialogScript::Cancel());
    Click(TessolyToolbarPreset::kNewButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"New Preset"}));
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Warm");

    std::string proposed;
    // This time two answers are needed: Ok to the question, then the fields of the name dialog.
    // Their titles differ only in the trailing dots.
    script.Then(DialogScript::Ok());
    script.Then(
        DialogScript::Check([&](TessolyDialog& d) { proposed = d.GetTextEditor("preset")->getText().toStdString(); },
                            DialogScript::SaveAs("Mine", "Lead", "Fresh")));
    Click(TessolyToolbarPreset::kNewButton);
    EXPECT_EQ(proposed, "New Preset");
    EXPECT_EQ(script.Titles().back(), "New Preset...");
    EXPECT_FLOAT_EQ(StoredDrive("Mine", "Fresh"), 0.5f) << "the Init values";
    // The new preset is also applied: Drive falls from the edited 0.9 to Init's 0.5.
    EXPECT_FLOAT_EQ(Params().mValues[kDrive], 0.5f);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.ToString(), "p : Fresh b : Mine t : Lead (User)");
    EXPECT_EQ(mManager.GetModifiedMark(), "");
    EXPECT_EQ(mToolbar->GetButton(TessolyToolbarPreset::kPresetButton)->GetText(), "Fresh");
}

TEST_F(PresetBrowserDialogs, NewWithoutInitStartsFromTheDefaults)
{
    // These differ from Init's values, 0.5, 0.25 and 0.125, so a preset made from Init could not
    // pass the comparison.
    const std::map<std::string, float> defaults = {{"Drive", 0.25f}, {"Upper", 0.35f}, {"Lower", 0.45f}};
    Params().mDefaults = defaults;
    ASSERT_TRUE(juce::File(mManager.GetPresetRoot() + "/Factory/Jazz/Init").deleteFile());
    // The list is read from disk by a scan, so without this the manager would still offer the
    // deleted Init.
    mManager.Refresh();
    LoadCurrent("Mine", "Warm");
    DialogScript script;
    // A single handler is enough, because Warm is unmodified and New goes straight to the name
    // dialog.
    script.Then(DialogScript::SaveAs("Mine", "Lead", "Blank"));
    Click(TessolyToolbarPreset::kNewButton);
    PresetData blank;
    ASSERT_TRUE(mManager.GetPresetList().Find("Mine", "Blank", blank));
    EXPECT_EQ(blank.mHostValues, defaults);
}

TEST_F(PresetBrowserDialogs, DeleteAsksAndWarnsAboutMultisUsingTheSingle)
{
    ScriptedPopupMenu menu;
    DialogScript script;
    LoadCurrent("Mine", "Warm");
    // The choice is set before the click, since the menu opens and closes within it. The menu
    // entry then leads to a confirmation, which the script answers.
    menu.Choose(PresetPopupMenu::kDeletePreset);
    script.Then(DialogScript::Cancel());
    Click(TessolyToolbarPreset::kPresetButton);
    EXPECT_TRUE(juce::File(UserFile("Mine", "Warm")).existsAsFile()) << "cancelled";

    menu.Choose(PresetPopupMenu::kDeletePreset);
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kPresetButton);
    EXPECT_FALSE(juce::File(UserFile("Mine", "Warm")).exists());
    PresetData gone;
    EXPECT_FALSE(mManager.GetPresetList().Find("Mine", "Warm", gone));
    // Nothing offers it any more: not the label, not a menu, not a delete entry, not stepping.
    PumpMessages();
    EXPECT_EQ(mToolbar->GetButton(TessolyToolbarPreset::kPresetButton)->GetText(), "");
    // Deleting the current preset leaves an empty id as the current one, while the parameters keep
    // Warm's 0.4.
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "");
    EXPECT_FLOAT_EQ(Params().mValues[kDrive], 0.4f) << "the sound stays";
    PresetPopupMenu& presets = mToolbar->GetMenu();
    // Looks for the name anywhere in a line, so a ticked or otherwise decorated entry for Warm
    // would be found as well.
    for (const auto& lines : {Flatten(presets.BuildBankMenu()), Flatten(presets.BuildTypeMenuOfView()),
                              Flatten(presets.BuildPresetMenuOfView())})
        for (const auto& line : lines)
            EXPECT_EQ(line.find("Warm"), std::string::npos) << line;
    for (const auto& id : presets.GetNavigationList())
        EXPECT_NE(id.mName, "Warm");
    EXPECT_EQ(presets.GetCurrent().mName, "");

    // Soft is used by the multi Combo: a second question names it.
    LoadCurrent("Mine", "Soft");
    menu.Choose(PresetPopupMenu::kDeletePreset);
    // The first answer confirms the deletion, the second declines it after the warning about
    // Combo. Declining there must leave the file in place.
    script.Then(DialogScript::Ok());
    script.Then(DialogScript::Cancel());
    Click(TessolyToolbarPreset::kPresetButton);
    // One title from the cancelled deletion, one from the confirmed one and two from this one make
    // 4, so the warning is at index 3.
    ASSERT_EQ(script.Titles().size(), 4u);
    EXPECT_EQ(script.Titles()[3], "Deleting on other presets");
    EXPECT_NE(script.Messages()[3].find("Combo on bank Mine"), std::string::npos) << script.Messages()[3];
    EXPECT_TRUE(juce::File(UserFile("Mine", "Soft")).existsAsFile());

    // The bank: its folder goes, the factory banks stay.
    menu.Choose(PresetPopupMenu::kDeleteBank);
    // A single Ok is scripted for the whole bank; any further dialog would be cancelled by the
    // script.
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kBankButton);
    EXPECT_FALSE(juce::File(mManager.GetPresetRoot() + "/User/Mine").exists());
    EXPECT_TRUE(juce::File(mManager.GetPresetRoot() + "/Factory/Jazz/Blues").existsAsFile());
}

TEST_F(PresetBrowserDialogs, ImportTakesABankAndNeverWritesOutsideTheUserFolder)
{
    // The archives lie beside the preset root, not in it, so the scan of the root at the end sees
    // nothing but preset files.
    const juce::File archives = mRoot.getSiblingFile(mRoot.getFileName() + "_archives");
    ASSERT_TRUE(archives.createDirectory());
    PresetList friendly;
    friendly.Add(MakePreset("Friends", "Church", "Pad", false, 0.11f));
    friendly.Add(MakePreset("Friends", "Club", "Lead", false, 0.12f));
    const juce::File good = archives.getChildFile("friends.zembank");
    ASSERT_TRUE(ExportPresetsToZip(good.getFullPathName().toStdString(), friendly));
    PresetList hostile;
    // Below the User folder this bank name would resolve to root/User/../../escaped, which is a
    // folder beside the root. Export keeps such names as they are, so it is the import that has to
    // deal with them.
    hostile.Add(MakePreset("../../escaped", "../../../x", "Pad", false, 0.13f));
    const juce::File evil = archives.getChildFile("evil.zembank");
    ASSERT_TRUE(ExportPresetsToZip(evil.getFullPathName().toStdString(), hostile)) << "the archive carries the names";
    const juce::File damaged = archives.getChildFile("damaged.zembank");
    // It begins with the signature of a zip entry but has no valid contents after it, so a look at
    // the first bytes alone would accept it.
    ASSERT_TRUE(damaged.replaceWithText("PK\x03\x04 this is not really an archive"));

    ScriptedFileChooser chooser;
    DialogScript script;
    // No dialog handler is queued for this import: the success notice is recorded and then closed
    // by the script.
    chooser.Choose({good});
    Click(TessolyToolbarPreset::kImportButton);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].title, "Import Presets");
    EXPECT_EQ(chooser.Requests()[0].filePatterns, "*.zembank;");
    EXPECT_FLOAT_EQ(StoredDrive("Friends", "Church"), 0.11f);
    ASSERT_EQ(script.Titles(), (std::vector<std::string>{"Import"})) << "the import says it succeeded";
    // Both the number of presets and the target bank are named, so the text depends on the two
    // presets added to the archive above.
    EXPECT_EQ(script.Messages()[0], "2 presets imported into the user bank Friends.");
    bool listed = false;
    for (const auto& line : Flatten(mToolbar->GetMenu().BuildBankMenu()))
        listed = listed || line == "Friends/All Types/Club";
    EXPECT_TRUE(listed) << "the menus show the imported bank at once";

    chooser.Choose({damaged});
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kImportButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Import", "Import failed"}));

    chooser.Choose({evil});
    script.Then(DialogScript::Ok());
    Click(TessolyToolbarPreset::kImportButton);
    // The first check covers two steps up from User, the second just one. The loop then covers the
    // rest of the root: each file must lie under User or Factory.
    EXPECT_FALSE(mRoot.getParentDirectory().getChildFile("escaped").exists());
    EXPECT_FALSE(mRoot.getChildFile("escaped").exists());
    for (const auto& file : mRoot.findChildFiles(juce::File::findFiles, true))
        EXPECT_TRUE(file.isAChildOf(mRoot.getChildFile("User")) || file.isAChildOf(mRoot.getChildFile("Factory")))
            << file.getFullPathName();
    // TearDown removes only the preset root, so this sibling folder has to be deleted here.
    archives.deleteRecursively();
}

TEST_F(PresetBrowserDialogs, ExportWritesNewFilesAndReplacesAConfirmedOneWhole)
{
    const juce::File folder = mRoot.getSiblingFile(mRoot.getFileName() + "_export");
    ASSERT_TRUE(folder.createDirectory());
    LoadCurrent("Mine", "Warm");
    ScriptedPopupMenu menu;
    ScriptedFileChooser chooser;
    DialogScript script;

    const juce::File bank = folder.getChildFile("mine.zembank");
    // Entry 1 exports the current preset's bank and entry 2 the preset itself, as the two chooser
    // titles show.
    menu.Choose(1);
    chooser.Choose({bank});
    Click(TessolyToolbarPreset::kExportButton);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(chooser.Requests()[0].title, "Export Bank User/Mine");
    EXPECT_EQ(chooser.Requests()[0].filePatterns, "*.zembank");
    EXPECT_TRUE(chooser.Requests()[0].forSaving);
    // Reading the archive back checks its contents; a set is used because the order of presets in
    // it does not matter.
    PresetList read = ImportPresetFile(bank.getFullPathName().toStdString());
    std::set<std::string> names;
    for (const auto& p : read)
        names.insert(p.mId.mName);
    EXPECT_EQ(names, (std::set<std::string>{"Combo", "Soft", "Warm"}));

    // The chooser asked about the existing file and the user said yes: it is replaced whole.
    const juce::File existing = folder.getChildFile("warm.zembank");
    // If the export added to the old text or left part of it, reading the file back could not be
    // relied on to give exactly one preset.
    ASSERT_TRUE(existing.replaceWithText("an older file"));
    menu.Choose(2);
    chooser.Choose({existing});
    Click(TessolyToolbarPreset::kExportButton);
    EXPECT_EQ(chooser.Requests()[1].title, "Export Preset User/Mine/Warm");
    read = ImportPresetFile(existing.getFullPathName().toStdString());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].mId.mName, "Warm");
    EXPECT_TRUE(script.Titles().empty());
    // Two counts: the visible entries must be just the two exports, and then names beginning with
    // a dot are looked for separately, since the first count ignores hidden files.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              2);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, ".*"), 0) << "no temporary file left";

    // "Current Preset" is offered only for a preset with a name.
    mManager.SetCurrentPreset(PresetDataId());
    // 0 dismisses the menu; only the items it showed matter here. Without a named current preset
    // the second entry is greyed out but still listed.
    menu.Choose(0);
    Click(TessolyToolbarPreset::kExportButton);
    const auto& items = menu.Shown().back();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].enabled);
    EXPECT_FALSE(items[1].enabled);
    folder.deleteRecursively();
}

// What a file chooser lists in `folder` for a pattern of the form "*.a;*.b;": JUCE's own
// chooser filters with a wildcard filter of that pattern.
std::vector<std::string> Listed(const juce::File& folder, const juce::String& pattern)
{
    const juce::WildcardFileFilter filter(pattern, "*", "chooser");
    std::vector<std::string> names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        if (filter.isFileSuitable(file))
            names.push_back(file.getFileName().toStdString());
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // tests compare them.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(PresetBrowserDialogs, AnExportedBankIsListedByImportAndComesBack)
{
    const juce::File folder = mRoot.getSiblingFile(mRoot.getFileName() + "_roundtrip");
    ASSERT_TRUE(folder.createDirectory());
    LoadCurrent("Mine", "Warm");
    ScriptedPopupMenu menu;
    ScriptedFileChooser chooser;
    DialogScript script;

    // The user types a name without the extension.
    menu.Choose(1);
    // The chooser returns "gig" as typed; the export adds the extension, giving "gig.zembank".
    chooser.Choose({folder.getChildFile("gig")});
    Click(TessolyToolbarPreset::kExportButton);
    ASSERT_EQ(chooser.Requests().size(), 1u);
    EXPECT_EQ(Listed(folder, "*"), (std::vector<std::string>{"gig.zembank"}));

    // Typed again: the file the extension leads to exists, and the user is asked first.
    menu.Choose(1);
    chooser.Choose({folder.getChildFile("gig")});
    // A chooser can only ask about the name it was given, "gig", which does not exist. The
    // question about "gig.zembank" therefore comes as a dialog of the toolbar, and cancelling it
    // must leave the file alone.
    script.Then(DialogScript::Cancel());
    const juce::int64 size = folder.getChildFile("gig.zembank").getSize();
    Click(TessolyToolbarPreset::kExportButton);
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Overwrite existing file ?"}));
    EXPECT_EQ(folder.getChildFile("gig.zembank").getSize(), size);

    // Import lists it through its own filter, and takes it into a new bank.
    // The first time the user looks and cancels; then picks what the chooser listed.
    Click(TessolyToolbarPreset::kImportButton);
    // Two exports and this import make three requests, so the import's pattern is at index 2.
    ASSERT_EQ(chooser.Requests().size(), 3u);
    const juce::String pattern = chooser.Requests()[2].filePatterns;
    EXPECT_EQ(pattern, "*.zembank;");
    const std::vector<std::string> offered = Listed(folder, pattern);
    ASSERT_EQ(offered, (std::vector<std::string>{"gig.zembank"}));
    // The pick is taken from the filtered listing, so an extension the import does not show could
    // never reach this step.
    chooser.Choose({folder.getChildFile(offered[0])});
    Click(TessolyToolbarPreset::kImportButton);
    ASSERT_EQ(script.Titles().size(), 2u);
    EXPECT_EQ(script.Titles()[1], "Import");
    // The user bank Mine still exists, so the import goes into a new bank with "_1" added instead
    // of mixing with it.
    EXPECT_EQ(script.Messages()[1], "3 presets imported into the user bank Mine_1.");
    // A multiset keeps equal values apart, so a preset imported twice would show as an extra
    // entry.
    std::multiset<float> drives;
    PresetStore fresh;
    fresh.SetPresetRoot(mManager.GetPresetRoot());
    fresh.Refresh();
    for (const auto& p : PresetList::Filter(false, true, "Mine_1", "", fresh.GetPresetList()))
        drives.insert(p.mHostValues.at("Drive"));
    EXPECT_EQ(drives, (std::multiset<float>{0.1f, 0.4f, 0.6f})) << "Soft, Warm and Combo, stored values";
    bool listed = false;
    // Compares only the start of the line, because the entry for a multi goes on after its name,
    // as in "Combo(M)".
    for (const auto& line : Flatten(mToolbar->GetMenu().BuildBankMenu()))
        listed = listed || line.rfind("Mine_1/All Types/Combo", 0) == 0;
    EXPECT_TRUE(listed);
    folder.deleteRecursively();
}

TEST_F(PresetBrowserDialogs, ARefusedNameSaysWhyInTheMessageLine)
{
    struct Case {
        const char* what;
        std::string bank, name, message;
    };
    // In each case one field breaks a rule and the other is fine, so the message can only come
    // from the field meant.
    const Case cases[] = {
        {"empty name", "Mine", "", "A preset name must have 1 to 32 characters"},
        {"dot-dot name", "Mine", "..", OkCancelDialog::kErrorDotName},
        {"slash in the name", "Mine", "a/b", OkCancelDialog::kErrorCharacters},
        {"bank out of the folder", "../evil", "Fine", OkCancelDialog::kErrorCharacters},
        {"hidden bank", ".evil", "Fine", "A name cannot begin with a dot or a space"},
    };
    LoadCurrent("Mine", "Warm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh script per case starts with an empty queue and no remembered dialog.
        DialogScript script;
        std::string shown;
        bool open = false, visible = false;
        script.Then([&](TessolyDialog& d) {
            d.GetComboBox("bank")->setText(juce::String::fromUTF8(c.bank.c_str()), juce::dontSendNotification);
            d.GetTextEditor("preset")->setText(juce::String::fromUTF8(c.name.c_str()), false);
            d.GetButton("Ok")->triggerClick();
            // Runs while the click is still waiting on the dialog, so the locals captured by
            // reference exist. It cancels the dialog itself, because the script will not offer the
            // same dialog to a handler again.
            juce::Timer::callAfterDelay(50, [&, dialog = &d] {
                open = dialog->IsOpen();
                juce::Label& line = dialog->GetMessageLabel();
                shown = line.getText().toStdString();
                // On screen: inside the dialog, above its fields, tall enough for a line.
                visible = line.isVisible() && line.getHeight() >= 20 &&
                          dialog->getLocalBounds().contains(line.getBounds()) &&
                          line.getBottom() <= dialog->GetComboBox("bank")->getY();
                DialogScript::Cancel()(*dialog);
            });
        });
        Click(TessolyToolbarPreset::kSaveAsButton);
        EXPECT_TRUE(open);
        EXPECT_EQ(shown, c.message);
        EXPECT_TRUE(visible);
    }
    // The three files are the seeded Soft, Warm and Combo.
    EXPECT_EQ(mRoot.getChildFile("User").findChildFiles(juce::File::findFiles, true).size(), 3) << "nothing written";
    // From the User folder the bank "../evil" would lead here, directly below the root.
    EXPECT_FALSE(mRoot.getChildFile("evil").exists());
}

TEST_F(PresetBrowserDialogs, ANameTooLongIsCutWithAWord)
{
    LoadCurrent("Mine", "Warm");
    DialogScript script;
    std::string name, shown;
    script.Then([&](TessolyDialog& d) {
        // A paste over the proposed name.
        juce::Timer::callAfterDelay(30, [dialog = &d] {
            auto& f = *dialog->GetTextEditor("preset");
            f.selectAll();
            // insertTextAtCaret replaces the selection and passes the editor's input filter, as a
            // paste does. setText, which SaveAs uses, would bypass that filter.
            f.insertTextAtCaret(juce::String(std::string(40, 'n')));
        });
        // Scheduled later than the paste, 100 ms against 30, so it reads the text after the cut
        // from 40 to 32 characters. It then presses Ok, so the name saved is the one the dialog
        // shows.
        juce::Timer::callAfterDelay(100, [&, dialog = &d] {
            name = dialog->GetTextEditor("preset")->getText().toStdString();
            shown = dialog->GetMessageLabel().getText().toStdString();
            DialogScript::Ok()(*dialog);
        });
    });
    Click(TessolyToolbarPreset::kSaveAsButton);
    EXPECT_EQ(name, std::string(32, 'n'));
    EXPECT_EQ(shown, "A preset name has at most 32 characters: it was cut to 32");
    // Warm was not edited, so the copy under the new name must hold its stored 0.4.
    EXPECT_FLOAT_EQ(StoredDrive("Mine", std::string(32, 'n')), 0.4f) << "saved under the cut name";
}

} // namespace
