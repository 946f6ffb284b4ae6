// The tooltip managers on real timers: the one-second hover delay, the live refresh of a
// parameter's value, the fade-out after leaving, combo-box clicks, menus and dialogs, deleted
// widgets and double registration; and the bubble on screen, read back from the X server.
#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/src/widgets/TooltipManager.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr uint32_t kKnobParam = 1;
constexpr uint32_t kComboParam = 2;
constexpr int kSide = 40;

class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        generator.DefineContinuous(kKnobParam, 0.25f, "Drive");
        generator.DefineDiscrete(kComboParam, 3, 0.0f, "Wave");
        knob = std::make_unique<Slider>("Knob", MakeFilmStrip(8, kSide, kSide), 8, &generator, kKnobParam,
                                        Slider::kRotaryKnob);
        combo = std::make_unique<Combobox>("Combo", &generator, kComboParam);
        combo->setBounds(kSide, 0, 2 * kSide, kSide);
        panel.addAndMakeVisible(*knob);
        panel.addAndMakeVisible(*combo);
        panel.setSize(4 * kSide, kSide);
        window = std::make_unique<TestWindow>(panel);
        mouse = std::make_unique<InputDriver>(*window);
        params = std::make_unique<ParamTooltipManager>(new ParamTooltip());
        params->AddComponent(knob.get(), knob.get());
        params->AddComponent(combo.get(), combo.get());
    }
    void TearDown() override
    {
        params.reset();
        mouse.reset();
        window.reset();
    }
    bool BubbleShown() { return params->GetBubble().isVisible(); }
    juce::Point<int> Empty() { return mouse->PointOf(panel, {3 * kSide + kSide / 2, kSide / 2}); }

    FakeParameterControllerGenerator generator;
    ScriptedPopupMenu menu;
    juce::Component panel;
    std::unique_ptr<Slider> knob;
    std::unique_ptr<Combobox> combo;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<InputDriver> mouse;
    std::unique_ptr<ParamTooltipManager> params;
};
} // namespace

TEST_F(TooltipTest, ShownAfterOneSecondAndFollowsTheValue)
{
    // Real timers: the checks leave room for a loaded machine, never in the direction that
    // would hide a fault (a bubble can only come late, never early).
    mouse->MoveTo(mouse->CentreOf(*knob));
    PumpMessages(700);
    EXPECT_FALSE(BubbleShown());
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 2000));
    EXPECT_EQ(params->GetBubble().GetText(), "Drive: 0.250");
    generator.PushChange(kKnobParam, 0.5f);
    EXPECT_TRUE(PumpUntil([&] { return params->GetBubble().GetText() == "Drive: 0.500"; }, 1000))
        << params->GetBubble().GetText();

    // Clicking a knob keeps its tooltip; leaving fades it out about 400 ms later.
    mouse->Click(mouse->CentreOf(*knob));
    PumpMessages(100);
    EXPECT_TRUE(BubbleShown());
    mouse->MoveTo(Empty());
    PumpMessages(200);
    EXPECT_TRUE(BubbleShown());
    EXPECT_TRUE(PumpUntil([&] { return !BubbleShown(); }, 2000));
}

// Counts the bubble's paints.
class CountingTooltip : public ParamTooltip {
public:
    void paintContent(juce::Graphics& g, int width, int height) override
    {
        ++paints;
        ParamTooltip::paintContent(g, width, height);
    }
    int paints = 0;
};

