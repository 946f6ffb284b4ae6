// The tooltip managers on real timers: the one-second hover delay, the live refresh of a
// parameter's value, the fade-out after leaving, combo-box clicks, deleted widgets and double
// registration.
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
    void SetUp() override {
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
    void TearDown() override {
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

TEST_F(TooltipTest, ShownAfterOneSecondAndFollowsTheValue) {
    // Real timers: the checks leave room for a loaded machine, never in the direction that
    // would hide a fault (a bubble can only come late, never early).
    mouse->MoveTo(mouse->CentreOf(*knob));
    PumpMessages(700);
    EXPECT_FALSE(BubbleShown());
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 2000));
    EXPECT_EQ(params->GetBubble().GetText(), "Drive: 0.250 ");
    generator.PushChange(kKnobParam, 0.5f);
    EXPECT_TRUE(PumpUntil([&] { return params->GetBubble().GetText() == "Drive: 0.500 "; }, 1000))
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
    void paintContent(juce::Graphics& g, int width, int height) override {
        ++paints;
        ParamTooltip::paintContent(g, width, height);
    }
    int paints = 0;
};

TEST_F(TooltipTest, ARestingBubblePaintsNothingAndAFadedOneLeavesTheDesktop) {
    auto* bubble = new CountingTooltip();
    params = std::make_unique<ParamTooltipManager>(bubble);
    params->AddComponent(knob.get(), knob.get());
    EXPECT_FALSE(bubble->isOnDesktop());
    mouse->MoveTo(mouse->CentreOf(*knob));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000));
    PumpMessages(200);
    const int settled = bubble->paints;
    EXPECT_GT(settled, 0);
    PumpMessages(500); // ten refreshes of an unchanged value
    EXPECT_EQ(bubble->paints, settled) << "a resting bubble repaints";
    generator.PushChange(kKnobParam, 0.5f);
    EXPECT_TRUE(PumpUntil([&] { return bubble->paints > settled; }, 1000)) << "a new value is not painted";

    // A window on the desktop runs JUCE's repaint timer: the faded bubble leaves it.
    mouse->MoveTo(Empty());
    ASSERT_TRUE(PumpUntil([&] { return !BubbleShown(); }, 2000));
    EXPECT_FALSE(bubble->isOnDesktop());
    EXPECT_FALSE(bubble->isTimerRunning());
    mouse->MoveTo(mouse->CentreOf(*knob));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000)) << "shown again after a fade";
    EXPECT_TRUE(bubble->isOnDesktop());
}

TEST_F(TooltipTest, LeavingWithinTheDelayShowsNothing) {
    mouse->MoveTo(mouse->CentreOf(*knob));
    PumpMessages(700);
    mouse->MoveTo(Empty());
    PumpMessages(400);
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
}

TEST_F(TooltipTest, ComboClickHidesAtOnce) {
    mouse->MoveTo(mouse->CentreOf(*combo));
    ASSERT_TRUE(PumpUntil([&] { return BubbleShown(); }, 3000));
    EXPECT_EQ(params->GetBubble().GetText(), "Wave: Item 0");
    mouse->Click(mouse->CentreOf(*combo)); // the menu is dismissed by the script
    EXPECT_FALSE(BubbleShown());
    EXPECT_EQ(params->GetHoveredWidget(), nullptr);
}

TEST_F(TooltipTest, DeletedWidgetLeavesNoEntry) {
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

TEST_F(TooltipTest, TextTooltipsAndDoubleRegistration) {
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
