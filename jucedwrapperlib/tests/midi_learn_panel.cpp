// The MIDI-learn panel and the toolbar's build over a real edit controller, without the
// instrument's layout: placement at the window's borders (the strict room rules), the drawn
// pointer corner, the texts of each kind of controller, notifications from another thread
// acted on only by the message thread, and a toolbar layout without its menu button.
#include "MidiLearnEditor.h"

#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "jucetessolylib/tests/harness/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

using namespace MidiLearnTest;
using Tessoly::JucedWrapperLib::TessolyToolbarMidiConfig;
using Tessoly::JuceTessolyLib::Testing::LogCapture;
using Tessoly::WrapperLib::ParamValue;

namespace {

constexpr int kWidget = 20;

class PanelTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        mUpper = ParamId("UpperFt1");
        mPanel = std::make_unique<ParamMidiAssignDialog>(mController);
        mPanel->SetParameter(static_cast<int32_t>(mUpper));
    }
    void TearDown() override
    {
        mPanel.reset();
        EditorFixture::TearDown();
    }
    // Behind the panel's back: no announcement.
    void AssignSilently(int controller, int channel)
    {
        // A fresh configuration replaces the whole current one under the same name, so an
        // assignment left by an earlier call is gone and the parameter has a single source.
        MidiAssignmentConfig config;
        config.SetName(mController->GetCurrentMIDIConfigName());
        config.SetAssignment(controller, channel, static_cast<int32_t>(mUpper));
        mController->SetMIDIConfig(mController->GetCurrentMIDIConfigName(), config);
    }
    void Announce(uint32_t id, float value)
    {
        // The value lives only until this statement ends. Since the panel acts later, from the
        // message loop, it has to take what it needs from the value during the call and not keep
        // the pointer.
        mPanel->OnParamChanged(id, std::make_unique<ParamValue>(ParamValue::FromFloat(value)).get(),
                               Tessoly::WrapperLib::kNotifyHost);
    }

    uint32_t mUpper = 0;
    std::unique_ptr<ParamMidiAssignDialog> mPanel;
};

