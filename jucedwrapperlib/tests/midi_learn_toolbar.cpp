// The MIDI configuration toolbar of the instrument's real editor: its menu, and copy, delete,
// select, import and export each refreshing every assignment label and the open MIDI-learn
// panel; a malformed file changes nothing and is told to the user; a toolbar without its menu
// button is a layout error found while building.
#include "MidiLearnEditor.h"

#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "jucetessolylib/src/dialogs/OkCancelDialog.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"

#include "wrapperlib/src/Midi/MidiConfigManager.h"

#include <gtest/gtest.h>

#include <functional>

using namespace MidiLearnTest;
using Tessoly::JucedWrapperLib::TessolyToolbarMidiConfig;
using Tessoly::JuceTessolyLib::OkCancelDialog;
using Tessoly::JuceTessolyLib::TessolyDialog;
using Tessoly::JuceTessolyLib::Testing::ScriptedFileChooser;
using Tessoly::JuceTessolyLib::Testing::ScriptedPopupMenu;
using Item = ScriptedPopupMenu::Item;

namespace {

// Answers the dialog that the next menu choice opens, from inside its modal loop.
void AnswerDialog(std::function<void(TessolyDialog&)> answer, int triesLeft = 100)
{
    // Has to be called before the click that opens the dialog, because that click doesn't return
    // until the dialog closes; the posted message runs inside its loop. If no dialog is up yet the
    // message posts itself again with one try less, and after the last try it reports a failure.
    // The answer is copied, as this function has long returned by then.
    juce::MessageManager::callAsync([answer, triesLeft] {
        auto* window =
            dynamic_cast<juce::DialogWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
        auto* dialog = window != nullptr ? dynamic_cast<TessolyDialog*>(window->getContentComponent()) : nullptr;
        if (dialog != nullptr)
            answer(*dialog);
        else if (triesLeft > 0)
            AnswerDialog(answer, triesLeft - 1);
        else
            ADD_FAILURE() << "no dialog opened";
    });
}

// The title of the alert the toolbar shows, "" when none; the alert is dismissed.
std::string DismissAlert()
{
    Pump();
    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    const std::string text = alert != nullptr ? alert->getName().toStdString() : std::string();
    // Clears whatever is modal, so that the next click in a test reaches the toolbar. The title
    // was copied before, since the alert may be deleted by this, and the second Pump lets the
    // closing finish.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    Pump();
    return text;
}

// Drives the toolbar with clicks on its menu button, while the menu and the file chooser are
// scripted: a test queues its answer first, then clicks, then compares the controller's
// configurations with the labels and the panel.
class ToolbarTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        mUpper = ParamId("UpperFt1");
        mLower = ParamId("LowerFt1");
    }

    // Two configurations of our own: A joins CC 7 to the upper 8', B CC 20 and 21 to both 8's.
    void UseConfigsAB(const std::string& current)
    {
        for (const std::string& name : mController->GetMIDIConfigNames())
            mController->RemoveMIDIConfig(name);
        MidiAssignmentConfig a;
        a.SetName("A");
        a.SetAssignment(7, 0, static_cast<int32_t>(mUpper));
        MidiAssignmentConfig b;
        b.SetName("B");
        b.SetAssignment(20, 0, static_cast<int32_t>(mUpper));
        b.SetAssignment(21, 1, static_cast<int32_t>(mLower));
        mController->SetMIDIConfig("A", a);
        mController->SetMIDIConfig("B", b);
        // Chosen after both are stored, so that the name refers to an existing configuration. The
        // notification and the Pump then bring the labels up to date, since a test compares them
        // straight away.
        mController->SetCurrentMIDIConfigName(current);
        mController->NotifyAllInternalParams();
        Pump();
    }
    void ClickMenu(int item)
    {
        // The choice is queued before the click because the menu is answered while the click is
        // handled. 0 closes it without a choice, 1 to 4 are copy, delete, import and export, and
        // configurations count from 5.
        mMenu.Choose(item);
        Click(Widget(TessolyToolbarMidiConfig::kMenuButtonName));
        Pump();
    }
    std::string UpperLabel() { return MidiLabelOf(Widget("UpperDrawbar1")); }
    std::string LowerLabel() { return MidiLabelOf(Widget("LowerDrawbar1")); }
    // The panel open for the upper 8'.
    void OpenPanelForUpper()
    {
        // Learn mode comes first: with it on, a click on a drawbar opens the panel. A failed check
        // here ends just this helper, not the test that called it.
        LearnOn();
        Click(Widget("UpperDrawbar1"));
        ASSERT_TRUE(Dialog().isVisible());
    }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        // The folder carries the running test's name, so files of different tests stay apart.
        // Binary mode keeps the text byte for byte, and the unnamed stream closes before the path
        // is returned.
        const fs::path path = Bundle().Scratch(::testing::UnitTest::GetInstance()->current_test_info()->name()) / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    ScriptedPopupMenu mMenu;
    ScriptedFileChooser mChooser;
    uint32_t mUpper = 0;
    uint32_t mLower = 0;
};

