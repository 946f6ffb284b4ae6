// The image button: the four kinds under press and release (over and outside), the state image
// drawn, hit testing against the off image's alpha, disabled buttons, missing images, and the
// reading of its layout node; then the parameter-bound button's controller traffic.
#include "jucetessolylib/src/DeclarativeUI/Animation.h"
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::ISmartComponentListener;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Journal = std::vector<std::string>;

namespace {
// Button images are squares of this side. The centre is at 15, so a script's "drag 45 0" ends at x
// 60, outside the button but inside the panel, which is 90 wide.
constexpr int kSide = 30;
constexpr uint32_t kParam = 3;

// Records what a button tells its listeners and its signal, as one line per event.
class Recorder : public ISmartComponentListener {
public:
    // Registers itself and connects to the toggle signal, so both kinds of notice land in one list
    // in the order they arrive. The button is held by reference and must outlive the recorder.
    explicit Recorder(Button& button) : ISmartComponentListener("Recorder"), mButton(button)
    {
        button.AddListener(this);
        button.GetToggleStateSignal().connect(
            [this](int state) { events.push_back("signal " + std::to_string(state)); });
    }
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override { events.push_back("click"); }
    void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) override { events.push_back("up"); }
    void onSmartComponentStateChanged(SmartComponent*) override { events.push_back("state"); }
    ~Recorder() override { mButton.RemoveListener(this); }
    std::vector<std::string> events;

private:
    Button& mButton;
};

// A button's behaviour as two switches: whether it keeps its state after a click, and whether it
// acts on the press or on the release. The name labels failing cases.
struct Kind {
    const char* name;
    bool bistable;
    bool triggerOnDown;
};
const Kind kToggleOnRelease{"toggle acting on release", true, false};
const Kind kToggleOnPress{"toggle acting on press", true, true};
const Kind kMomentaryOnPress{"momentary acting on press", false, true};
const Kind kMomentaryOnRelease{"momentary acting on release", false, false};

// Builds either button type: extra arguments go after the bistable flag, which lets
// ButtonControlled receive its generator and parameter. They are taken by value, so shared objects
// must be passed as pointers.
template <class B, class... Extra>
std::unique_ptr<B> MakeButton(const Kind& kind, ImageShape shape, Extra... extra)
{
    auto button =
        std::make_unique<B>("Switch", MakeStateImage(ButtonState::kOn, kSide, kSide, shape),
                            MakeStateImage(ButtonState::kHoverOn, kSide, kSide, shape),
                            MakeStateImage(ButtonState::kOff, kSide, kSide, shape),
                            MakeStateImage(ButtonState::kHoverOff, kSide, kSide, shape), kind.bistable, extra...);
    button->SetClickOnMouseDown(kind.triggerOnDown);
    button->CheckStateImages();
    return button;
}

// Finds the state from the picture alone: each state image has its own colour, and the middle
// pixel of a snapshot is mapped back to it. A colour that belongs to no state gives -1.
int StateShown(juce::Component& c)
{
    const auto image = c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    return StateOfColour(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}

// A panel wide enough to release outside the button, in a window, with a driver.
struct Panel : juce::Component {
    explicit Panel(juce::Component& button)
    {
        addAndMakeVisible(button);
        setSize(3 * kSide, kSide);
    }
};
// Members are built in declaration order, panel, window, driver, because each needs the one
// before; they go in reverse. The button is only borrowed, so it has to be declared before the
// stage.
struct Stage {
    explicit Stage(juce::Component& button) : panel(button), window(panel), mouse(window) {}
    Panel panel;
    TestWindow window;
    InputDriver mouse;
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
};
} // namespace