TEST_F(PanelTest, PlacementFollowsTheRoomAtTheWindowsBorders)
{
    // The panel lives in a container offset inside the top level, as in the editor's tree.
    struct Case {
        const char* what;
        int topWidth, topHeight, x, y;
        bool left, above;
        int panelX, panelY;
        size_t errors;
    };
    // The panel is 310 x 120 and stands 20 away from the widget, so a side needs more than 330
    // across or more than 140 up and down. At 331 the left edge lands on 331 - 20 - 310 = 1. With
    // exactly 330 on the left and 331 on the right it goes right, to 330 + 20 + 20 = 370. Where no
    // side has the room it falls back to left and above, and two errors are logged.
    const Case cases[] = {
        {"331 left, 141 above", 800, 400, 331, 141, true, true, 1, 1, 0},
        {"330 left, 331 right; 140 above, 141 below", 681, 301, 330, 140, false, false, 370, 180, 0},
        {"330 on both sides and above and below", 680, 300, 330, 140, true, true, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        juce::Component top;
        top.setBounds(0, 0, c.topWidth, c.topHeight);
        juce::Component container;
        container.setBounds(10, 10, c.topWidth - 10, c.topHeight - 10);
        top.addAndMakeVisible(container);
        juce::Component widget;
        top.addAndMakeVisible(widget);
        widget.setBounds(c.x, c.y, kWidget, kWidget);
        ParamMidiAssignDialog panel(mController);
        container.addChildComponent(panel);
        LogCapture log("gui error\n");
        panel.PlaceNextToComponent(&widget);
        EXPECT_EQ(panel.IsPlacedLeft(), c.left);
        EXPECT_EQ(panel.IsPlacedAbove(), c.above);
        // The container sits at (10, 10), so the panel's own position is 10 less than the expected
        // one: (1, 1) in the top level is (-9, -9) in the container. Comparing in the top level's
        // coordinates catches a placement that forgets the offset.
        EXPECT_EQ(top.getLocalPoint(&container, panel.getPosition()), juce::Point<int>(c.panelX, c.panelY));
        EXPECT_EQ(log.Lines().size(), c.errors);
        container.removeChildComponent(&panel);
    }
}

TEST_F(PanelTest, ThePointerIsDrawnAtTheCornerFacingTheWidget)
{
    // Widgets at the four corners of a top level; the panel's corner pixel nearest each.
    struct Case {
        const char* name;
        int x, y;
        juce::Point<int> corner;
    };
    // A widget in the top left corner pushes the panel to the right and below, so the panel's own
    // top left corner points back at it; one at the bottom right gets the panel's bottom right,
    // (308, 118) in a panel of 310 x 120.
    const Case cases[] = {
        {"top_left", 0, 0, {1, 1}},
        {"top_right", 780, 0, {308, 2}},
        {"bottom_left", 0, 380, {2, 118}},
        {"bottom_right", 780, 380, {308, 118}},
    };
    const juce::Point<int> corners[] = {{1, 1}, {308, 2}, {2, 118}, {308, 118}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        juce::Component top;
        top.setBounds(0, 0, 800, 400);
        juce::Component widget;
        top.addAndMakeVisible(widget);
        widget.setBounds(c.x, c.y, kWidget, kWidget);
        ParamMidiAssignDialog panel(mController);
        top.addAndMakeVisible(panel);
        panel.Refresh();
        panel.PlaceNextToComponent(&widget);
        const juce::Image image = panel.createComponentSnapshot(panel.getLocalBounds(), true, 1.0f);
        juce::PNGImageFormat png;
        juce::FileOutputStream out(Tessoly::JuceTessolyLib::Testing::SnapshotFolder().getChildFile(
            juce::String("midi_learn_pointer_") + c.name + ".png"));
        if (out.openedOk()) {
            // JUCE opens an existing file for appending. Going back to the start and truncating
            // there keeps an image from an earlier run from staying in front of the new one.
            out.setPosition(0);
            out.truncate();
            png.writeImageToStream(image, out);
        }
        for (const juce::Point<int>& p : corners)
            EXPECT_EQ(image.getPixelAt(p.x, p.y).getAlpha() > 0, p == c.corner) << p.toString();
        top.removeChildComponent(&panel);
    }
}

TEST_F(PanelTest, TheSourceTextOfEachKindOfController)
{
    struct Case {
        int controller, channel;
        const char* text;
    };
    // Channels are stored from 0 and shown from 1, so 15 reads as Ch 16. Controllers 0 to 127 are
    // plain control changes; 128 and 129 are VST 3's numbers for aftertouch and pitch-bend, whose
    // text leaves the channel out although the panel still reports it.
    for (const Case& c : {Case{7, 0, "CC# 7, Ch 1"}, Case{127, 15, "CC# 127, Ch 16"}, Case{0, 3, "CC# 0, Ch 4"},
                          Case{128, 0, "Aftertouch"}, Case{129, 5, "Pitch-bend"}}) {
        AssignSilently(c.controller, c.channel);
        mPanel->Refresh();
        EXPECT_EQ(mPanel->GetStateLabel().getText(), "ASSIGNED TO:");
        EXPECT_EQ(mPanel->GetSourceLabel().getText(), c.text);
        EXPECT_EQ(mPanel->GetShownController(), c.controller);
        EXPECT_EQ(mPanel->GetShownChannel(), c.channel);
        EXPECT_NE(mPanel->GetMinLabel().findColour(juce::Label::textColourId), juce::Colours::grey);
    }
    juce::String text;
    EXPECT_FALSE(ParamMidiAssignDialog::SourceText(130, 0, text));

    // Unassigned: grey, everything disabled, the sliders at their ends.
    mController->SetMIDICCAssigned(static_cast<int32_t>(mUpper), -1, -1);
    // Refresh has to undo what the assigned cases left behind: the source text goes, the range
    // stands at the full 0 to 1, and the relative toggle is on although it can't be used.
    mPanel->Refresh();
    EXPECT_EQ(mPanel->GetStateLabel().getText(), "UNASSIGNED");
    EXPECT_EQ(mPanel->GetSourceLabel().getText(), "");
    for (juce::Label* label : {&mPanel->GetStateLabel(), &mPanel->GetMinLabel(), &mPanel->GetMaxLabel()})
        EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colours::grey);
    EXPECT_EQ(mPanel->GetMinSlider().getValue(), 0.0);
    EXPECT_EQ(mPanel->GetMaxSlider().getValue(), 1.0);
    EXPECT_FALSE(mPanel->GetMinSlider().isEnabled());
    EXPECT_FALSE(mPanel->GetMaxSlider().isEnabled());
    EXPECT_FALSE(mPanel->GetRelativeToggle().isEnabled());
    EXPECT_TRUE(mPanel->GetRelativeToggle().getToggleState());
    EXPECT_FALSE(mPanel->GetUnassignButton().isEnabled());
}

