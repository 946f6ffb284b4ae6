// Preset slots and the multi-loader: the slot's modes, its press and choice signals, and the
// multi-loader's rows for single and multi presets, its activation groups and the changes a
// pick makes to the current multi (none for a preset that is not cached).
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetMultiLoaderComponent.h"
#include "jucetessolylib/tests/harness/InputDriver.h"

#include "basictools/CException.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

// Loaders made in a test body are locals, so they are destroyed before the fixture's mManager,
// whose address they are given.
class PresetBrowserSlots : public PresetManagerFixture {
protected:
    // A multi-loader of `rows` rows, each a Single button and a slot, as a layout gives them.
    std::unique_ptr<PresetMultiLoaderComponent> MakeMultiLoader(int rows)
    {
        auto multi = std::make_unique<PresetMultiLoaderComponent>("Multi", &mManager, rows);
        juce::Image plate(juce::Image::ARGB, 20, 20, true);
        // Names count from 1 while GetRows() counts from 0: with rows = 2 the suffixes are 1 and
        // 2, and GetRows()[1] is the row named with 2.
        for (int i = 1; i <= rows; ++i) {
            const std::string n = std::to_string(i);
            auto* single = new Button(PresetMultiLoaderComponent::kSinglePrefix + n, plate, plate, plate, plate, true);
            auto* slot = new PresetLoaderComponent(PresetMultiLoaderComponent::kSlotPrefix + n, &mManager, 0);
            multi->AddChild(single);
            multi->AddChild(slot);
        }
        // Must follow the AddChild calls: the loader needs its rows' children here and throws a
        // CException when a Single button is absent.
        multi->InitAfterChildrenBuilt();
        multi->InitAfterAllGUILoaded();
        return multi;
    }
    // Renders a row as the preset name, " on" or " off" from the Single button's toggle state, and
    // " disabled" when the slot takes no input, for example "Warm on disabled". The name comes
    // from the row's id, not from the text the slot displays.
    static std::vector<std::string> RowNames(const PresetMultiLoaderComponent& multi)
    {
        std::vector<std::string> names;
        for (const auto& row : multi.GetRows())
            names.push_back(row.id.mName + (row.single->GetToggleState() ? " on" : " off") +
                            (row.slot->isEnabled() ? "" : " disabled"));
        return names;
    }
};

TEST_F(PresetBrowserSlots, ModeNamesAndTheirKinds)
{
    // The match is exact and case-sensitive: "Single" with a capital falls back to all kinds, just
    // as the empty text does.
    const std::pair<const char*, int> cases[] = {
        {"single", kPresetSingle}, {"multi-linked", kPresetMultiLinked}, {"multi-embedded", kPresetMultiEmbedded},
        {"all", kPresetAllKinds},  {"Single", kPresetAllKinds},          {"", kPresetAllKinds}};
    for (const auto& [text, kind] : cases)
        EXPECT_EQ(PresetLoaderComponent::ModeFromText(text), kind) << text;
    PresetLoaderComponent multis("Slot", &mManager, kPresetMultiLinked);
    // Paths read bank, type, preset, and a multi carries the suffix "(M)". Warm lies in the same
    // bank, so its absence is due to the slot's kind and not to the bank.
    const auto lines = Flatten(multis.GetMenu().BuildBankMenu());
    EXPECT_TRUE(Contains(lines, "Mine/All Types/Combo(M)"));
    EXPECT_FALSE(Contains(lines, "Mine/All Types/Warm")) << "only multi-linked presets are offered";
}

TEST_F(PresetBrowserSlots, APressAnnouncesItselfAndAChoiceShowsThePreset)
{
    // Loaded before the slot is built, so the text checked below is what the slot picks up at
    // construction.
    LoadCurrent("Mine", "Warm");
    PresetLoaderComponent slot("Slot", &mManager, kPresetAllKinds);
    slot.setSize(120, 24);
    EXPECT_EQ(slot.GetText(), "Warm");
    std::vector<std::string> events;
    slot.RegisterSlot("open", 3, [&](const std::string& n) { events.push_back("open " + n); });
    slot.RegisterSlot("changed", 3, [&](const std::string& n) { events.push_back("changed " + n); });
    // The slot is both sender and receiver here: its own signals are connected to handlers
    // registered on itself under other names.
    ASSERT_TRUE(DeclarativeUI::SignalConnector::Connect(&slot, "PresetLoader_OpenPopup", &slot, "open"));
    ASSERT_TRUE(DeclarativeUI::SignalConnector::Connect(&slot, "ComponentChanged", &slot, "changed"));
    TestWindow window(slot);
    InputDriver driver(window);
    ScriptedPopupMenu menu;
    // No choice is scripted yet, so the menu closes without a pick and just the open event
    // arrives.
    driver.Click(driver.CentreOf(slot));
    EXPECT_EQ(events, (std::vector<std::string>{"open Slot"})) << "dismissed: no change";
    // Finds the item id by its path: a line "Rock/All Types/Drive =12" would give 12. The prefix
    // fits an unticked item only, because Flatten puts " [x]" before the id. Returning 0 means the
    // menu was dismissed.
    menu.ChooseWith([](const juce::PopupMenu& shown, juce::Component&) {
        for (const auto& line : Flatten(shown, true))
            if (line.rfind("Rock/All Types/Drive =", 0) == 0)
                return std::stoi(line.substr(line.find('=') + 1));
        return 0;
    });
    driver.Click(driver.CentreOf(slot));
    EXPECT_EQ(events, (std::vector<std::string>{"open Slot", "open Slot", "changed Slot"}));
    EXPECT_EQ(slot.GetText(), "Drive");
    // The name alone would not tell a factory preset from a user one; the flag must travel with
    // the choice.
    EXPECT_TRUE(slot.GetPresetId().mIsFactory);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Warm") << "a slot never loads";

    slot.setEnabled(false);
    driver.Click(driver.CentreOf(slot));
    EXPECT_EQ(events.size(), 3u) << "a disabled slot does nothing";
}