TEST_F(TooltipTest, ARestingBubblePaintsNothingAndNeverOpensAWindow)
{
    auto* bubble = new CountingTooltip();
    params = std::make_unique<ParamTooltipManager>(bubble);
    params->AddComponent(knob.get(), knob.get());
    const int windows = juce::Desktop::getInstance().getNumComponents();
    mouse->MoveTo(mouse->CentreOf(*knob));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000));
    // Drawn by the editor itself: a child of the target's top-level component, no window.
    EXPECT_FALSE(bubble->isOnDesktop());
    EXPECT_EQ(bubble->getParentComponent(), window.get());
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windows);
    PumpMessages(200);
    const int settled = bubble->paints;
    EXPECT_GT(settled, 0);
    PumpMessages(500); // ten refreshes of an unchanged value
    EXPECT_EQ(bubble->paints, settled) << "a resting bubble repaints";
    generator.PushChange(kKnobParam, 0.5f);
    EXPECT_TRUE(PumpUntil([&] { return bubble->paints > settled; }, 1000)) << "a new value is not painted";

    mouse->MoveTo(Empty());
    ASSERT_TRUE(PumpUntil([&] { return !BubbleShown(); }, 2000));
    EXPECT_FALSE(bubble->isTimerRunning());
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windows) << "the fade opened a window";
    mouse->MoveTo(mouse->CentreOf(*knob));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000)) << "shown again after a fade";
    EXPECT_FALSE(bubble->isOnDesktop());
}

namespace {
// A panel whose every pixel differs from its neighbours' colour, so that a pixel the panel did
// not paint (black, or left over) cannot pass for one it did.
class GradientPanel : public juce::Component {
public:
    void paint(juce::Graphics& g) override
    {
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x) {
                g.setColour(juce::Colour(static_cast<juce::uint8>(40 + x % 200), static_cast<juce::uint8>(60 + y % 180),
                                         static_cast<juce::uint8>(90 + (x + y) % 160)));
                g.fillRect(x, y, 1, 1);
            }
    }
};

int DifferingPixels(const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += a.getPixelAt(x, y).getARGB() != b.getPixelAt(x, y).getARGB() ? 1 : 0;
    return differing;
}
} // namespace

// Read back from the X server: while the bubble shows, the screen is exactly what the editor
// paints (the bubble included), the pixels round the bubble's body are the editor's own, and
// when the pointer leaves the control or the editor the screen is as before.
TEST(TooltipOnScreen, TheBubblesSurroundingsAreTheEditorsOwnPixels)
{
    EnsureJuceGui();
    constexpr int kKnobSide = 40;
    FakeParameterControllerGenerator generator;
    generator.DefineContinuous(kKnobParam, 0.25f, "Drive");
    GradientPanel panel;
    panel.setSize(360, 200);
    Slider knob("Knob", MakeFilmStrip(8, kKnobSide, kKnobSide), 8, &generator, kKnobParam, Slider::kRotaryKnob);
    knob.setBounds(160, 120, kKnobSide, kKnobSide);
    panel.addAndMakeVisible(knob);
    TestWindow window(panel, {40, 40});
    InputDriver mouse(window);
    ParamTooltipManager tooltips(new ParamTooltip());
    tooltips.AddComponent(&knob, &knob);
    const juce::Rectangle<int> onScreen = window.getScreenBounds();
    PumpMessages(100);
    const juce::Image before = ReadScreen(onScreen);
    ASSERT_TRUE(before.isValid()) << "no X server to read";
    const juce::Rectangle<int> all = before.getBounds();
    EXPECT_EQ(DifferingPixels(before, window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f), all), 0);

    for (const bool leaveTheEditor : {false, true}) {
        Tooltip& bubble = tooltips.GetBubble();
        mouse.MoveTo(mouse.CentreOf(knob));
        ASSERT_TRUE(PumpUntil([&] { return bubble.isVisible(); }, 3000));
        PumpMessages(150); // painted and on screen
        const juce::Image shown = ReadScreen(onScreen);
        const juce::Image painted = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
        EXPECT_EQ(DifferingPixels(shown, painted, all), 0) << "the screen shows pixels the editor did not paint";
        const juce::Rectangle<int> body = bubble.getBounds();
        ASSERT_FALSE(body.isEmpty());
        EXPECT_TRUE(all.contains(body)) << "the bubble does not fit inside the editor";
        EXPECT_GT(DifferingPixels(shown, before, body), body.getWidth() * body.getHeight() / 3)
            << "no bubble on screen";
        // Outside the bubble's own rectangle nothing changed; inside it, its corners lie beside
        // the rounded body and are the editor's pixels too.
        EXPECT_EQ(DifferingPixels(shown, before, all) - DifferingPixels(shown, before, body), 0);
        for (const auto corner :
             {body.getTopLeft(), body.getTopRight() - juce::Point<int>(1, 0),
              body.getBottomLeft() - juce::Point<int>(0, 1), body.getBottomRight() - juce::Point<int>(1, 1)})
            EXPECT_EQ(shown.getPixelAt(corner.x, corner.y), before.getPixelAt(corner.x, corner.y))
                << "corner " << corner.toString();

        if (leaveTheEditor)
            mouse.LeaveWindow();
        else
            mouse.MoveTo({10, 10});
        EXPECT_TRUE(PumpUntil([&] { return !bubble.isVisible(); }, 2000)) << (leaveTheEditor ? "editor" : "control");
        EXPECT_TRUE(PumpUntil([&] { return DifferingPixels(ReadScreen(onScreen), before, all) == 0; }, 1000))
            << "the bubble stays on screen after the pointer left the " << (leaveTheEditor ? "editor" : "control");
    }
}