TEST_F(ToolbarTest, TheMenuListsTheConfigurationsAndWhatCanBeDone)
{
    for (const std::string& name : mController->GetMIDIConfigNames())
        mController->RemoveMIDIConfig(name);
    ClickMenu(0);
    ASSERT_EQ(mMenu.Shown().size(), 1u);
    const std::vector<Item>& empty = mMenu.Shown().back();
    struct Expected {
        int id;
        const char* text;
        bool enabled;
    };
    // With no configurations there is nothing to delete or export, so those two are disabled,
    // while copy and import stay usable. Entries with id 0 are the header and the separators,
    // whose enabled state is not compared.
    const std::vector<Expected> head = {{0, "MIDI Controller Configs", true},
                                        {1, "Copy Current Config... ", true},
                                        {2, "Delete Current Config", false},
                                        {0, "", true},
                                        {3, "Import Config", true},
                                        {4, "Export Current Config", false},
                                        {0, "", true}};
    ASSERT_EQ(empty.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) {
        EXPECT_EQ(empty[i].id, head[i].id) << i;
        EXPECT_EQ(empty[i].text, head[i].text) << i;
        if (head[i].id != 0)
            EXPECT_EQ(empty[i].enabled, head[i].enabled) << i;
    }
    EXPECT_TRUE(empty[0].sectionHeader);

    UseConfigsAB("B");
    ClickMenu(0);
    const std::vector<Item>& two = mMenu.Shown().back();
    // The two configurations follow the seven fixed entries: index 7 has id 5, index 8 has id 6,
    // and the tick marks the current one.
    ASSERT_EQ(two.size(), head.size() + 2);
    EXPECT_TRUE(two[2].enabled);
    EXPECT_TRUE(two[5].enabled);
    EXPECT_EQ(two[7].id, 5);
    EXPECT_EQ(two[7].text, "A");
    EXPECT_FALSE(two[7].ticked);
    EXPECT_EQ(two[8].id, 6);
    EXPECT_EQ(two[8].text, "B");
    EXPECT_TRUE(two[8].ticked);
}

TEST_F(ToolbarTest, SelectingAConfigurationRefreshesEveryLabelAndThePanel)
{
    UseConfigsAB("B");
    EXPECT_EQ(UpperLabel(), "20[1]");
    EXPECT_EQ(LowerLabel(), "21[2]");
    OpenPanelForUpper();
    EXPECT_EQ(Dialog().GetSourceLabel().getText(), "CC# 20, Ch 1");

    // 5 is the first configuration, A. It gives the lower drawbar nothing, so that label has to
    // become empty rather than keep 21[2].
    ClickMenu(5);
    EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "A");
    EXPECT_EQ(UpperLabel(), "7[1]");
    EXPECT_EQ(LowerLabel(), "");
    EXPECT_EQ(Dialog().GetSourceLabel().getText(), "CC# 7, Ch 1");
    // The controller plays what the current configuration says.
    ASSERT_TRUE(SendControlChange(0, 7, 127));
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(mUpper), 1.0);
}

