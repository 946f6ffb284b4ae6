// The preset toolbar in a window, driven by mouse clicks through its peer: labels and the
// modified mark, loading from its menus, stepping with the 150 ms reload (one load per burst),
// parameter-bound Next/Previous stepping once per click and once per parameter change, the
// layout attributes, and a toolbar missing a required button staying inert.
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include "basictools/CException.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

struct Recorder : IPresetManager::IListener {
    int currents = 0;
    void PresetListChanged() override {}
    void CurrentPresetChanged() override { ++currents; }
    void PresetStateChanged(const PresetDataId&) override {}
};

// Each test runs with mRecorder attached to the manager. The recorder is a member of this class,
// so it is destroyed before the base fixture's members, and the manager must have let go of it by
// then. TearDown sees to that.
class PresetBrowserToolbar : public PresetManagerFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the listener is added, and TearDown undoes the two in
        // reverse order.
        PresetManagerFixture::SetUp();
        mManager.AddListener(&mRecorder);
    }
    void TearDown() override
    {
        mManager.RemoveListener(&mRecorder);
        PresetManagerFixture::TearDown();
    }
    std::string Text(TessolyToolbarPreset& toolbar, const char* button) { return toolbar.GetButton(button)->GetText(); }
    // The click goes through the window's peer at the button's centre, so the toolbar must already
    // sit in the window the driver was built on. GetButton's result is dereferenced unchecked:
    // pass only buttons the layout has.
    void ClickOn(InputDriver& driver, TessolyToolbarPreset& toolbar, const char* button)
    {
        driver.Click(driver.CentreOf(*toolbar.GetButton(button)));
    }
    Recorder mRecorder;
};

TEST_F(PresetBrowserToolbar, LabelsShowTheCurrentPresetAndItsModifiedMark)
{
    LoadCurrent("Mine", "Warm");
    auto toolbar = MakeToolbar(mManager);
    std::vector<std::string> names;
    // The toolbar serves as both sender and receiver: a slot on the toolbar itself collects what
    // its own signal emits. It is connected after the toolbar is built, so the initial "Warm" is
    // not in the list.
    toolbar->RegisterSlot("names", 3, [&names](const std::string& n) { names.push_back(n); });
    ASSERT_TRUE(
        DeclarativeUI::SignalConnector::Connect(toolbar.get(), "ChangeCurrentPresetName", toolbar.get(), "names"));
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kBankButton), "Mine");
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kTypeButton), "Lead");
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kPresetButton), "Warm");
    mManager.SetParameterModified(kDrive);
    // The label does not have to change inside SetParameterModified; messages are pumped until it
    // does.
    ASSERT_TRUE(PumpUntil([&] { return Text(*toolbar, TessolyToolbarPreset::kPresetButton) == "Warm*"; }));
    // A single entry shows that the modified mark was announced once, with the star as part of the
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"Warm*"}));

    auto all = MakeToolbar(mManager, true, "all-banks-types=\"1\"");
    EXPECT_EQ(Text(*all, TessolyToolbarPreset::kBankButton), "All Banks");
    EXPECT_EQ(Text(*all, TessolyToolbarPreset::kTypeButton), "All Types");
}

TEST_F(PresetBrowserToolbar, AttributesAreReadAndABadFlagFailsTheBuild)
{
    auto plain = MakeToolbar(mManager, true, "extension=\"zembank\"");
    EXPECT_EQ(plain->ImportPattern(), "*.zembank;");
    auto two = MakeToolbar(mManager, true, "extension=\"zembank\" extension-import=\"zembank,,old bank\"");
    // The import list takes the place of extension. It is split at commas, the empty item between
    // the two commas is dropped, and the space inside "old bank" is kept.
    EXPECT_EQ(two->ImportPattern(), "*.zembank;*.old bank;");
    auto none = MakeToolbar(mManager);
    // With no extension given the pattern accepts all files.
    EXPECT_EQ(none->ImportPattern(), "*");
    EXPECT_THROW(MakeToolbar(mManager, true, "all-banks-types=\"yes\""), Tessoly::CException);
}

