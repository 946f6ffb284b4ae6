// A panel of every widget of this library, as a musician would meet it: drawbar-like faders,
// knobs, a knob with its lamp switch, lamp buttons, a bar, a typed value and a selector. It is
// drawn into "snapshots/widget_panel.png", then hammered with random mouse and key events:
// every edit gesture must close, every written value must stay within 0..1, nothing may throw
// out of a callback.
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/src/widgets/SliderTogglable.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr int kDrawbars = 9;
constexpr int kKnobSide = 48;
constexpr int kKnobFrames = 64;
constexpr int kLampSide = 28;
constexpr int kMargin = 16;

// Builds the widgets in a fixed order and gives each parameter the next free id. The panel owns
// the widgets through mOwned, while they keep a pointer to the generator, which therefore has to
// outlive the panel.
class WidgetPanel : public juce::Component {
public:
    explicit WidgetPanel(FakeParameterControllerGenerator& generator)
    {
        // The order of the adders fixes the ids: drawbars 0 to 8, knobs 9 to 12, the chorus cell
        // 13, lamps 14 to 17, Expression 18, Volume 19, Tempo 20 and Rotary speed 21. Inserting a
        // widget shifts the ids after it.
        uint32_t id = 0;
        AddDrawbars(generator, id);
        AddKnobs(generator, id);
        AddLamps(generator, id);
        AddFadersAndFields(generator, id);
        setSize(620, 214);
    }

    // The panel itself: wood-dark ground and a slot behind each drawbar, as a skin would draw.
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xff34302c));
        g.setColour(juce::Colour(0xff141210));
        // The slot follows the layout of AddDrawbars: the same step of 34, and an offset of 10
        // that centres 6 pixels in a fader 26 wide (10 + 6 + 10). Change both places together.
        for (int i = 0; i < kDrawbars; ++i)
            g.fillRoundedRectangle(
                juce::Rectangle<float>(static_cast<float>(kMargin + i * 34 + 10), kMargin, 6.0f, 140.0f), 3.0f);
    }

    // Plain pointers into mOwned, in the order of adding, valid as long as the panel lives. The
    // tests go through them to find a widget by name or to pick one at random.
    std::vector<DeclarativeUI::SmartComponent*> widgets;