TEST_F(ToolbarTest, CopyStoresTheCurrentSetUnderANewNameAndOverwritesOnlyWhenAsked)
{
    UseConfigsAB("A");
    AnswerDialog([](TessolyDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Copy Current Config... ");
        dialog.GetTextEditor("midiconfig")->setText("Live set", juce::sendNotification);
        dialog.GetButton("Ok")->triggerClick();
    });
    ClickMenu(1);
    EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "Live set");
    EXPECT_EQ(mController->GetMIDIConfig("Live set").GetParamId(7, 0), static_cast<int32_t>(mUpper));
    EXPECT_EQ(mController->GetMIDIConfig("Live set").GetName(), "Live set");
    EXPECT_EQ(UpperLabel(), "7[1]");

    // Under the name of B: a warning, Ok disabled, "Overwrite" replaces B with the copy.
    std::string warning;
    // This and the empty warning start with values that fail the checks below, so an answer that
    // never ran can't pass.
    bool okEnabled = true;
    AnswerDialog([&](TessolyDialog& dialog) {
        dialog.GetTextEditor("midiconfig")->setText("B", juce::sendNotification);
        // triggerClick posts the click instead of running it. The nested answer is posted after
        // it, and so meets the dialog once the name has been refused.
        dialog.GetButton("Ok")->triggerClick();
        AnswerDialog([&](TessolyDialog& d) {
            warning = d.GetMessageLabel().getText().toStdString();
            okEnabled = d.GetButton("Ok")->isEnabled();
            ASSERT_NE(d.GetButton("Overwrite"), nullptr);
            d.GetButton("Overwrite")->triggerClick();
        });
    });
    ClickMenu(1);
    EXPECT_EQ(warning, TessolyToolbarMidiConfig::kNameInUse);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "B");
    // The current set was Live set with CC 7, so B now holds that and its own CC 20 is gone. A, B
    // and Live set make three: overwriting adds none.
    EXPECT_EQ(mController->GetMIDIConfig("B").GetParamId(7, 0), static_cast<int32_t>(mUpper));
    EXPECT_EQ(mController->GetMIDIConfig("B").GetParamId(20, 0), -1);
    EXPECT_EQ(mController->GetMIDIConfigCount(), 3);

    // Cancelled: nothing changes.
    AnswerDialog([](TessolyDialog& dialog) { dialog.GetButton("Cancel")->triggerClick(); });
    ClickMenu(1);
    EXPECT_EQ(mController->GetMIDIConfigCount(), 3);
}

TEST_F(ToolbarTest, DeleteAsksThenTakesTheNextConfigurationAndRefreshes)
{
    UseConfigsAB("A");
    // The first round cancels and must leave A in place; the second confirms. B follows A in the
    // list and becomes current, and the labels change to its 20[1] and 21[2].
    AnswerDialog([](TessolyDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Delete Current Config");
        dialog.GetButton("Cancel")->triggerClick();
    });
    ClickMenu(2);
    EXPECT_TRUE(mController->HasMIDIConfig("A"));

    AnswerDialog([](TessolyDialog& dialog) { dialog.GetButton("Ok")->triggerClick(); });
    ClickMenu(2);
    EXPECT_FALSE(mController->HasMIDIConfig("A"));
    EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "B");
    EXPECT_EQ(UpperLabel(), "20[1]");
    EXPECT_EQ(LowerLabel(), "21[2]");
}

TEST_F(ToolbarTest, ImportTakesAGoodFileWholeAndRefreshes)
{
    UseConfigsAB("A");
    OpenPanelForUpper();
    const std::string file = WriteFile("stage.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode><defaultmidiconfig name="Stage"/>
<midiconfig name="Stage"><assignment controller="30" channel="0" paramid=")" +
                                                        std::to_string(mUpper) +
                                                        R"(" min="0.000000" max="1.000000" isrelative="0"/></midiconfig>
</rootnode>)");
    mChooser.Choose({juce::File(file)});
    ClickMenu(3);
    ASSERT_EQ(mChooser.Requests().size(), 1u);
    EXPECT_EQ(mChooser.Requests()[0].filePatterns, "*.xml");
    EXPECT_FALSE(mChooser.Requests()[0].forSaving);
    // The file's defaultmidiconfig names the configuration that becomes current. A stays beside
    // it, so the import adds to the list and doesn't replace it.
    EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "Stage");
    EXPECT_TRUE(mController->HasMIDIConfig("A"));
    EXPECT_EQ(UpperLabel(), "30[1]");
    EXPECT_EQ(LowerLabel(), "");
    EXPECT_EQ(Dialog().GetSourceLabel().getText(), "CC# 30, Ch 1");
    EXPECT_EQ(DismissAlert(), "");
}