TEST_F(PresetBrowserSlots, MultiLoaderRowsFollowTheCurrentPreset)
{
    struct Case {
        std::string bank, name;
        std::vector<std::string> rows;
    };
    // Combo has two singles, so rows 3 and 4 fall back to the multi's own name and stay off but
    // enabled. A single preset fills all four rows, switched on and disabled.
    const Case cases[] = {
        {"Mine", "Combo", {"Soft on", "Blues off", "Combo off", "Combo off"}},
        {"Mine", "Warm", {"Warm on disabled", "Warm on disabled", "Warm on disabled", "Warm on disabled"}},
    };
    // Built once, before either load, so the rows have to follow the manager's changes. No message
    // pumping stands between the load and the check.
    auto multi = MakeMultiLoader(4);
    for (const Case& c : cases) {
        LoadCurrent(c.bank, c.name);
        EXPECT_EQ(RowNames(*multi), c.rows) << c.name;
    }
    PresetMultiLoaderComponent missing("Missing", &mManager, 1);
    EXPECT_THROW(missing.InitAfterChildrenBuilt(), Tessoly::CException) << "a row without its Single button";
}

TEST_F(PresetBrowserSlots, APickChangesItsRowOrTheActiveRowsAndTheCurrentMulti)
{
    LoadCurrent("Mine", "Combo");
    auto multi = MakeMultiLoader(2);
    PresetLoaderComponent& second = *multi->GetRows()[1].slot;
    // Row 2 is inactive: only it changes, and only its part is loaded.
    second.SelectFromMenu("Jazz", "Gospel");
    EXPECT_EQ(RowNames(*multi), (std::vector<std::string>{"Soft on", "Gospel off"}));
    EXPECT_EQ(mManager.GetCurrentPreset().mSingles[1].mName, "Gospel");
    EXPECT_EQ(mManager.GetModifiedMark(), "*");
    // Gospel has Drive 0.3, so MakePreset gives it Lower = 0.3 / 4 = 0.075, and FakeParams ties
    // Lower to single index 1, the second row.
    EXPECT_FLOAT_EQ(Params().mValues[kLower], 0.3f / 4.0f);

    // A pick that is not cached changes nothing and the slot shows its single again.
    second.SetPresetId(PresetDataId("Mine", "Vanished", "Pad"));
    // Setting the id does not run the loader's handler, so it is called directly with the slot's
    // name.
    multi->OnPresetChanged(second.getName().toStdString());
    EXPECT_EQ(second.GetPresetName(), "Gospel");
    EXPECT_EQ(mManager.GetCurrentPreset().mSingles[1].mName, "Gospel");
    EXPECT_FALSE(mManager.GetCurrentPreset().mSingles[1].mName.empty());
}

TEST_F(PresetBrowserSlots, AnEditedInactiveSingleIsDuplicatedIntoTheActiveRows)
{
    LoadCurrent("Mine", "Combo");
    auto multi = MakeMultiLoader(2);
    PresetData blues;
    ASSERT_TRUE(mManager.GetPresetList().Find("Jazz", "Blues", blues));
    // Marks the second single, Blues, as edited while its row is off; the loader is then told
    // about it by hand.
    mManager.SetSingleState(1, blues, true);
    multi->PresetStateChanged(blues.mId);
    EXPECT_EQ(RowNames(*multi), (std::vector<std::string>{"Blues_1 on", "Blues off"}))
        << "the copy goes to the active row; our own duplication does not refill the rows";
    // Index 0 held Soft until now. The duplicate's name is the original's with "_1" added, and it
    // stays in the original's bank, Jazz, as the lookup below shows.
    EXPECT_EQ(mManager.GetCurrentPreset().mSingles[0].mName, "Blues_1");
    PresetData copy;
    EXPECT_TRUE(mManager.GetPresetList().Find("Jazz", "Blues_1", copy)) << "cached, to be stored with the multi";
}

} // namespace
