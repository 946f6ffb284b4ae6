// MIDI learn in the instrument's real editor, played as a musician would: the LEARN switch tints
// the bound widgets, a click opens the panel beside the widget, a controller moved through the
// host's MIDI input is learned and then plays the parameter, and the panel's range, relative
// switch, UNASSIGN and close button do what they show.
#include "MidiLearnEditor.h"

#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "jucetessolylib/src/widgets/Button.h"

#include <gtest/gtest.h>

using namespace MidiLearnTest;
using Edit = Tessoly::Vst3::Host::ComponentHandler::Edit;

namespace {

juce::Colour PixelAt(const juce::Image& image, juce::Point<int> p) { return image.getPixelAt(p.x, p.y); }

class LearnTest : public EditorFixture {
protected:
    // Learn on, the widget clicked, a controller moved: the widget's parameter learns it.
    void Learn(const std::string& widget, int channel, int controller)
    {
        if (!mController->IsMidiAssignOn())
            LearnOn();
        Click(Widget(widget));
        ASSERT_TRUE(SendControlChange(channel, controller, 64));
    }
    int32_t AssignedController(uint32_t id, int32_t& channel)
    {
        int32_t controller = -1;
        mController->GetMIDICCAssignedToParam(static_cast<int32_t>(id), controller, channel);
        return controller;
    }
    const Tessoly::WrapperLib::MidiAssignment& Entry(int controller, int channel)
    {
        return *mController->GetCurrentMIDIConfig().GetEntry(controller, channel);
    }
    std::vector<Edit> PerformsOf(uint32_t id)
    {
        std::vector<Edit> performs;
        for (const Edit& e : mHandler.Edits())
            if (e.id == id && e.kind == Edit::Kind::kPerform)
                performs.push_back(e);
        return performs;
    }
};

TEST_F(LearnTest, TheLearnSwitchTintsTheBoundWidgetsAndNothingElse)
{
    SmartComponent& drawbar = Widget("UpperDrawbar1");
    SmartComponent& title = Widget("UpperPanelTitle");
    const juce::Point<int> onDrawbar = InRoot(drawbar).getCentre().translated(0, -40);
    const juce::Point<int> onTitle = InRoot(title).getCentre();
    const juce::Image before = mWindow->Snapshot();

    LearnOn();
    const juce::Image learning = mWindow->Snapshot();
    mWindow->SaveSnapshot("midi_learn_on.png");
    EXPECT_NE(PixelAt(learning, onDrawbar), PixelAt(before, onDrawbar));
    EXPECT_EQ(PixelAt(learning, onTitle), PixelAt(before, onTitle));
    // Unassigned widgets are tinted violet, assigned ones red.
    int32_t channel = -1;
    const juce::Colour tint = PixelAt(learning, onDrawbar);
    if (AssignedController(ParamId("UpperFt1"), channel) == -1)
        EXPECT_GT(tint.getBlue(), tint.getGreen());
    else
        EXPECT_GT(tint.getRed(), tint.getBlue());

    Click(Widget("Toolbar_MidiConfig_AssignOn"));
    EXPECT_FALSE(mController->IsMidiAssignOn());
    EXPECT_EQ(PixelAt(mWindow->Snapshot(), onDrawbar), PixelAt(before, onDrawbar));
}

// While learning, a press on a control picks it and writes nothing: a drawbar pulled, a knob
// turned, a switch and a tab clicked, a knob double-clicked keep their values, and the host
// hears of no edit; each press selects its parameter for the controller to come.
TEST_F(LearnTest, APressWhileLearningSelectsAndWritesNothing)
{
    struct Case {
        const char* widget;
        const char* param;
        const char* script; // at the widget's centre, a drawbar's at its rail
    };
    const Case cases[] = {
        {"UpperDrawbar1", "UpperFt1", "press; drag 0 80; release"},
        {"LowerDrawbar3", "LowerFt3", "click"},
        {"UpperFluteKnob", "UpperFlute", "press; drag 0 -60; release"},
        {"SwellKnob", "Swell", "dclick"},
        {"VibratoSwitch", "Vibrato", "click"},
        {"BassFootageSwitch", "BassFt", "click"},
    };
    LearnOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        const uint32_t id = ParamId(c.param);
        const double before = mController->getParamNormalized(id);
        mHandler.Clear();
        SmartComponent& widget = Widget(c.widget);
        const bool drawbar = std::string(c.widget).find("Drawbar") != std::string::npos;
        mDriver->Play(c.script,
                      drawbar ? mDriver->PointOf(widget, {widget.getWidth() / 2, 6}) : mDriver->CentreOf(widget));
        mDriver->Pause();
        Pump();
        EXPECT_TRUE(mHandler.Edits().empty())
            << mHandler.Edits().size() << " edits, the first of " << mHandler.Edits()[0].id;
        EXPECT_EQ(mController->getParamNormalized(id), before);
        ASSERT_TRUE(Dialog().isVisible());
        EXPECT_EQ(Dialog().GetShownParameter(), static_cast<int32_t>(id));
    }
}