TEST_F(PanelTest, SliderPositionsAreStoredAsMidiValues)
{
    AssignSilently(7, 0);
    mPanel->Refresh();
    struct Case {
        double minimum, maximum;
        uint32_t storedMin, storedMax;
    };
    // A position is multiplied by 127 and cut down, not rounded: 0.5 gives 63.5 and is stored as
    // 63, 0.1 gives 12.7 and is stored as 12. The last case has its minimum above its maximum, and
    // both are stored as they are, neither pulled to the other.
    for (const Case& c : {Case{0.5, 1.0, 63, 127}, Case{0.0, 0.25, 0, 31}, Case{0.9, 0.1, 114, 12}}) {
        // The synchronous notification runs the slider's listeners before setValue returns, so the
        // stored entry can be read straight after without pumping.
        mPanel->GetMinSlider().setValue(c.minimum, juce::sendNotificationSync);
        mPanel->GetMaxSlider().setValue(c.maximum, juce::sendNotificationSync);
        const auto* entry = mController->GetCurrentMIDIConfig().GetEntry(7, 0);
        EXPECT_EQ(entry->mMin, c.storedMin) << c.minimum;
        EXPECT_EQ(entry->mMax, c.storedMax) << c.maximum;
        EXPECT_TRUE(entry->mAssigned);
    }
}

TEST_F(PanelTest, NotificationsFromAnyThreadAreActedOnByTheMessageThreadOnly)
{
    mPanel->Refresh();
    const juce::String before = mPanel->GetSourceLabel().getText();
    // A thread announces; nothing of the panel changes until the message thread runs.
    AssignSilently(33, 0);
    std::thread announcer([&] { Announce(Ids::kParamIdMidiAssignmentChanged, -1.0f); });
    // Joining first means the announcement has been fully delivered, so an unchanged text shows
    // that it was put off and not merely late.
    announcer.join();
    EXPECT_EQ(mPanel->GetSourceLabel().getText(), before);
    Pump();
    EXPECT_EQ(mPanel->GetSourceLabel().getText(), "CC# 33, Ch 1");

    struct Case {
        float announced;
        bool refreshes;
    };
    int controller = 40;
    // The announced value is a parameter id carried as a float: the panel's own id refreshes it, a
    // neighbour's does not, and -1 concerns whichever parameter is shown.
    for (const Case& c :
         {Case{static_cast<float>(mUpper), true}, Case{static_cast<float>(mUpper + 1), false}, Case{-1.0f, true}}) {
        // A new controller number in each round gives the label something to change to; without it
        // a refresh would leave the same text and look like none.
        AssignSilently(++controller, 0);
        const juce::String shown = mPanel->GetSourceLabel().getText();
        Announce(Ids::kParamIdMidiAssignmentChanged, c.announced);
        Pump();
        EXPECT_EQ(mPanel->GetSourceLabel().getText() != shown, c.refreshes) << c.announced;
    }
    // Before a parameter is shown, nothing.
    ParamMidiAssignDialog fresh(mController);
    fresh.OnParamChanged(Ids::kParamIdMidiAssignmentChanged,
                         std::make_unique<ParamValue>(ParamValue::FromFloat(-1.0f)).get(), 0);
    Pump();
    // Even the state stays empty and does not read UNASSIGNED, which shows that no refresh ran.
    EXPECT_EQ(fresh.GetParameterNameLabel().getText(), "");
    EXPECT_EQ(fresh.GetStateLabel().getText(), "");

    // Learn switched off hides a shown panel; on does nothing; a hidden one stays hidden.
    mPanel->setVisible(true);
    Announce(Ids::kParamIdMidiAssign, 1.0f);
    Pump();
    EXPECT_TRUE(mPanel->isVisible());
    std::thread off([&] { Announce(Ids::kParamIdMidiAssign, 0.0f); });
    off.join();
    EXPECT_TRUE(mPanel->isVisible());
    Pump();
    EXPECT_FALSE(mPanel->isVisible());
    Announce(Ids::kParamIdMidiAssign, 0.0f);
    Pump();
    EXPECT_FALSE(mPanel->isVisible());
}

TEST_F(PanelTest, APanelDestroyedWithMessagesPendingIsNotReached)
{
    // Work put off by these calls is still waiting when the panel goes. A message that reached for
    // the panel through a plain pointer would use freed memory in the Pump below; getting to the
    // end is the whole result.
    for (int i = 0; i < 3; ++i)
        Announce(Ids::kParamIdMidiAssignmentChanged, -1.0f);
    mPanel.reset();
    Pump();
    SUCCEED();
}