private:
    // Each adder defines the parameters of its widgets from `id` on and advances it.
    void AddDrawbars(FakeParameterControllerGenerator& generator, uint32_t& id)
    {
        // One colour per drawbar, by index. If kDrawbars grew without new entries here, the rest
        // would be transparent default colours.
        const juce::Colour drawbarColours[kDrawbars] = {
            juce::Colour(0xff7a3b20), juce::Colour(0xff7a3b20), juce::Colour(0xfff0f0e8),
            juce::Colour(0xfff0f0e8), juce::Colour(0xff1a1a1a), juce::Colour(0xfff0f0e8),
            juce::Colour(0xff1a1a1a), juce::Colour(0xff1a1a1a), juce::Colour(0xfff0f0e8)};
        for (int i = 0; i < kDrawbars; ++i) {
            // The parameter is defined under `id` first; the id++ in the constructor call then
            // hands the same id to the widget and moves on. The start values step from 0.0 to 0.8,
            // so the first picture shows the handles at different positions.
            generator.DefineContinuous(id, 0.1f * static_cast<float>(i), "Drawbar " + std::to_string(i + 1));
            auto fader =
                std::make_unique<Slider>("Drawbar" + std::to_string(i), MakeHandleImage(26, 34, drawbarColours[i]), -1,
                                         &generator, id++, Slider::kVerticalFader);
            fader->setBounds(kMargin + i * 34, kMargin, 26, 140);
            Add(std::move(fader));
        }
    }

    void AddKnobs(FakeParameterControllerGenerator& generator, uint32_t& id)
    {
        // One strip serves the four knobs and the chorus cell. A juce::Image is a
        // reference-counted handle, so the copies share their pixels.
        const juce::Image knobStrip = MakeKnobStrip(kKnobFrames, kKnobSide);
        for (int i = 0; i < 4; ++i) {
            generator.DefineContinuous(id, 0.25f * static_cast<float>(i), "Knob " + std::to_string(i + 1));
            // The last knob, starting at 0.75, runs in reverse, so both rotary styles are drawn
            // and exercised.
            const int style = i == 3 ? Slider::kRotaryKnobReverse : Slider::kRotaryKnob;
            auto knob =
                std::make_unique<Slider>("Knob" + std::to_string(i), knobStrip, kKnobFrames, &generator, id++, style);
            knob->setTopLeftPosition(340 + i * (kKnobSide + 12), kMargin);
            Add(std::move(knob));
        }
        generator.DefineContinuous(id, 0.6f, "Chorus depth");
        // The lamp is handed to the cell and is not listed in `widgets`, so the tests reach it
        // through the cell's area alone.
        auto* lamp =
            new Button("ChorusLamp", MakeLampImage(kKnobSide, true, false), MakeLampImage(kKnobSide, true, true),
                       MakeLampImage(kKnobSide, false, false), MakeLampImage(kKnobSide, false, true), true);
        // Acting on the press lets one gesture do both things: the Snapshot test switches the lamp
        // on and turns the knob with a single press, drag and release.
        lamp->SetClickOnMouseDown(true);
        auto cell = std::make_unique<SliderTogglable>("Cell", knobStrip, kKnobFrames, &generator, id++, lamp);
        cell->setTopLeftPosition(340, kMargin + kKnobSide + 20);
        Add(std::move(cell));
    }

    void AddLamps(FakeParameterControllerGenerator& generator, uint32_t& id)
    {
        // The four rows cover every combination of `bistable` and `onDown`. The buttons stand 28 +
        // 10 = 38 pixels apart, at 400, 438, 476 and 514, which leaves x = 552 for the plain
        // button after the loop.
        const struct {
            const char* name;
            bool bistable;
            bool onDown;
        } lamps[] = {
            {"Percussion", true, false}, {"Vibrato", true, true}, {"Kick", false, true}, {"Tap", false, false}};
        int x = 400;
        for (const auto& l : lamps) {
            generator.DefineContinuous(id, 0.0f, l.name);
            auto button = std::make_unique<ButtonControlled>(
                l.name, MakeLampImage(kLampSide, true, false), MakeLampImage(kLampSide, true, true),
                MakeLampImage(kLampSide, false, false), MakeLampImage(kLampSide, false, true), l.bistable, &generator,
                id++);
            button->SetClickOnMouseDown(l.onDown);
            button->setTopLeftPosition(x, kMargin + kKnobSide + 30);
            x += kLampSide + 10;
            Add(std::move(button));
        }
        // This button has no hover images and no parameter, so `id` is not advanced for it.
        auto plain = std::make_unique<Button>("Plain", MakeLampImage(kLampSide, true, false), juce::Image(),
                                              MakeLampImage(kLampSide, false, false), juce::Image(), true);
        plain->CheckStateImages();
        plain->setTopLeftPosition(x, kMargin + kKnobSide + 30);
        Add(std::move(plain));
    }

    void AddFadersAndFields(FakeParameterControllerGenerator& generator, uint32_t& id)
    {
        generator.DefineContinuous(id, 0.3f, "Expression");
        auto fader = std::make_unique<Slider>("Expression", MakeHandleImage(20, 28, juce::Colour(0xffb0b0b8)), -1,
                                              &generator, id++, Slider::kHorizontalFader);
        fader->setBounds(340, 150, 250, 28);
        Add(std::move(fader));

        generator.DefineContinuous(id, 0.7f, "Volume");
        // The bar is built without any image, so its look comes from the two colours set below.
        auto bar = std::make_unique<Slider>("Volume", juce::Image(), -1, &generator, id++, Slider::kHorizontalBar);
        bar->setBounds(340, 186, 250, 10);
        bar->SetBackgroundColour(juce::Colour(0xff202024));
        bar->SetForegroundColour(juce::Colour(0xffe08a2a));
        Add(std::move(bar));

        // Tempo is defined from a whole FakeParameter because it needs a mapping of its own. The
        // value stays normalised: on a linear range from 40 to 240, 0.4 corresponds to 40 + 0.4 x
        // 200 = 120.
        Tessoly::JuceTessolyLib::Testing::FakeParameter tempo;
        tempo.name = "Tempo";
        tempo.value = 0.4f;
        tempo.mapping = Tessoly::MappingTools::Mapping(40.0f, 240.0f, "linear", 0);
        generator.Define(id, tempo);
        auto text = std::make_unique<Slider>("Tempo", juce::Image(), -1, &generator, id++, Slider::kDraggableText);
        text->setBounds(kMargin, 170, 70, 26);
        text->SetBackgroundColour(juce::Colour(0xff202024));
        text->SetTextColour(juce::Colour(0xffe8e8e8));
        Add(std::move(text));

        generator.DefineDiscrete(id, 4, 0.0f, "Rotary speed");
        auto combo = std::make_unique<Combobox>("Speed", &generator, id++);
        combo->setBounds(100, 170, 120, 26);
        // Assigned through the returned reference. The image is made 120 x 26 to match the bounds
        // above, so the two sizes belong together.
        combo->GetBackgroundImage() = MakeSelectorImage(120, 26);
        combo->SetTextColour(juce::Colour(0xffe8e8e8));
        Add(std::move(combo));
    }

    // addAndMakeVisible does not take ownership, so mOwned has to. The plain pointer is stored
    // before the move, because afterwards `widget` is null.
    template <class W>
    void Add(std::unique_ptr<W> widget)
    {
        addAndMakeVisible(*widget);
        widgets.push_back(widget.get());
        mOwned.push_back(std::move(widget));
    }
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mOwned;
};

class WidgetPanelTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    // Declared in the fixture so that it outlives the panel, which is a local of the test body.
    // Fixture members are constructed before SetUp runs, so their constructors cannot count on its
    // EnsureJuceGui call.
    FakeParameterControllerGenerator generator;
    ScriptedPopupMenu menu;
};

// Events per run; the long run by hand: ZEM_WIDGET_FUZZ_EVENTS=1000000.
int FuzzEvents()
{
    // Unset gives 10000 events. Text that is no number, zero or a negative number ends up as 1, so
    // the loop runs at least once.
    const char* text = std::getenv("ZEM_WIDGET_FUZZ_EVENTS");
    return text != nullptr ? std::max(1, std::atoi(text)) : 10000;
}
} // namespace

TEST_F(WidgetPanelTest, Snapshot)
{
    WidgetPanel panel(generator);
    // Declared after the panel, so that the window is destroyed first and never outlives the
    // component it shows.
    TestWindow window(panel);
    const auto file = window.SaveSnapshot("widget_panel.png");
    EXPECT_TRUE(file.existsAsFile());

    // Played: two lamps on, the chorus knob switched on and turned, a drawbar pulled.
    InputDriver mouse(window);
    for (auto* widget : panel.widgets) {
        const std::string name = widget->getName().toStdString();
        // These names must match those given by the adders. A renamed widget would be skipped
        // silently, and the picture would no longer show it played.
        if (name == "Percussion" || name == "Vibrato") {
            mouse.Pause();
            mouse.Click(mouse.CentreOf(*widget));
        }
        if (name == "Cell" || name == "Drawbar0") {
            mouse.Pause();
            mouse.Play("press; drag 0 -40; release", mouse.CentreOf(*widget));
        }
    }
    // The point (1, 1) lies in the margin, away from every widget, so no hover state shows in the
    // second picture.
    mouse.MoveTo({1, 1});
    EXPECT_TRUE(window.SaveSnapshot("widget_panel_played.png").existsAsFile());
}