TEST_F(ButtonTest, KindsUnderPressAndRelease)
{
    // Each row gives the exact events and the state right after the script. The release-acting
    // kinds do nothing until the mouse comes up over the button. The press-acting kinds act at
    // once, so dragging out drops only the "up". The momentary one on press goes back to off at
    // release without a second "signal" or "state" line; the momentary one on release reports a
    // click but its state does not change.
    const struct {
        Kind kind;
        const char* script; // relative to the button's centre
        std::vector<std::string> events;
        bool stateAfter;
    } cases[] = {
        {kToggleOnRelease, "press", {}, false},
        {kToggleOnRelease, "press; release", {"signal 1", "state", "click", "up"}, true},
        {kToggleOnRelease, "press; drag 45 0; release", {}, false},
        {kToggleOnPress, "press", {"signal 1", "state", "click"}, true},
        {kToggleOnPress, "press; release", {"signal 1", "state", "click", "up"}, true},
        {kToggleOnPress, "press; drag 45 0; release", {"signal 1", "state", "click"}, true},
        {kMomentaryOnPress, "press", {"signal 1", "state", "click"}, true},
        {kMomentaryOnPress, "press; release", {"signal 1", "state", "click", "up"}, false},
        {kMomentaryOnPress, "press; drag 45 0; release", {"signal 1", "state", "click"}, false},
        {kMomentaryOnRelease, "press; release", {"click", "up"}, false},
        {kMomentaryOnRelease, "press; drag 45 0; release", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ": " + c.script);
        auto button = MakeButton<Button>(c.kind, ImageShape::kFull);
        Recorder recorder(*button);
        Stage stage(*button);
        stage.mouse.Play(c.script, stage.mouse.CentreOf(*button));
        EXPECT_EQ(recorder.events, c.events);
        EXPECT_EQ(button->GetToggleState(), c.stateAfter);
        // A script that ends in a press leaves the mouse button held. Letting go has to wait until
        // the events are compared, and must happen before the next row, which expects a pointer
        // with nothing pressed.
        if (stage.mouse.IsButtonDown())
            stage.mouse.Release();
    }
}

// "on" and "off" animations know a button only by its toggle state.
TEST_F(ButtonTest, ToggleAnimationsFollowTheButtonsState)
{
    auto button = MakeButton<Button>(kToggleOnRelease, ImageShape::kFull);
    Stage stage(*button);
    rapidxml::xml_document<> doc;
    // rapidxml parses in place and writes into its input, so the text is a writable array that has
    // to stay alive while the document is used.
    char text[] = R"(<animation time-ms="30" nb-step="3" type="on"/>)";
    doc.parse<0>(text);
    DeclarativeUI::ConstantsAndMacros constants;
    auto animation = DeclarativeUI::Animation::Create(doc.first_node(), "OnAnimation", button.get(), constants);
    ASSERT_NE(animation, nullptr);
    button->SetToggleState(false);
    EXPECT_FALSE(animation->IsRunning());
    button->SetToggleState(true);
    EXPECT_TRUE(animation->IsRunning());
}

TEST_F(ButtonTest, DrawsTheImageOfItsStateAndHover)
{
    auto button = MakeButton<Button>(kToggleOnRelease, ImageShape::kFull);
    Stage stage(*button);
    const auto centre = stage.mouse.CentreOf(*button);
    EXPECT_EQ(StateShown(*button), static_cast<int>(ButtonState::kOff));
    stage.mouse.MoveTo(centre);
    EXPECT_EQ(StateShown(*button), static_cast<int>(ButtonState::kHoverOff));
    stage.mouse.Click(centre);
    EXPECT_EQ(StateShown(*button), static_cast<int>(ButtonState::kHoverOn));
    // From the centre at 15 this goes to x 75, so the pointer is off the button but still over the
    // panel.
    stage.mouse.MoveTo(centre + juce::Point<int>(2 * kSide, 0));
    EXPECT_EQ(StateShown(*button), static_cast<int>(ButtonState::kOn));

    // A visible hover colour tints the hovered off state only.
    button->SetHoverColour(juce::Colours::blue);
    stage.mouse.MoveTo(centre);
    EXPECT_EQ(StateShown(*button), static_cast<int>(ButtonState::kHoverOn)) << "never tinted while on";
    // The click switches the button off while the pointer rests on it, the one case in which the
    // tint shows; the opaque blue covers the image completely.
    stage.mouse.Click(centre);
    EXPECT_EQ(button->createComponentSnapshot(button->getLocalBounds()).getPixelAt(kSide / 2, kSide / 2),
              juce::Colours::blue);
}

