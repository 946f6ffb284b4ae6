// The rows of the multi-save component: one row per modified single, the names handed to the
// save, the red comment for a used name, "Ok" blocked by a name that would replace a preset of
// the single's bank or a factory preset, and the overwrite warning when a row is switched off.
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/PresetBrowser/ChangeNameComponent.h"
#include "jucetessolylib/src/PresetBrowser/SaveCustomComponent.h"
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

class PresetBrowserMultiSave : public PresetManagerFixture {
protected:
    void SetUp() override
    {
        PresetManagerFixture::SetUp();
        LoadCurrent("Mine", "Combo");
        PresetData blues;
        ASSERT_TRUE(mManager.GetPresetList().Find("Jazz", "Blues", blues));
        mManager.SetSingleState(1, blues, true);
        PumpMessages();
    }
};

TEST_F(PresetBrowserMultiSave, OnlyModifiedSinglesGetARowAndTheNamesFollowTheSlots)
{
    SaveCustomComponent save("SaveCustomComponent", &mManager);
    ASSERT_EQ(save.GetRows().size(), 2u);
    EXPECT_EQ(save.GetRows()[0].component, nullptr);
    ASSERT_NE(save.GetRows()[1].component, nullptr);
    EXPECT_EQ(save.GetRows()[1].component->getName(), "Save_1");
    EXPECT_EQ(save.GetNewSingleNames(), (std::vector<std::string>{"", "Blues_1"}));
    EXPECT_EQ(save.getHeight(), 60) << "label and name field";
}

TEST_F(PresetBrowserMultiSave, ANameThatWouldReplaceAPresetBlocksOk)
{
    struct Case {
        std::string typed;
        std::string comment;
        bool okEnabled;
    };
    const Case cases[] = {
        {"Blues Copy", "", true},
        {"Init", SaveCustomComponent::kNameUsedComment, false}, // a factory preset of the single's bank
        {"Soft", SaveCustomComponent::kNameUsedComment, true},  // used in another bank only: warned
        {"Gospel", SaveCustomComponent::kNameUsedComment, false},
        {"", SaveCustomComponent::kNameUsedComment, false}, // clearing keeps the comment
        {"Fresh", "", true},
    };
    OkCancelDialog dialog("Save Preset As...", "", [](TessolyDialog&) { return true; });
    auto save = std::make_unique<SaveCustomComponent>("SaveCustomComponent", &mManager);
    dialog.SetCustomComponent(save.get(), [] {});
    ChangeNameComponent& row = *save->GetRows()[1].component;
    for (const Case& c : cases) {
        SCOPED_TRACE("typed '" + c.typed + "'");
        row.GetNameField().setText(juce::String::fromUTF8(c.typed.c_str()), true);
        PumpMessages(); // the field tells its listeners through a message
        EXPECT_EQ(row.GetComment(), c.comment);
        EXPECT_EQ(dialog.GetOkButton().isEnabled(), c.okEnabled);
    }
    EXPECT_EQ(save->getHeight(), 60) << "no comment after a free name";
    row.GetNameField().setText("Soft", true);
    PumpMessages();
    EXPECT_EQ(save->getHeight(), 90) << "with the comment";
}

TEST_F(PresetBrowserMultiSave, SwitchingARowOffWarnsAndCancelSwitchesItBackOn)
{
    SaveCustomComponent save("SaveCustomComponent", &mManager);
    save.setSize(400, save.getHeight());
    ChangeNameComponent& row = *save.GetRows()[1].component;
    DialogScript script;
    script.Then(DialogScript::Cancel());
    row.GetToggle().SetToggleState(false);
    row.UpdateState();
    EXPECT_EQ(script.Titles(), (std::vector<std::string>{"Overwriting on other presets"}));
    EXPECT_NE(script.Messages()[0].find("Combo on bank Mine"), std::string::npos) << script.Messages()[0];
    EXPECT_TRUE(row.GetToggleState());
    EXPECT_EQ(row.GetComment(), "");
    EXPECT_EQ(save.GetNewSingleNames(), (std::vector<std::string>{"", "Blues_1"})) << "the proposed name is back";

    script.Then(DialogScript::Ok());
    row.GetToggle().SetToggleState(false);
    row.UpdateState();
    EXPECT_FALSE(row.GetToggleState());
    EXPECT_EQ(row.GetComment(), SaveCustomComponent::kOverwriteComment);
    EXPECT_EQ(save.getHeight(), 60) << "label and comment";
    EXPECT_EQ(save.GetNewSingleNames(), (std::vector<std::string>{"", "Blues"})) << "off: overwrite the single";
}

} // namespace