TEST_F(WidgetPanelTest, RandomInputKeepsGesturesBalancedAndValuesInRange)
{
    LogCapture log("gui error\nparameters error\n");
    WidgetPanel panel(generator);
    TestWindow window(panel);
    InputDriver mouse(window);
    // A fixed seed, so that a run can be repeated. The menu answers below draw from the same
    // generator, which means that an opened menu also shifts the events after it.
    juce::Random random(20261227);
    // The answers range from -1 to 4, six results for a selector defined with 4 values, so some
    // match no entry.
    for (int i = 0; i < 64; ++i)
        menu.ChooseWith([&random](const juce::PopupMenu&, juce::Component&) { return random.nextInt(6) - 1; });
    // Switched on after the panel is built, so the journal covers the random input and not the
    // construction.
    generator.SetJournalling(true);

    const auto randomPoint = [&] {
        return juce::Point<int>(random.nextInt(panel.getWidth()), random.nextInt(panel.getHeight()));
    };
    const int events = FuzzEvents();
    for (int i = 0; i < events; ++i) {
        // A range whose button condition fails falls through to a later branch. With the button
        // up, 30 to 44 presses and 45 to 87 double-clicks; with it down, 30 to 69 drags, 70 to 84
        // releases and 85 to 90 turns the wheel. So a press never follows a press without a
        // release between them. From 91 on the button no longer matters.
        const int dice = random.nextInt(100);
        if (dice < 30)
            mouse.MoveTo(randomPoint());
        else if (dice < 45 && !mouse.IsButtonDown())
            mouse.Press(randomPoint(),
                        random.nextInt(5) == 0 ? InputDriver::MouseButton::kRight : InputDriver::MouseButton::kLeft);
        else if (dice < 70 && mouse.IsButtonDown())
            mouse.DragTo(mouse.GetPosition() + juce::Point<int>(random.nextInt(41) - 20, random.nextInt(41) - 20));
        else if (dice < 85 && mouse.IsButtonDown())
            mouse.Release();
        else if (dice < 88 && !mouse.IsButtonDown())
            mouse.DoubleClick(randomPoint());
        else if (dice < 91)
            mouse.Wheel(randomPoint(), random.nextFloat() - 0.5f);
        else if (dice < 93)
            mouse.HoldKeys(random.nextBool() ? juce::ModifierKeys::ctrlModifier : 0);
        else if (dice < 94)
            mouse.LeaveWindow();
        else if (dice < 96) {
            // This can hit a widget in the middle of a drag, and its gesture must still be closed.
            auto* widget = panel.widgets[static_cast<size_t>(random.nextInt(static_cast<int>(panel.widgets.size())))];
            widget->setEnabled(!widget->isEnabled());
        } else if (dice < 97)
            mouse.Type(juce::String(random.nextInt(1000)));
        else if (dice < 98)
            mouse.Key(juce::KeyPress(random.nextBool() ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        else if (dice < 99)
            generator.PushChangeFromOtherThread(static_cast<uint32_t>(random.nextInt(20)), random.nextFloat());
        else
            mouse.Pause(random.nextInt(500));
        // Messages are let through now and then, so that posted work, such as changes pushed from
        // the other thread, mixes with the input.
        if (i % 50 == 0)
            PumpMessages(1);
    }
    // The loop can end with the button held or a text entry open. Either could leave a gesture
    // open, so both are ended before the count is checked.
    if (mouse.IsButtonDown())
        mouse.Release();
    mouse.Key(juce::KeyPress(juce::KeyPress::escapeKey));
    PumpMessages(50);

    EXPECT_EQ(generator.OpenGestures(), 0);
    int writes = 0;
    // The journal holds other kinds of calls too; the range applies to values written from the
    // GUI.
    for (const auto& call : generator.Calls()) {
        if (call.kind != ControllerCall::Kind::kSetValueFromGui)
            continue;
        ++writes;
        EXPECT_GE(call.value, 0.0f) << call.Text(true);
        EXPECT_LE(call.value, 1.0f) << call.Text(true);
    }
    // Without this floor the range checks would also pass on an empty journal. The default of
    // 10000 events demands more than 500 writes.
    EXPECT_GT(writes, events / 20) << "the run must really move the widgets";
    // An exception caught within a callback would not fail the test by itself; its log line is
    // what gives it away.
    EXPECT_EQ(log.Count("Exception in"), 0u);
}