// A menu or a dialog that opens while the bubble shows takes it away at once.
TEST_F(TooltipTest, AMenuOrDialogOpeningHidesTheBubble)
{
    mouse->MoveTo(Empty());
    mouse->MoveTo(mouse->CentreOf(*knob));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000));
    juce::Component dialog;
    dialog.setSize(100, 60);
    dialog.addToDesktop(0);
    dialog.setVisible(true);
    dialog.enterModalState(false);
    EXPECT_TRUE(PumpUntil([&] { return !BubbleShown(); }, 200)) << "the bubble stays over an open dialog";
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
    PumpMessages(1200);
    EXPECT_FALSE(BubbleShown()) << "shown again under the dialog";
    dialog.exitModalState(0);
    dialog.removeFromDesktop();
}

TEST_F(TooltipTest, LeavingWithinTheDelayShowsNothing)
{
    mouse->MoveTo(mouse->CentreOf(*knob));
    PumpMessages(700);
    mouse->MoveTo(Empty());
    PumpMessages(400);
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
}

TEST_F(TooltipTest, ComboClickHidesAtOnce)
{
    mouse->MoveTo(mouse->CentreOf(*combo));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000));
    EXPECT_EQ(params->GetBubble().GetText(), "Wave: Item 0");
    mouse->Click(mouse->CentreOf(*combo)); // the menu is dismissed by the script
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
}

TEST_F(TooltipTest, DeletedWidgetLeavesNoEntry)
{
    mouse->MoveTo(mouse->CentreOf(*knob));
    PumpMessages(50);
    EXPECT_EQ(params->GetHoveredWidget(), knob.get());
    auto* deleted = knob.get();
    knob.reset();
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
    EXPECT_FALSE(params->IsRegistered(deleted));
    PumpMessages(1100);
    EXPECT_FALSE(BubbleShown());
}

TEST_F(TooltipTest, TextTooltipsAndDoubleRegistration)
{
    LogCapture log;
    params->AddComponent(knob.get(), knob.get());
    EXPECT_TRUE(log.Contains("Component already recorded in tooltip manager" + knob->getName().toStdString()));

    TextTooltipManager texts(new Tooltip());
    combo->SetTooltipText("Choose the waveform");
    texts.AddComponent(combo.get(), combo.get());
    mouse->MoveTo(mouse->CentreOf(*combo));
    ASSERT_TRUE(PumpUntil([&] { return texts.GetBubble().isVisible() && BubbleShown(); }, 3000))
        << "a widget of both managers shows two bubbles";
    EXPECT_EQ(texts.GetBubble().GetText(), "Choose the waveform");
    int width = 0;
    int height = 0;
    texts.GetBubble().getContentSize(width, height);
    EXPECT_EQ(width, static_cast<int>(texts.GetBubble().GetTextLayout().getWidth()) + Tooltip::kContentPadding);
    mouse->MoveTo(Empty());
}