TEST_F(ButtonTest, SkinChangeKeepsTheImageSize)
{
    const auto folder = MakeTempFolder("skins");
    // Both skins use the same file name but differ in colour and size. After the change the colour
    // tells which file was loaded and the size which dimensions were kept: the dark picture of 24
    // by 16 must come back as 12 by 8.
    WritePng(MakeStateImage(ButtonState::kOn, 12, 8), folder, "light/lampOn.png");
    WritePng(MakeStateImage(ButtonState::kHoverOff, 24, 16), folder, "dark/lampOn.png");
    DeclarativeUI::ConstantsAndMacros constants;
    constants.mCurrentSkin = "light";
    const std::string xml = "<button img-on='" + folder.getFullPathName().toStdString() + "/__SKIN__/lampOn.png'/>";
    std::string text = xml;
    rapidxml::xml_document<char> document;
    document.parse<0>(text.data());
    auto button = Button::CreateFromXML(document.first_node(), "Lamp", constants);
    button->SetToggleState(true);
    button->ReloadSkin("dark");
    const juce::Image& image = button->GetCurrentImage();
    EXPECT_EQ(image.getWidth(), 12);
    EXPECT_EQ(image.getHeight(), 8);
    EXPECT_EQ(StateOfColour(image.getPixelAt(6, 4)), static_cast<int>(ButtonState::kHoverOff))
        << "the dark skin's image";
}

TEST_F(ButtonTest, DisabledButtonDoesNothingAndIsGreyedOut)
{
    // The kind that acts on the press is used because it would be the first to react. Here even
    // the mouse-down signal stays silent.
    auto button = MakeButton<Button>(kToggleOnPress, ImageShape::kFull);
    Recorder recorder(*button);
    int mouseDowns = 0;
    button->GetMouseDownSignal().connect([&](const std::string&) { ++mouseDowns; });
    button->setEnabled(false);
    Stage stage(*button);
    stage.mouse.Play("press; release", stage.mouse.CentreOf(*button));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(mouseDowns, 0);
    EXPECT_FALSE(button->GetToggleState());
    const auto pixel = button->createComponentSnapshot(button->getLocalBounds()).getPixelAt(kSide / 2, kSide / 2);
    EXPECT_EQ(StateOfColour(pixel), -1) << "the disable colour covers the off image";
}