TEST_F(LearnTest, AClickWhileLearningOpensThePanelBesideTheWidget)
{
    // A drawbar at the left edge with little room above, a knob with room to its left and above.
    struct Case {
        const char* widget;
        const char* param;
        bool left;
        bool above;
    };
    LearnOn();
    for (const Case& c :
         {Case{"UpperDrawbar1", "UpperFt1", false, false}, Case{"LowerFluteKnob", "LowerFlute", true, true}}) {
        SCOPED_TRACE(c.widget);
        const uint32_t id = ParamId(c.param);
        SmartComponent& widget = Widget(c.widget);
        Click(widget);
        ParamMidiAssignDialog& dialog = Dialog();
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.GetShownParameter(), static_cast<int32_t>(id));
        EXPECT_EQ(dialog.GetParameterNameLabel().getText().toStdString(),
                  Tessoly::WrapperLib::ParameterDescriptors::GetInstance()->GetDescriptor(id).mName);

        const juce::Rectangle<int> w = InRoot(widget);
        const juce::Rectangle<int> panel = InRoot(dialog);
        EXPECT_EQ(dialog.IsPlacedLeft(), c.left);
        EXPECT_EQ(dialog.IsPlacedAbove(), c.above);
        EXPECT_EQ(panel.getX(), c.left ? w.getX() - 330 : w.getRight() + 20);
        EXPECT_EQ(panel.getY(), c.above ? w.getY() - 140 : w.getBottom() + 20);
        EXPECT_TRUE(mView->GetRootComponent()->getLocalBounds().contains(panel));
        mWindow->SaveSnapshot(juce::String("midi_learn_panel_") + c.widget + ".png");
    }
}

TEST_F(LearnTest, AControllerMovedWhileLearningIsLearnedThenPlaysTheParameter)
{
    const uint32_t upper = ParamId("UpperFt1");
    const uint32_t lower = ParamId("LowerFt1");
    Learn("UpperDrawbar1", 0, 7);
    int32_t channel = -1;
    EXPECT_EQ(AssignedController(upper, channel), 7);
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(MidiLabelOf(Widget("UpperDrawbar1")), "7[1]");
    EXPECT_EQ(Dialog().GetStateLabel().getText(), "ASSIGNED TO:");
    EXPECT_EQ(Dialog().GetSourceLabel().getText(), "CC# 7, Ch 1");
    EXPECT_TRUE(Dialog().GetUnassignButton().isEnabled());
    mWindow->SaveSnapshot("midi_learn_assigned.png");

    // Learn off: the panel closes and the controller plays the drawbar, the host told.
    Click(Widget("Toolbar_MidiConfig_AssignOn"));
    EXPECT_FALSE(Dialog().isVisible());
    mHandler.Clear();
    ASSERT_TRUE(SendControlChange(0, 7, 127));
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(upper), 1.0);
    ASSERT_FALSE(PerformsOf(upper).empty());
    EXPECT_DOUBLE_EQ(PerformsOf(upper).back().value, 1.0);
    ASSERT_TRUE(SendControlChange(0, 7, 0));
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(upper), 0.0);

    // Learned again for another drawbar, and on channel 3: the first drawbar loses it.
    Learn("LowerDrawbar1", 0, 7);
    EXPECT_EQ(MidiLabelOf(Widget("UpperDrawbar1")), "");
    EXPECT_EQ(MidiLabelOf(Widget("LowerDrawbar1")), "7[1]");
    Learn("LowerDrawbar1", 2, 9);
    EXPECT_EQ(MidiLabelOf(Widget("LowerDrawbar1")), "9[3]");
    EXPECT_EQ(Dialog().GetSourceLabel().getText(), "CC# 9, Ch 3");
    EXPECT_EQ(AssignedController(lower, channel), 9);
}