// The toolbar's parts are checked while the layout is built.
class ToolbarBuildTest : public EditorFixture {
protected:
    // Writes a layout holding one toolbar with the given children and builds it, returning whether
    // the builder accepted it. The extension text is spliced in behind the last attribute and so
    // brings its own leading space; an empty one leaves the attribute out.
    bool Build(const std::string& toolbarChildren, std::string extension = " extension=\"mid\"")
    {
        const std::string text = "<rootnode><components x=\"0\" y=\"0\" w=\"300\" h=\"60\"><toolbar_midiconfig "
                                 "title=\"T\" x=\"0\" y=\"0\" w=\"200\" h=\"32\"" +
                                 extension + ">" + toolbarChildren + "</toolbar_midiconfig></components></rootnode>";
        const fs::path path = Bundle().Scratch("toolbar_build") / "layout.xml";
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the builder reads it.
        std::ofstream(path) << text;
        // The old builder was given a pointer to the old root, so it has to go before the root is
        // replaced.
        mBuilder.reset();
        mRoot = std::make_unique<SmartComponent>("Root");
        mBuilder = std::make_unique<Tessoly::JucedWrapperLib::DeclarativeUI::JucedUIBuilder>(nullptr, mRoot.get(),
                                                                                             mController, mController);
        mBuilder->SetDebugFlags(2);
        return mBuilder->BuildUI(path.string());
    }
    // Needs a Build before it, as there is no builder until then. Gives null both when nothing is
    // called T and when T is another kind of component.
    TessolyToolbarMidiConfig* Toolbar() { return dynamic_cast<TessolyToolbarMidiConfig*>(mBuilder->GetComponent("T")); }
    void TearDown() override
    {
        mBuilder.reset();
        mRoot.reset();
        EditorFixture::TearDown();
    }

    std::unique_ptr<SmartComponent> mRoot;
    std::unique_ptr<Tessoly::JucedWrapperLib::DeclarativeUI::JucedUIBuilder> mBuilder;
};

TEST_F(ToolbarBuildTest, AToolbarWithoutItsMenuButtonIsALayoutError)
{
    const std::string learn = "<buttoncontrolled title=\"Toolbar_MidiConfig_AssignOn\" param=\"MIDI Assign\" "
                              "internal=\"1\" x=\"0\" y=\"0\" w=\"40\" h=\"20\"/>";
    struct Case {
        const char* what;
        std::string children;
    };
    // The children fail in three ways: the button is missing altogether, its title belongs to a
    // label, or it is a real button but not a direct child of the toolbar.
    for (const Case& c :
         {Case{"no children", ""}, Case{"only the learn button", learn},
          Case{"a label as menu button",
               learn + "<label title=\"Toolbar_MidiConfig_MidiMenu\" x=\"0\" y=\"0\" w=\"9\" h=\"9\"/>"},
          Case{"the menu button one level down",
               "<smartcomponent title=\"Box\" x=\"0\" y=\"0\" w=\"99\" h=\"20\"><button "
               "title=\"Toolbar_MidiConfig_MidiMenu\" x=\"0\" y=\"0\" w=\"40\" h=\"20\"/>"
               "</smartcomponent>"}}) {
        SCOPED_TRACE(c.what);
        LogCapture log("description error\ngui error\n");
        EXPECT_FALSE(Build(c.children));
        EXPECT_GE(log.Count("has no button Toolbar_MidiConfig_MidiMenu"), 1u);
        EXPECT_EQ(Toolbar(), nullptr);
    }
    const std::string menu = "<button title=\"Toolbar_MidiConfig_MidiMenu\" x=\"40\" y=\"0\" w=\"40\" h=\"20\"/>";
    // The menu button alone is enough. With the extension "mid" the file pattern is *.mid; the
    // second build leaves the attribute out and gets *.
    ASSERT_TRUE(Build(menu));
    ASSERT_NE(Toolbar(), nullptr);
    EXPECT_EQ(Toolbar()->GetLearnButton(), nullptr) << "the learn button is optional";
    EXPECT_NE(Toolbar()->GetMenuButton(), nullptr);
    EXPECT_EQ(Toolbar()->FilePattern(), "*.mid");
    ASSERT_TRUE(Build(learn + menu, ""));
    EXPECT_NE(Toolbar()->GetLearnButton(), nullptr);
    EXPECT_EQ(Toolbar()->FilePattern(), "*");

    // A click reported by any other component only logs.
    LogCapture log("gui error\n");
    SmartComponent stranger("Stranger");
    const juce::ModifierKeys mods;
    // A made-up event whose component is not part of the toolbar. The handler is called directly,
    // since the stranger is never put on screen to be clicked.
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {}, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &stranger, &stranger, juce::Time(), {}, juce::Time(), 1, false);
    Toolbar()->onSmartComponentClicked(&stranger, event);
    EXPECT_EQ(log.Count("No widgets contains the event"), 1u);
}

} // namespace