TEST_F(ButtonTest, AlphaHitTestUsesTheOffImage)
{
    // The disc is opaque at its middle and transparent in the corners, so the two points give
    // opposite answers on one image. The third point, x 60, is beyond the 30 pixel image.
    auto button = MakeButton<Button>(kToggleOnRelease, ImageShape::kDisc);
    EXPECT_TRUE(button->hitTest(kSide / 2, kSide / 2));
    EXPECT_FALSE(button->hitTest(0, 0));
    EXPECT_FALSE(button->hitTest(kSide * 2, kSide / 2)) << "outside the image";
    button->SetIgnoreAlphaHitTest(true);
    EXPECT_TRUE(button->hitTest(0, 0));

    // A click on a transparent corner goes through to what lies behind.
    button->SetIgnoreAlphaHitTest(false);
    Recorder recorder(*button);
    Stage stage(*button);
    // hitTest answers false at this corner, so JUCE gives the click to the panel behind the
    // button.
    stage.mouse.Click(stage.mouse.PointOf(*button, {1, 1}));
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(ButtonTest, MissingImagesAreReportedAndReplaced)
{
    LogCapture log;
    Button button("Empty", juce::Image(), juce::Image(), juce::Image(), juce::Image(), true);
    button.setSize(20, 10);
    button.SetBackgroundColour(juce::Colours::yellow);
    button.InitAfterChildrenBuilt();
    EXPECT_TRUE(log.Contains("ALL the 4 images are null!!!!!!!!!"));
    EXPECT_TRUE(log.Contains("One of the 4 images are null, set a red button"));
    EXPECT_TRUE(log.Contains("Hover On image is null, set it to On Image"));
    EXPECT_TRUE(log.Contains("Hover Off image is null, set it to Off Image"));
    // The replacement is sized from the width alone, 20 by 20 in a component 10 high, and takes
    // the background colour set above.
    const juce::Image& fallback = button.GetCurrentImage();
    ASSERT_TRUE(fallback.isValid());
    EXPECT_EQ(fallback.getWidth(), 20);
    EXPECT_EQ(fallback.getHeight(), 20) << "a square of the component's width";
    EXPECT_EQ(fallback.getPixelAt(5, 5), juce::Colours::yellow);
}

TEST_F(ButtonTest, LayoutNodeGivesImagesAndFlags)
{
    const auto folder = MakeTempFolder("button");
    for (auto state : {ButtonState::kOn, ButtonState::kHoverOn, ButtonState::kOff, ButtonState::kHoverOff}) {
        // The enum value indexes this table, so the suffixes have to stay in the order in which
        // ButtonState numbers its states.
        static const char* suffix[] = {"On.png", "HoverOn.png", "Off.png", "HoverOff.png"};
        WritePng(MakeStateImage(state, 12, 8), folder, std::string("sw") + suffix[static_cast<int>(state)]);
    }
    WritePng(MakeStateImage(ButtonState::kHoverOff, 12, 8), folder, "special.png");
    DeclarativeUI::ConstantsAndMacros constants;
    constants.mMacros["__DIR__"] = folder.getFullPathName().toStdString();

    // img-path is a prefix for all four files and img-on overrides one of them. A monostable
    // button acts on the press and a bistable one on the release, unless istrigonmousedown says
    // otherwise.
    const struct {
        const char* xml;
        bool bistable;
        bool triggerOnDown;
        ButtonState shownOn; // the on image
    } cases[] = {
        {"<button img-path='__DIR__/sw'/>", true, false, ButtonState::kOn},
        {"<button img-path='__DIR__/sw' img-on='__DIR__/special.png'/>", true, false, ButtonState::kHoverOff},
        {"<button img-path='__DIR__/sw' monostable='1'/>", false, true, ButtonState::kOn},
        {"<button img-path='__DIR__/sw' monostable='1' istrigonmousedown='0'/>", false, false, ButtonState::kOn},
        {"<button img-path='__DIR__/sw' istrigonmousedown='1'/>", true, true, ButtonState::kOn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        std::string text = c.xml;
        rapidxml::xml_document<char> document;
        document.parse<0>(text.data());
        auto button = Button::CreateFromXML(document.first_node(), "B", constants);
        EXPECT_EQ(button->IsBistable(), c.bistable);
        EXPECT_EQ(button->GetClickOnMouseDown(), c.triggerOnDown);
        EXPECT_EQ(button->getWidth(), 12);
        button->SetToggleState(true);
        EXPECT_EQ(StateOfColour(button->GetCurrentImage().getPixelAt(1, 1)), static_cast<int>(c.shownOn));
    }

    std::string bad = "<button monostable='yes'/>";
    rapidxml::xml_document<char> document;
    document.parse<0>(bad.data());
    EXPECT_THROW(Button::CreateFromXML(document.first_node(), "B", constants), Tessoly::CException);
}

// ---- the parameter-bound button -------------------------------------------------------------

namespace {
class ButtonControlledTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    // Defines the parameter first, because the button takes its initial state from it, and clears
    // the journal last, so that traffic from construction does not appear in a test's
    // expectations. With items at 0 the parameter is continuous.
    std::unique_ptr<ButtonControlled> Make(const Kind& kind, float value, int items = 0)
    {
        if (items > 0)
            generator.DefineDiscrete(kParam, items, value);
        else
            generator.DefineContinuous(kParam, value);
        auto button = MakeButton<ButtonControlled>(
            kind, ImageShape::kFull, static_cast<DeclarativeUI::IParameterControllerGenerator*>(&generator), kParam);
        generator.ClearJournal();
        return button;
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

// What each kind writes, and when: only inside a gesture, only when it acted; never a value
// derived from the shown state on a release outside or on a disabled button.
TEST_F(ButtonControlledTest, MouseScriptsGiveExactJournals)
{
    // Every press writes a Learn entry, even on a disabled button. A button that acts adds one
    // complete gesture, Begin, Set, End, at the moment it acts; the momentary one on press writes
    // no second value on release. Starting at 0.3 makes an unwanted write visible, because the
    // writes in these rows are 0 or 1: after a release outside the value must still be 0.3. A
    // double click is two full cycles, so 0 goes to 1 and back to 0.
    const struct {
        Kind kind;
        float start;
        bool enabled;
        const char* script;
        Journal journal;
        float end;
    } cases[] = {
        {kToggleOnRelease, 0.0f, true, "press", {"Learn(left)"}, 0.0f},
        {kToggleOnRelease, 0.0f, true, "press; release", {"Learn(left)", "Begin", "Set(1.0000)", "End"}, 1.0f},
        {kToggleOnRelease, 1.0f, true, "click", {"Learn(left)", "Begin", "Set(0.0000)", "End"}, 0.0f},
        {kToggleOnRelease, 0.3f, true, "press; drag 45 0; release", {"Learn(left)"}, 0.3f},
        {kToggleOnRelease, 0.3f, false, "click", {"Learn(left)"}, 0.3f},
        {kToggleOnRelease, 0.0f, true, "rpress; release", {"Learn(right)", "Begin", "Set(1.0000)", "End"}, 1.0f},
        {kToggleOnRelease,
         0.0f,
         true,
         "dclick",
         {"Learn(left)", "Begin", "Set(1.0000)", "End", "Learn(left)", "Begin", "Set(0.0000)", "End"},
         0.0f},
        {kToggleOnRelease, 0.3f, true, "wheel 1; wheel -1", {}, 0.3f},
        {kToggleOnPress, 0.0f, true, "press", {"Learn(left)", "Begin", "Set(1.0000)", "End"}, 1.0f},
        {kToggleOnPress, 0.0f, true, "press; drag 45 0; release", {"Learn(left)", "Begin", "Set(1.0000)", "End"}, 1.0f},
        {kToggleOnPress, 0.3f, false, "click", {"Learn(left)"}, 0.3f},
        {kMomentaryOnPress, 0.0f, true, "click", {"Learn(left)", "Begin", "Set(1.0000)", "End"}, 1.0f},
        {kMomentaryOnRelease, 1.0f, true, "click", {"Learn(left)", "Begin", "Set(0.0000)", "End"}, 0.0f},
        {kMomentaryOnRelease, 0.3f, true, "press; drag 45 0; release", {"Learn(left)"}, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ": " + c.script + (c.enabled ? "" : " (disabled)"));
        auto button = Make(c.kind, c.start);
        button->setEnabled(c.enabled);
        Stage stage(*button);
        stage.mouse.Play(c.script, stage.mouse.CentreOf(*button));
        EXPECT_EQ(generator.Journal(), c.journal);
        EXPECT_FLOAT_EQ(generator.GetValue(kParam), c.end);
        EXPECT_EQ(generator.OpenGestures(), 0);
    }
}

// In MIDI-learn mode a press only selects the parameter: no kind writes or changes its state.
TEST_F(ButtonControlledTest, InLearnModeAPressOnlySelects)
{
    for (const Kind& kind : {kToggleOnRelease, kToggleOnPress, kMomentaryOnPress, kMomentaryOnRelease}) {
        for (const char* script : {"click", "press; drag 45 0; release", "rpress; release"}) {
            SCOPED_TRACE(std::string(kind.name) + ": " + script);
            auto button = Make(kind, 0.0f);
            generator.SetMidiLearnMode(true);
            Stage stage(*button);
            stage.mouse.Play(script, stage.mouse.CentreOf(*button));
            const Journal journal = generator.Journal();
            // Fatal, because the next line reads the first entry. That line uses rfind at position
            // 0 as a prefix test, so left and right presses both pass.
            ASSERT_EQ(journal.size(), 1u);
            EXPECT_EQ(journal[0].rfind("Learn(", 0), 0u) << journal[0];
            EXPECT_FLOAT_EQ(generator.GetValue(kParam), 0.0f);
            EXPECT_FALSE(button->GetToggleState());
            // The generator is shared by all twelve rounds, so the mode is switched off again
            // before the next button is made.
            generator.SetMidiLearnMode(false);
        }
    }
}

TEST_F(ButtonControlledTest, StateFollowsTheParameter)
{
    // A continuous parameter is on above 0, including values beyond 1. A discrete one is on once
    // the value leaves the first of its equal steps: with 4 items a step is 0.25, so 0.2 is off
    // and 0.26 is on; with 2 items 0.3 is off and 0.5 is on.
    const struct {
        float value;
        int items;
        bool on;
    } cases[] = {{0.3f, 0, true},  {0.0f, 0, false}, {0.3f, 2, false}, {0.5f, 2, true},
                 {0.2f, 4, false}, {0.26f, 4, true}, {1.7f, 0, true},  {-0.5f, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.items << " items");
        auto button = Make(kToggleOnRelease, c.value, c.items);
        EXPECT_EQ(button->GetToggleState(), c.on);
    }
}

// Every notification publishes the value and the state, even unchanged; one pushed from another
// thread arrives on the message thread.
TEST_F(ButtonControlledTest, NotificationsPublishValueAndState)
{
    auto button = Make(kToggleOnRelease, 0.0f);
    std::vector<double> values;
    std::vector<int> states;
    bool onMessageThread = true;
    button->GetValueChangedSignal().connect([&](double v) {
        values.push_back(v);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    button->GetToggleStateSignal().connect([&](int s) { states.push_back(s); });
    generator.PushChangeFromOtherThread(kParam, 0.4f);
    generator.PushChangeFromOtherThread(kParam, 0.6f);
    // Both pushes are only queued until the message loop runs, which PumpUntil does below.
    EXPECT_TRUE(values.empty());
    ASSERT_TRUE(PumpUntil([&] { return values.size() == 2; }));
    EXPECT_TRUE(onMessageThread);
    // 0.6f widened to double is not exactly 0.6, so a small tolerance is needed.
    EXPECT_NEAR(values[1], 0.6, 1e-6);
    // 0.4 and 0.6 both mean on, so the second 1 is a repeated state that is still published.
    EXPECT_EQ(states, (std::vector<int>{1, 1}));
}

TEST_F(ButtonControlledTest, MidiLearnOverlayTintsTheButton)
{
    auto button = Make(kToggleOnRelease, 0.0f);
    // An opaque blue hides the button's picture completely, so the middle pixel can be compared
    // exactly.
    generator.SetMidiLearnMode(true, juce::Colours::blue);
    const auto pixel = button->createComponentSnapshot(button->getLocalBounds()).getPixelAt(kSide / 2, kSide / 2);
    EXPECT_EQ(pixel, juce::Colours::blue);
}