TEST_F(LearnTest, MinAndMaxStoreMidiValuesAndNarrowTheSweep)
{
    const uint32_t upper = ParamId("UpperFt1");
    Learn("UpperDrawbar1", 0, 7);
    ParamMidiAssignDialog& dialog = Dialog();
    juce::Slider& minimum = dialog.GetMinSlider();
    juce::Slider& maximum = dialog.GetMaxSlider();
    ASSERT_TRUE(minimum.isEnabled());
    // A click on a linear slider moves its thumb there: the minimum low, the maximum high.
    mDriver->Click(mDriver->PointOf(minimum, {minimum.getWidth() / 2, minimum.getHeight() * 3 / 4}));
    Pump();
    EXPECT_TRUE(dialog.GetBubble().isVisible());
    EXPECT_EQ(dialog.GetBubble().getAlpha(), 1.0f);
    mDriver->Pause();
    mDriver->Click(mDriver->PointOf(maximum, {maximum.getWidth() / 2, maximum.getHeight() / 3}));
    Pump();
    mWindow->SaveSnapshot("midi_learn_range.png");
    const double low = minimum.getValue();
    const double high = maximum.getValue();
    ASSERT_GT(low, 0.0);
    ASSERT_LT(high, 1.0);
    ASSERT_LT(low, high);
    EXPECT_EQ(Entry(7, 0).mMin, static_cast<uint32_t>(low * 127.0));
    EXPECT_EQ(Entry(7, 0).mMax, static_cast<uint32_t>(high * 127.0));

    ASSERT_TRUE(SendControlChange(0, 7, 0));
    EXPECT_NEAR(mController->getParamNormalized(upper), Entry(7, 0).mMin / 127.0, 1e-6);
    ASSERT_TRUE(SendControlChange(0, 7, 127));
    EXPECT_NEAR(mController->getParamNormalized(upper), Entry(7, 0).mMax / 127.0, 1e-6);

    // Out of order is stored as given.
    mDriver->Pause();
    mDriver->Click(mDriver->PointOf(minimum, {minimum.getWidth() / 2, minimum.getHeight() / 6}));
    mDriver->Pause();
    mDriver->Click(mDriver->PointOf(maximum, {maximum.getWidth() / 2, maximum.getHeight() * 5 / 6}));
    Pump();
    EXPECT_GT(Entry(7, 0).mMin, Entry(7, 0).mMax);
    EXPECT_TRUE(Entry(7, 0).mAssigned);
    // The bubble goes after its second.
    EXPECT_TRUE(Tessoly::JuceTessolyLib::Testing::PumpUntil([&] { return !dialog.GetBubble().isVisible(); }, 3000));
}