TEST_F(PresetBrowserToolbar, ChoosingAPresetFromTheMenuLoadsIt)
{
    LoadCurrent("Jazz", "Blues");
    auto toolbar = MakeToolbar(mManager);
    TestWindow window(*toolbar);
    InputDriver driver(window);
    ScriptedPopupMenu menu;
    // Flatten turns the menu into lines of path, " =" and item id. The line that starts with the
    // wanted path is looked up and the number after '=' is returned as the choice. If no line
    // matches, 0 is returned, which JUCE treats as a dismissed menu, and the checks below fail.
    menu.ChooseWith([](const juce::PopupMenu& shown, juce::Component&) {
        for (const auto& line : Flatten(shown, true))
            if (line.rfind("Rock/All Types/Drive =", 0) == 0)
                return std::stoi(line.substr(line.find('=') + 1));
        return 0;
    });
    ClickOn(driver, *toolbar, TessolyToolbarPreset::kBankButton);
    PresetDataId drive("Rock", "Drive", "Lead");
    drive.mIsFactory = true;
    EXPECT_EQ(mManager.GetCurrentPreset().mId, drive);
    // The parameter value shows that the preset's data was applied, not only that its name
    // changed.
    EXPECT_FLOAT_EQ(Params().mValues[kDrive], 0.9f);
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kBankButton), "Rock");
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kPresetButton), "Drive");
}

TEST_F(PresetBrowserToolbar, FiveQuickNextClicksLoadOnlyTheFifthPresetOnce)
{
    LoadCurrent("Mine", "Soft");
    auto toolbar = MakeToolbar(mManager, true, "all-banks-types=\"1\"");
    TestWindow window(*toolbar);
    InputDriver driver(window);
    const int loadsBefore = Params().mLoads;
    // All banks and types by name: Blues, Combo, Drive, Gospel, Init, Soft, Warm. From Blues:
    LoadCurrent("Jazz", "Blues");
    // LoadCurrent itself raises the load counter, so the baseline for the burst is taken after it.
    const int loadsAfterStart = Params().mLoads;
    std::vector<std::string> labels;
    const juce::uint32 start = juce::Time::getMillisecondCounter();
    for (int i = 0; i < 5; ++i) {
        ClickOn(driver, *toolbar, TessolyToolbarPreset::kNextButton);
        // The label is read right after each click, with no wait: it moves on at once while the
        // load is still pending.
        labels.push_back(Text(*toolbar, TessolyToolbarPreset::kPresetButton));
    }
    // On a slow machine a reload could fall between two clicks, and the load counts below would
    // then mean nothing. The test stops here in that case.
    ASSERT_LT(juce::Time::getMillisecondCounter() - start, 150u) << "the clicks must come within one reload delay";
    EXPECT_EQ(labels, (std::vector<std::string>{"Combo", "Drive", "Gospel", "Init", "Soft"}));
    EXPECT_EQ(Params().mLoads, loadsAfterStart) << "nothing loads during the burst";
    // Three delays leave ample time for the pending load, and also for a surplus one that would
    // break the count.
    PumpMessages(TessolyToolbarPreset::kReloadDelayMs * 3);
    EXPECT_EQ(Params().mLoads, loadsAfterStart + 1);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Soft");
    // This proves that the counter moves when a preset is loaded, so the unchanged count during
    // the burst is a real result.
    EXPECT_GT(loadsAfterStart, loadsBefore);

    // At the end of the view Next does nothing at all.
    LoadCurrent("Mine", "Warm");
    const int loads = Params().mLoads;
    ClickOn(driver, *toolbar, TessolyToolbarPreset::kNextButton);
    // Waiting two delays gives a wrongly scheduled reload time to show itself.
    PumpMessages(TessolyToolbarPreset::kReloadDelayMs * 2);
    EXPECT_EQ(Params().mLoads, loads);
    EXPECT_EQ(Text(*toolbar, TessolyToolbarPreset::kPresetButton), "Warm");
}