TEST_F(ToolbarTest, AMalformedFileChangesNothingAndIsTold)
{
    UseConfigsAB("B");
    // A well-formed configuration to go with a fault elsewhere in the file. Where it comes before
    // the fault, X must still not appear afterwards: an import is taken whole or not at all.
    const std::string good = "<midiconfig name=\"X\"><assignment controller=\"30\" channel=\"0\" paramid=\"" +
                             std::to_string(mUpper) + "\"/></midiconfig>";
    struct Case {
        const char* what;
        std::string text;
    };
    // Channels run from 0 to 15, so 16 is the first one outside. The truncated case stops halfway
    // through the good configuration, which leaves its elements unclosed.
    const std::vector<Case> cases = {
        {"not XML", "this is not a configuration"},
        {"empty", ""},
        {"no current configuration", "<rootnode>" + good + "</rootnode>"},
        {"controller out of the table",
         "<rootnode><defaultmidiconfig name=\"X\"/>" + good +
             "<midiconfig name=\"Y\"><assignment controller=\"300\" channel=\"0\" paramid=\"" + std::to_string(mUpper) +
             "\"/></midiconfig></rootnode>"},
        {"channel out of the table",
         "<rootnode><defaultmidiconfig name=\"X\"/><midiconfig name=\"Y\"><assignment controller=\"3\" channel=\"16\" "
         "paramid=\"" +
             std::to_string(mUpper) + "\"/></midiconfig></rootnode>"},
        {"unknown parameter",
         "<rootnode><defaultmidiconfig name=\"X\"/><midiconfig name=\"Y\"><assignment controller=\"3\" channel=\"0\" "
         "paramid=\"99999\"/></midiconfig></rootnode>"},
        {"configuration without a name",
         "<rootnode><defaultmidiconfig name=\"X\"/>" + good + "<midiconfig/></rootnode>"},
        {"truncated", "<rootnode><defaultmidiconfig name=\"X\"/>" + good.substr(0, good.size() / 2)},
    };
    // Copies taken before the loop, so that every round is compared with the untouched state and
    // not with what the round before left.
    const std::vector<std::string> names = mController->GetMIDIConfigNames();
    const MidiAssignmentConfig before = mController->GetCurrentMIDIConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mChooser.Choose({juce::File(WriteFile("bad.xml", c.text))});
        ClickMenu(3);
        // Dismissing the alert is part of the round: left open it would be modal and block the
        // next menu click.
        EXPECT_EQ(DismissAlert(), TessolyToolbarMidiConfig::kImportTitle);
        EXPECT_EQ(mController->GetMIDIConfigNames(), names);
        EXPECT_EQ(mController->GetCurrentMIDIConfigName(), "B");
        EXPECT_TRUE(mController->GetCurrentMIDIConfig() == before);
        EXPECT_EQ(UpperLabel(), "20[1]");
    }
    // Too large to be a configuration: refused before it is read.
    const std::string huge = WriteFile("huge.xml", "<rootnode>");
    // Growing the file sets its size to one byte past the limit without having to write that much
    // text.
    fs::resize_file(huge, static_cast<uintmax_t>(TessolyToolbarMidiConfig::kMaxImportBytes) + 1);
    mChooser.Choose({juce::File(huge)});
    ClickMenu(3);
    EXPECT_EQ(DismissAlert(), TessolyToolbarMidiConfig::kImportTitle);
    EXPECT_EQ(mController->GetMIDIConfigNames(), names);
    // A cancelled chooser does nothing.
    ClickMenu(3);
    // Nothing was queued for the chooser this time, which counts as cancelling it.
    EXPECT_EQ(DismissAlert(), "");
}

TEST_F(ToolbarTest, ExportWritesTheCurrentConfigurationOverAnOldFile)
{
    UseConfigsAB("B");
    const std::string file = WriteFile("export.xml", "an old file");
    mChooser.Choose({juce::File(file)});
    ClickMenu(4);
    ASSERT_EQ(mChooser.Requests().size(), 1u);
    EXPECT_TRUE(mChooser.Requests()[0].forSaving);
    EXPECT_EQ(mChooser.Requests()[0].filePatterns, "*.xml");
    EXPECT_EQ(mChooser.Requests()[0].initialFileOrFolder,
              juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    EXPECT_EQ(DismissAlert(), "");
    // A separate manager reads the file back, which shows that the file alone is enough. Just B is
    // in it, though A exists too, and it is marked as current.
    Tessoly::WrapperLib::MidiConfigManager reread;
    ASSERT_TRUE(reread.LoadMIDIConfigs(file));
    EXPECT_EQ(reread.GetMIDIConfigNames(), std::vector<std::string>{"B"});
    EXPECT_EQ(reread.GetCurrentMIDIConfigName(), "B");
    EXPECT_EQ(reread.GetCurrentMIDIConfig().GetParamId(21, 1), static_cast<int32_t>(mLower));

    // A path that cannot be written: told, and the file there before is kept.
    const std::string blocker = WriteFile("not_a_folder", "kept");
    // A plain file stands where the path needs a folder, so nothing can be created below it
    // whatever the rights of the user running the test.
    mChooser.Choose({juce::File(blocker + "/export.xml")});
    ClickMenu(4);
    EXPECT_EQ(DismissAlert(), TessolyToolbarMidiConfig::kExportTitle);
    std::ifstream in(blocker);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "kept");
}

} // namespace