TEST_F(LearnTest, UnassignRelativeAndCloseDoWhatTheyShow)
{
    const uint32_t upper = ParamId("UpperFt1");
    Learn("UpperDrawbar1", 0, 7);
    ParamMidiAssignDialog& dialog = Dialog();

    // Relative: only the entry's relative flag changes; the assignment stays.
    Click(dialog.GetRelativeToggle());
    EXPECT_TRUE(Entry(7, 0).mAssigned);
    EXPECT_EQ(Entry(7, 0).mRelative, 1);
    EXPECT_EQ(MidiLabelOf(Widget("UpperDrawbar1")), "7[1]");
    mController->setParamNormalized(upper, 0.5);
    ASSERT_TRUE(SendControlChange(0, 7, 127)); // up by (127/127 - 0.5) of the range
    EXPECT_NEAR(mController->getParamNormalized(upper), 1.0, 1e-6);
    Click(dialog.GetRelativeToggle());
    EXPECT_EQ(Entry(7, 0).mRelative, 0);
    EXPECT_TRUE(Entry(7, 0).mAssigned);

    // Close: hidden, learning and the assignment stay.
    Click(dialog.GetCloseButton());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(mController->IsMidiAssignOn());
    EXPECT_TRUE(Entry(7, 0).mAssigned);

    // UNASSIGN: shown at once, the widget's label cleared, the controller plays nothing more.
    Click(Widget("UpperDrawbar1"));
    ASSERT_TRUE(dialog.isVisible());
    Click(dialog.GetUnassignButton());
    EXPECT_EQ(dialog.GetStateLabel().getText(), "UNASSIGNED");
    EXPECT_EQ(dialog.GetSourceLabel().getText(), "");
    EXPECT_FALSE(dialog.GetUnassignButton().isEnabled());
    EXPECT_FALSE(dialog.GetMinSlider().isEnabled());
    EXPECT_EQ(MidiLabelOf(Widget("UpperDrawbar1")), "");
    mWindow->SaveSnapshot("midi_learn_unassigned.png");
    Click(Widget("Toolbar_MidiConfig_AssignOn"));
    mController->setParamNormalized(upper, 0.25);
    SendControlChange(0, 7, 127);
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(upper), 0.25);
}

TEST_F(LearnTest, TheViewShowsThePanelOnlyBesideAnEnabledWidgetOfItsOwnTree)
{
    const uint32_t upper = ParamId("UpperFt1");
    const uint32_t lower = ParamId("LowerFt1");
    SmartComponent& drawbar = Widget("UpperDrawbar1");
    struct Case {
        const char* what;
        void* context;
        bool enabled;
    };
    SmartComponent stranger("NotInTheEditor");
    for (const Case& c : {Case{"disabled widget", &drawbar, false}, Case{"widget of no editor", &stranger, true},
                          Case{"no widget", nullptr, true}}) {
        SCOPED_TRACE(c.what);
        drawbar.setEnabled(c.enabled);
        mView->CloseMidiAssignDialog();
        mView->OpenMidiAssignDialog(lower, nullptr);
        mView->OpenMidiAssignDialog(upper, c.context);
        // Set and refreshed, but not shown.
        EXPECT_EQ(Dialog().GetShownParameter(), static_cast<int32_t>(upper));
        EXPECT_EQ(Dialog().GetParameterNameLabel().getText(), "UpperFt1");
        EXPECT_FALSE(Dialog().isVisible());
    }
    drawbar.setEnabled(true);
    mView->OpenMidiAssignDialog(upper, &drawbar);
    EXPECT_TRUE(Dialog().isVisible());
    mView->CloseMidiAssignDialog();
    EXPECT_FALSE(Dialog().isVisible());
}

TEST_F(LearnTest, ThePanelsBackgroundLetsClicksThrough)
{
    LearnOn();
    Click(Widget("LowerFluteKnob"));
    ParamMidiAssignDialog& dialog = Dialog();
    ASSERT_TRUE(dialog.isVisible());
    // A point of the panel's bubble outside its children, and its unassign button.
    const juce::Point<int> background = mView->GetRootComponent()->getLocalPoint(&dialog, juce::Point<int>(150, 112));
    EXPECT_FALSE(dialog.isParentOf(mView->GetRootComponent()->getComponentAt(background)));
    EXPECT_NE(mView->GetRootComponent()->getComponentAt(background), &dialog);
    const juce::Point<int> button =
        mView->GetRootComponent()->getLocalPoint(&dialog, dialog.GetUnassignButton().getBounds().getCentre());
    EXPECT_EQ(mView->GetRootComponent()->getComponentAt(button), &dialog.GetUnassignButton());
}

} // namespace