TEST_F(PresetBrowserToolbar, BoundNextStepsOncePerClickAndOncePerParameterChange)
{
    LoadCurrent("Jazz", "Blues");
    FakeParameterControllerGenerator generator;
    // Both parameters start at 0, the released state, so the first positive value counts as a
    // change.
    generator.DefineContinuous(7, 0.0f, "Next");
    generator.DefineContinuous(8, 0.0f, "Previous");
    juce::Image plate(juce::Image::ARGB, 26, 26, true);
    plate.clear(plate.getBounds(), juce::Colours::grey);
    auto fresh =
        std::make_unique<TessolyToolbarPreset>("Toolbar_Bound", &mManager, "", std::vector<std::string>{}, true);
    // The layout's buttons, with Next and Previous bound to parameters.
    int x = 0;
    for (const char* name :
         {TessolyToolbarPreset::kBankButton, TessolyToolbarPreset::kTypeButton, TessolyToolbarPreset::kPresetButton,
          TessolyToolbarPreset::kSaveButton, TessolyToolbarPreset::kSaveAsButton, TessolyToolbarPreset::kImportButton,
          TessolyToolbarPreset::kExportButton}) {
        auto* copy = new Button(name, plate, plate, plate, plate, false);
        copy->setBounds(x, 0, 26, 26);
        x += 30;
        // addAndMakeVisible puts the button in JUCE's component tree, where the window's clicks
        // can reach it; AddChild makes it known to the toolbar. A clickable button needs both.
        fresh->addAndMakeVisible(copy);
        fresh->AddChild(copy);
    }
    for (auto [name, id] :
         {std::pair{TessolyToolbarPreset::kNextButton, 7u}, std::pair{TessolyToolbarPreset::kPreviousButton, 8u}}) {
        auto* bound = new ButtonControlled(name, plate, plate, plate, plate, false, &generator, id);
        bound->setBounds(x, 0, 26, 26);
        x += 30;
        fresh->addAndMakeVisible(bound);
        fresh->AddChild(bound);
    }
    // Nine buttons at a pitch of 30 make x 270 here, with Next at 210 and Previous at 240.
    fresh->setSize(x, 26);
    // The toolbar is initialised once all buttons have been added, and before the window and the
    // first click.
    fresh->InitAfterChildrenBuilt();
    fresh->InitAfterAllGUILoaded();
    TestWindow window(*fresh);
    InputDriver driver(window);
    // Messages are pumped after each change, so the toolbar has handled it before the label is
    // read.
    auto push = [&generator](uint32_t id, float value) {
        generator.PushChange(id, value);
        PumpMessages();
    };

    // A click writes the parameter; a host that sends that edit back must not step again.
    driver.Click(driver.CentreOf(*fresh->GetButton(TessolyToolbarPreset::kNextButton)));
    push(7, 1.0f);
    EXPECT_EQ(Text(*fresh, TessolyToolbarPreset::kPresetButton), "Combo");
    // Automation or MIDI: each positive change is one step, a release (0) none.
    PumpMessages(TessolyToolbarPreset::kClickEchoWindowMs + 50);
    push(7, 0.0f);
    push(7, 1.0f);
    EXPECT_EQ(Text(*fresh, TessolyToolbarPreset::kPresetButton), "Drive");
    push(7, 0.0f);
    // 0.6 steps just as 1.0 does: a positive value is enough, it need not be the maximum.
    push(7, 0.6f);
    EXPECT_EQ(Text(*fresh, TessolyToolbarPreset::kPresetButton), "Gospel");
    push(8, 1.0f);
    EXPECT_EQ(Text(*fresh, TessolyToolbarPreset::kPresetButton), "Drive");
    // The steps so far have moved the label; the manager is checked after the delayed reload has
    // had time to run.
    PumpMessages(TessolyToolbarPreset::kReloadDelayMs * 3);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Drive");
}

TEST_F(PresetBrowserToolbar, AMissingRequiredButtonLeavesTheToolbarInertAndNewIsOptional)
{
    LoadCurrent("Mine", "Warm");
    {
        // The inner scope ends this capture before the next one starts, so the two toolbars' lines
        // stay apart.
        LogCapture log;
        auto withoutNew = MakeToolbar(mManager, false);
        EXPECT_TRUE(withoutNew->IsMandatoryButtonsDefined());
    }
    LogCapture log;
    // Only the bank button is added below, so the other required buttons are missing when the
    // toolbar is initialised.
    TessolyToolbarPreset toolbar("Toolbar_Preset", &mManager, "", {}, false);
    auto* bank = new Button(TessolyToolbarPreset::kBankButton, juce::Image(), juce::Image(), juce::Image(),
                            juce::Image(), false);
    toolbar.AddChild(bank);
    toolbar.InitAfterChildrenBuilt();
    toolbar.InitAfterAllGUILoaded();
    EXPECT_FALSE(toolbar.IsMandatoryButtonsDefined());
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || line.find("null ptr error ") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_FALSE(bank->HasListener(&toolbar)) << "no clicks reach an incomplete toolbar";
    EXPECT_EQ(bank->GetText(), "Mine") << "labels still follow the preset manager";
}

} // namespace
