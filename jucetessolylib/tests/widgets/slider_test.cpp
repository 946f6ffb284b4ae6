// The knob and the fader driven by mouse scripts: exact controller journals, the film strip
// frame drawn, value notifications from other threads, gestures cut short, typing and the
// callback boundary.
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
// The knob and fader tests share these numbers, and many expected values depend on them. Changing
// kFrames moves the expected film strip indices 32 and 63, and changing kFaderLength moves the
// pixel positions read from the bar and the handle.
constexpr uint32_t kParam = 7;
constexpr int kFrames = 64;
constexpr int kSide = 40;
constexpr int kFaderLength = 100;

// A slider that counts its paints and notes the thread of its refreshes.
class CountingSlider : public Slider {
public:
    using Slider::Slider;
    void paint(juce::Graphics& g) override
    {
        ++paints;
        Slider::paint(g);
    }
    // Notes the thread before handing on to the base class. Each call overwrites the flag, so a
    // test reads the thread of the latest refresh.
    void UpdateFromParameter(uint32_t id) override
    {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++updates;
        Slider::UpdateFromParameter(id);
    }
    int paints = 0;
    // Refreshes that reach this override. A virtual call made inside Slider's own constructor does
    // not arrive here, so the count starts at zero once the object is built.
    int updates = 0;
    bool onMessageThread = false;
};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }

    // Defines the parameter first, then builds a slider named after its id, so kParam gives
    // "Knob7", the name the exception test looks for in the log. Calling it again with the same id
    // sets the parameter back to the given value, which lets one test run several scenes from the
    // same start.
    std::unique_ptr<CountingSlider> Make(int style, float value, uint32_t id = kParam)
    {
        generator.DefineContinuous(id, value, "Drive");
        auto strip = MakeFilmStrip(kFrames, kSide, kSide);
        auto slider =
            std::make_unique<CountingSlider>("Knob" + std::to_string(id), strip, kFrames, &generator, id, style);
        // Faders get a track of 100 pixels, longer than the 40-pixel frame, so that a position
        // along the track reads easily as a fraction of the value.
        if (style == Slider::kVerticalFader)
            slider->setSize(kSide, kFaderLength);
        if (style == Slider::kHorizontalFader || style == Slider::kHorizontalBar)
            slider->setSize(kFaderLength, kSide);
        return slider;
    }

    // Sliders hold a pointer to this generator. As a fixture member it outlives the sliders that
    // are local to a test body.
    FakeParameterControllerGenerator generator;
};

// Draws the slider into an image at scale 1 and turns the colour of the centre pixel back into a
// frame index. The snapshot runs paint(), so on a CountingSlider it also raises the paint count;
// read the counts before calling this.
int FrameShown(Slider& slider)
{
    const auto image = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
    return FrameOfColour(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}

struct ScriptCase {
    const char* name;
    int style;
    float start;
    // Above zero, the parameter is defined as discrete with this many items.
    int items; // 0: continuous
    const char* script;
    // Compared whole and in order, so an extra, missing or swapped controller call fails the case.
    Journal journal;
    float end;
};
} // namespace

// Press, drags with and without the fine modifier, release, double-click and wheel give exactly
// these controller calls; the value at the end is the parameter's.
TEST_F(SliderTest, MouseScriptsGiveExactJournals)
{
    // Drag offsets count from the press point, not from the previous step. Plain dragging gives
    // 0.5 for 125 pixels, so 0.2 becomes 0.7; with ctrl or the right button the same distance
    // gives 0.031. Pressing ctrl in mid-drag therefore brings 0.7 back to 0.231 instead of slowing
    // only the pixels that follow. With 4 items the steps are thirds, and 0.5, halfway between two
    // of them, goes to 2/3. Faders first jump to the press, 0.5 at the centre, then add 25 pixels
    // at the knob's rate: 0.6.
    const ScriptCase cases[] = {
        {"drag up 125",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "press; drag 0 -125; release",
         {"Begin", "Learn(left)", "Set(0.7000,notify)", "End"},
         0.7f},
        {"ctrl drag",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "keys ctrl; press; drag 0 -125; release; keys none",
         {"Begin", "Learn(left)", "Set(0.2310,notify)", "End"},
         0.231f},
        {"right-button drag is fine",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "rpress; drag 0 -125; release",
         {"Begin", "Learn(right)", "Set(0.2310,notify)", "End"},
         0.231f},
        {"ctrl in mid-drag rescales the whole distance",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "press; drag 0 -125; keys ctrl; drag 0 -126; release; keys none",
         {"Begin", "Learn(left)", "Set(0.7000,notify)", "Set(0.2310,notify)", "End"},
         0.231f},
        {"beyond the top clamps",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "press; drag 0 -500; release",
         {"Begin", "Learn(left)", "Set(1.0000,notify)", "End"},
         1.0f},
        {"back to the press point restores",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "press; drag 0 -50; drag 0 0; release",
         {"Begin", "Learn(left)", "Set(0.4000,notify)", "Set(0.2000,notify)", "End"},
         0.2f},
        {"sideways does not turn a knob",
         Slider::kRotaryKnob,
         0.2f,
         0,
         "press; drag 100 0; release",
         {"Begin", "Learn(left)", "Set(0.2000,notify)", "End"},
         0.2f},
        {"reverse knob: up lowers",
         Slider::kRotaryKnobReverse,
         0.8f,
         0,
         "press; drag 0 -125; release",
         {"Begin", "Learn(left)", "Set(0.3000,notify)", "End"},
         0.3f},
        {"discrete knob snaps to items",
         Slider::kRotaryKnob,
         0.0f,
         4,
         "press; drag 0 -125; release",
         {"Begin", "Learn(left)", "Set(0.6667,notify)", "End"},
         2.0f / 3.0f},
        {"double-click resets inside a gesture",
         Slider::kRotaryKnob,
         0.9f,
         0,
         "dclick",
         {"Begin", "Learn(left)", "End", "Begin", "Learn(left)", "End", "Begin", "Set(0.5000,notify)", "End"},
         0.5f},
        {"double-click on a discrete knob does nothing more",
         Slider::kRotaryKnob,
         0.0f,
         4,
         "dclick",
         {"Begin", "Learn(left)", "End", "Begin", "Learn(left)", "End"},
         0.0f},
        {"two slow clicks are no double-click",
         Slider::kRotaryKnob,
         0.9f,
         0,
         "click; pause; click",
         {"Begin", "Learn(left)", "End", "Begin", "Learn(left)", "End"},
         0.9f},
        {"the wheel is not the slider's", Slider::kRotaryKnob, 0.2f, 0, "wheel 1; wheel -1", {}, 0.2f},
        {"fader jumps to the press, then drags",
         Slider::kVerticalFader,
         0.2f,
         0,
         "press; drag 0 -25; release",
         {"Begin", "Learn(left)", "Set(0.5000,notify)", "Set(0.6000,notify)", "End"},
         0.6f},
        {"horizontal fader drags sideways",
         Slider::kHorizontalFader,
         0.2f,
         0,
         "press; drag 25 -40; release",
         {"Begin", "Learn(left)", "Set(0.5000,notify)", "Set(0.6000,notify)", "End"},
         0.6f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New controllers for each case keep the journals apart. They are declared before the
        // slider, so they are destroyed after it.
        FakeParameterControllerGenerator local;
        if (c.items > 0)
            local.DefineDiscrete(kParam, c.items, c.start);
        else
            local.DefineContinuous(kParam, c.start);
        auto slider =
            std::make_unique<Slider>("Knob", MakeFilmStrip(kFrames, kSide, kSide), kFrames, &local, kParam, c.style);
        if (c.style == Slider::kVerticalFader)
            slider->setSize(kSide, kFaderLength);
        if (c.style == Slider::kHorizontalFader)
            slider->setSize(kFaderLength, kSide);
        TestWindow window(*slider);
        InputDriver mouse(window);
        mouse.Play(c.script, mouse.CentreOf(*slider));
        EXPECT_EQ(local.Journal(), c.journal);
        // Checked apart from the journal, which prints four decimals: this one asks what the
        // parameter really holds at the end, for instance 2/3 after the discrete drag.
        EXPECT_NEAR(local.GetValue(kParam), c.end, 1e-4);
        // Counts gestures begun and not ended; a host would otherwise go on believing that the
        // user still holds the control.
        EXPECT_EQ(local.OpenGestures(), 0);
    }
}

// In MIDI-learn mode a press only selects the parameter: no drag, jump, reset or gesture of
// any style writes, and the value stays where it was.
TEST_F(SliderTest, InLearnModeAPressOnlySelects)
{
    struct LearnCase {
        const char* script;
        Journal journal;
    };
    // Each press gives one Learn entry naming its button, so a double-click gives two. There is no
    // Begin or End, because nothing is being edited.
    const LearnCase scripts[] = {
        {"press; drag 0 30; drag 20 -60; release", {"Learn(left)"}},
        {"dclick", {"Learn(left)", "Learn(left)"}},
        {"rpress; drag 0 -40; release", {"Learn(right)"}},
    };
    // The faders are here because they normally write on the press itself, and kDraggableText
    // because its double-click normally opens a text box.
    for (const int style : {Slider::kRotaryKnob, Slider::kRotaryKnobReverse, Slider::kVerticalFader,
                            Slider::kHorizontalFader, Slider::kHorizontalBar, Slider::kDraggableText}) {
        for (const LearnCase& c : scripts) {
            SCOPED_TRACE(std::to_string(style) + ": " + c.script);
            FakeParameterControllerGenerator local;
            local.DefineContinuous(kParam, 0.3f);
            local.SetMidiLearnMode(true);
            Slider slider("Knob", MakeFilmStrip(kFrames, kSide, kSide), kFrames, &local, kParam, style);
            slider.setSize(kFaderLength, kFaderLength);
            // Without this, a transparent pixel under the pointer could let the press fall
            // through, and the case would fail for a reason that has nothing to do with learn
            // mode.
            slider.SetIgnoreAlphaHitTest(true);
            TestWindow window(slider);
            InputDriver mouse(window);
            mouse.Play(c.script, mouse.PointOf(slider, {kFaderLength / 4, kFaderLength / 4}));
            EXPECT_EQ(local.Journal(), c.journal);
            EXPECT_FLOAT_EQ(local.GetValue(kParam), 0.3f);
            // Looks at the slider's own state as well: a press in learn mode must not leave it
            // believing that an edit is under way.
            EXPECT_FALSE(slider.IsEditing());
        }
    }
}

// The end of the track must be reachable by a press alone. Pixel row 0 has to give exactly 1.0000;
// a mapping that is off by a single pixel would stop just short of it.
TEST_F(SliderTest, FaderTopRowWritesOne)
{
    auto slider = Make(Slider::kVerticalFader, 0.2f);
    TestWindow window(*slider);
    InputDriver mouse(window);
    mouse.Play("press; release", mouse.PointOf(*slider, {kSide / 2, 0}));
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Learn(left)", "Set(1.0000,notify)", "End"}));
}

// The 64 frames have indices 0 to 63: 0.5 shows frame 32, and 1.0 must stay on the last frame, 63,
// instead of running past the strip. No messages are pumped between a push and its snapshot, so
// the new frame has to be right as soon as the push returns.
TEST_F(SliderTest, FilmStripFrameFollowsTheValue)
{
    auto slider = Make(Slider::kRotaryKnob, 0.5f);
    EXPECT_EQ(FrameShown(*slider), 32);
    generator.PushChange(kParam, 1.0f);
    EXPECT_EQ(FrameShown(*slider), 63);
    generator.PushChange(kParam, 0.0f);
    EXPECT_EQ(FrameShown(*slider), 0);

    // The reverse knob reads the strip from the other end, so its lowest value shows the last
    // frame. It has its own id, which leaves the first knob's parameter alone.
    auto reverse = Make(Slider::kRotaryKnobReverse, 0.0f, kParam + 1);
    EXPECT_EQ(FrameShown(*reverse), 63);
}

TEST_F(SliderTest, ChangeFromAnotherThreadRepaintsOnTheMessageThread)
{
    auto slider = Make(Slider::kRotaryKnob, 0.0f);
    TestWindow window(*slider);
    // Lets the paints caused by opening the window finish first, so that they are not taken for
    // the one under test.
    PumpMessages(30);
    const int paintsBefore = slider->paints;
    generator.PushChangeFromOtherThread(kParam, 0.5f);
    // The test body itself runs on the message thread, so a queued refresh cannot run until
    // messages are pumped. A count above zero here would mean that the slider was refreshed
    // directly from the other thread.
    EXPECT_EQ(slider->updates, 0) << "the change must wait for the message thread";
    // Waits for both, as the paint follows the refresh and may come in a later round of messages.
    ASSERT_TRUE(PumpUntil([&] { return slider->updates > 0 && slider->paints > paintsBefore; }));
    EXPECT_TRUE(slider->onMessageThread);
    EXPECT_EQ(FrameShown(*slider), 32);
}

// One drag step repaints the dragged knob and no other, when nothing else shows its parameter.
// Other test programs' windows may expose this one meanwhile (a full repaint); a step is
// therefore measured up to three times, and one clean step proves the point.
TEST_F(SliderTest, DragStepRepaintsOnlyThatKnob)
{
    juce::Component panel;
    std::vector<std::unique_ptr<CountingSlider>> knobs;
    for (uint32_t i = 0; i < 8; ++i) {
        // Each knob has a parameter of its own, 0 to 7, so a write to one gives the others no
        // reason to refresh.
        knobs.push_back(Make(Slider::kRotaryKnob, 0.2f, i));
        // Side by side without overlap: knob 3 covers x from 120 to 159. Overlapping knobs would
        // be repainted together and spoil the count.
        knobs.back()->setTopLeftPosition(static_cast<int>(i) * kSide, 0);
        panel.addAndMakeVisible(*knobs.back());
    }
    panel.setSize(8 * kSide, kSide);
    TestWindow window(panel, {700, 600});
    InputDriver mouse(window);
    const auto totalPaints = [&] {
        int n = 0;
        for (auto& knob : knobs)
            n += knob->paints;
        return n;
    };
    // Pumps until the paint total has stayed the same for five rounds in a row, and gives up after
    // 100 rounds. The first round never counts as quiet, because last starts at -1, a total that
    // cannot occur.
    const auto settle = [&] {
        for (int quiet = 0, last = -1, tries = 0; quiet < 5 && tries < 100; ++tries) {
            PumpMessages(20);
            quiet = totalPaints() == last ? quiet + 1 : 0;
            last = totalPaints();
        }
    };
    // Pressed once, before the attempts, so that what the press itself repaints is over by the
    // time a step is measured.
    mouse.Press(mouse.CentreOf(*knobs[3]));
    std::vector<int> painted;
    for (int attempt = 0; attempt < 3; ++attempt) {
        settle();
        for (auto& knob : knobs)
            knob->paints = 0;
        // Ten pixels are worth 0.04 at the normal rate, more than one frame of 64 (about 0.016),
        // so the picture really has to change.
        mouse.DragBy(0, -10);
        // Carries out the repaints already requested instead of leaving them to the system's
        // timing; the pump after it picks up any that arrive as messages.
        window.GetPeer().performAnyPendingRepaintsNow();
        PumpMessages(20);
        painted.clear();
        for (size_t i = 0; i < knobs.size(); ++i)
            if (knobs[i]->paints > 0)
                painted.push_back(static_cast<int>(i));
        // Only an exact match ends the loop. Otherwise the list of the last attempt remains and
        // the check after the loop reports it.
        if (painted == std::vector<int>{3})
            break;
    }
    EXPECT_EQ(painted, std::vector<int>{3});
    mouse.Release();
}

// Begin and End balance when the gesture is cut short.
TEST_F(SliderTest, GestureCutShortStillEnds)
{
    {
        SCOPED_TRACE("disabled mid-drag");
        auto slider = Make(Slider::kRotaryKnob, 0.2f);
        TestWindow window(*slider);
        InputDriver mouse(window);
        mouse.Play("press; drag 0 -25", mouse.CentreOf(*slider));
        // Disabling has to end the gesture by itself. The drag and release played next must add
        // nothing: the journal stops at 0.3000, which is 0.2 plus 25 pixels, with a single End.
        slider->setEnabled(false);
        mouse.Play("drag 0 -50; release", mouse.CentreOf(*slider));
        EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Learn(left)", "Set(0.3000,notify)", "End"}));
    }
    // The scenes share the fixture's generator, so its journal is emptied between them; Make puts
    // the value back to 0.2.
    generator.ClearJournal();
    {
        SCOPED_TRACE("the pointer leaves the window while dragging");
        auto slider = Make(Slider::kRotaryKnob, 0.2f);
        TestWindow window(*slider);
        InputDriver mouse(window);
        mouse.Play("press; leave; release", mouse.CentreOf(*slider));
        EXPECT_EQ(generator.OpenGestures(), 0);
    }
    generator.ClearJournal();
    {
        SCOPED_TRACE("the editor closes mid-drag");
        auto slider = Make(Slider::kRotaryKnob, 0.2f);
        auto window = std::make_unique<TestWindow>(*slider);
        InputDriver mouse(*window);
        mouse.Play("press; drag 0 -25", mouse.CentreOf(*slider));
        // The window goes first and the slider after it, with the button still down. No release
        // ever arrives, so the End must come from this teardown. The mouse driver was built on the
        // window and must not be played after this point.
        window.reset();
        slider.reset();
        EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Learn(left)", "Set(0.3000,notify)", "End"}));
    }
}

// Uses a fader because its press alone would already write a value; an empty journal shows that
// the press, the drag and the double-click are all ignored.
TEST_F(SliderTest, DisabledSliderIgnoresTheMouse)
{
    auto slider = Make(Slider::kVerticalFader, 0.2f);
    slider->setEnabled(false);
    TestWindow window(*slider);
    InputDriver mouse(window);
    mouse.Play("press; drag 0 -30; release; dclick", mouse.CentreOf(*slider));
    EXPECT_EQ(generator.Journal(), Journal{});
}

TEST_F(SliderTest, TypedValueIsOneEdit)
{
    FakeParameter p;
    p.name = "Level";
    p.value = 0.5f;
    // Text is typed in display units while the parameter is written from 0 to 1: on this range of
    // 0 to 100, typing 12 must arrive as 0.1200.
    p.mapping = Tessoly::MappingTools::Mapping(0.0f, 100.0f, "linear");
    generator.Define(kParam, p);
    auto slider = std::make_unique<Slider>("Text", juce::Image(), -1, &generator, kParam, Slider::kDraggableText);
    slider->setSize(80, 24);
    TestWindow window(*slider);
    InputDriver mouse(window);
    // Any JUCE text editor keeps the desktop's mouse poll running: none before the first typing.
    EXPECT_EQ(slider->getNumChildComponents(), 0);
    mouse.Play("dclick", mouse.CentreOf(*slider));
    // Drops what the double-click itself wrote, so that the later comparison sees the typing
    // alone.
    generator.ClearJournal();
    // The pointer is used again in the second half of the test, which is valid because the slider
    // hides the box after Return and keeps it.
    auto* editor = dynamic_cast<juce::TextEditor*>(slider->getChildComponent(0));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->getBounds(), slider->getLocalBounds());
    EXPECT_TRUE(editor->isCaretVisible());
    // Clears the text without sending a change message, so the typed characters do not mix with
    // the old value.
    editor->setText("", false);
    PumpMessages(10); // the editor's own value echo arrives through the queue, as before a hand types
    mouse.Type("ab-");
    EXPECT_EQ(editor->getText(), "") << "letters and signs cannot be typed";
    mouse.Type("12");
    mouse.Key(juce::KeyPress(juce::KeyPress::returnKey));
    PumpMessages(20); // the editor reports Return through a posted message
    // Both digits and Return make one gesture with one write. Writing on each key would have shown
    // 0.0100 first.
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Set(0.1200,notify)", "End"}));
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(editor->isCaretVisible()) << "a closed box keeps no blinking caret timer";

    generator.ClearJournal();
    // Keeps the next double-click apart from the earlier clicks, so that it is counted as a new
    // one.
    mouse.Pause();
    mouse.Play("dclick", mouse.CentreOf(*slider));
    generator.ClearJournal();
    editor->setText("", false);
    PumpMessages(10);
    mouse.Key(juce::KeyPress(juce::KeyPress::returnKey));
    PumpMessages(20);
    EXPECT_EQ(slider->getNumChildComponents(), 1) << "the box made at the first typing is reused";
    // Not even an empty Begin and End pair is allowed, since a host could record that as an edit.
    EXPECT_EQ(generator.Journal(), Journal{}) << "an empty text changes nothing";
    EXPECT_FALSE(editor->isVisible());
}

// Restoring a state is not a user's edit, so the journal has one plain Set, with no Begin or End
// and without the notify mark that mouse writes carry. The value travels as text with six
// decimals, and a state that lacks the key is refused by returning false.
TEST_F(SliderTest, StateRestoreWritesWithoutGesture)
{
    auto slider = Make(Slider::kRotaryKnob, 0.25f);
    auto state = slider->GetState();
    EXPECT_EQ(state["slidervalue"], "0.250000");
    state["slidervalue"] = "0.750000";
    EXPECT_TRUE(slider->SetState(state));
    EXPECT_EQ(generator.Journal(), (Journal{"Set(0.7500)"}));
    state.erase("slidervalue");
    EXPECT_FALSE(slider->SetState(state));
}

// Asks hitTest directly, without a window. The frames hold a disc, so the centre is opaque and the
// corner (0,0) lies outside it. Once alpha is ignored, the corner counts as part of the slider
// too.
TEST_F(SliderTest, AlphaHitTestReadsTheShownFrame)
{
    generator.DefineContinuous(kParam, 0.5f);
    Slider slider("Knob", MakeFilmStrip(kFrames, kSide, kSide, ImageShape::kDisc), kFrames, &generator, kParam,
                  Slider::kRotaryKnob);
    EXPECT_TRUE(slider.hitTest(kSide / 2, kSide / 2));
    EXPECT_FALSE(slider.hitTest(0, 0)) << "a transparent corner lets the click through";
    slider.SetIgnoreAlphaHitTest(true);
    EXPECT_TRUE(slider.hitTest(0, 0));
}

TEST_F(SliderTest, StyleAndFrameCountReading)
{
    LogCapture log;
    EXPECT_EQ(Slider::StyleFromName("kVerticalFader"), Slider::kVerticalFader);
    EXPECT_EQ(Slider::StyleFromName("kRotaryKnob"), Slider::kRotaryKnob);
    // Must come before the unknown name is tried, because the capture keeps what has been logged
    // and would then contain the warning.
    EXPECT_FALSE(log.Contains("unknown style"));
    EXPECT_EQ(Slider::StyleFromName("knob"), Slider::kRotaryKnob);
    EXPECT_TRUE(log.Contains("unknown style :knob, set it to defult value kRotaryKnob"));

    // The number is read after an underscore, with an optional minus sign, and stops at the first
    // other character: "knob_12abc.png" gives 12. An underscore in a folder name counts as well,
    // so "a_7/knob.png" gives 7. Negative counts are passed on as they are.
    const struct {
        const char* path;
        bool found;
        int frames;
    } paths[] = {{"skin/knob_64.png", true, 64},
                 {"knob_-3.png", true, -3},
                 {"knob.png", false, 0},
                 {"a_7/knob.png", true, 7},
                 {"knob_12abc.png", true, 12}};
    for (const auto& p : paths) {
        int frames = 0;
        EXPECT_EQ(Slider::FrameCountFromPath(p.path, frames), p.found) << p.path;
        // When no number is found, the content of frames is left open, so it is compared only on
        // success.
        if (p.found) {
            EXPECT_EQ(frames, p.frames) << p.path;
        }
    }
}

// An exception inside a mouse callback (here: an assertion configured at "except" in a slot
// connected to the slider's signal) becomes one log line; the gesture still ends.
TEST_F(SliderTest, ExceptionInCallbackIsLoggedNotThrown)
{
    LogCapture log("gui error\ninternal except\n");
    auto slider = Make(Slider::kRotaryKnob, 0.2f);
    // The slot fails when the drag changes the value, so the exception passes through the slider's
    // own mouseDrag and has to be caught there, before it reaches JUCE's event dispatch.
    slider->GetValueScaledSignal().connect([](double, double) { ZEM_ASSERT(false, "internal", "boom"); });
    TestWindow window(*slider);
    InputDriver mouse(window);
    mouse.Play("press; drag 0 -25; release", mouse.CentreOf(*slider));
    // The script has one drag step, hence exactly one line. The release comes afterwards and must
    // still close the gesture.
    EXPECT_EQ(log.Count("Exception in mouseDrag of Knob7: false"), 1u);
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// Where each look puts the value: the bar's fill, the fader handle's position, the value text.
TEST_F(SliderTest, BarHandleAndTextDrawTheValue)
{
    {
        SCOPED_TRACE("bar at 0.7 fills 70 of 100 pixels");
        generator.DefineContinuous(kParam, 0.7f);
        auto bar = std::make_unique<Slider>("Bar", juce::Image(), -1, &generator, kParam, Slider::kHorizontalBar);
        bar->setSize(kFaderLength, kSide);
        bar->SetBackgroundColour(juce::Colours::black);
        bar->SetForegroundColour(juce::Colours::orange);
        // The pixels read lie two to each side of the expected edge at 70, which leaves room for a
        // blended pixel on the edge itself.
        const auto image = bar->createComponentSnapshot(bar->getLocalBounds());
        EXPECT_EQ(image.getPixelAt(68, kSide / 2), juce::Colours::orange);
        EXPECT_EQ(image.getPixelAt(72, kSide / 2), juce::Colours::black);
    }
    {
        SCOPED_TRACE("vertical handle at 0.25 sits a quarter up the travel");
        generator.DefineContinuous(kParam, 0.25f);
        Slider fader("Drawbar", MakeStateImage(ButtonState::kOn, kSide, 20), -1, &generator, kParam,
                     Slider::kVerticalFader);
        fader.setSize(kSide, kFaderLength);
        const auto image = fader.createComponentSnapshot(fader.getLocalBounds());
        // The handle is 20 pixels high, so its top edge travels 80 of the 100 pixels. The value
        // counts from the bottom: 0.25 leaves three quarters of the travel above, and the handle
        // covers rows 60 to 79. The checks read row 70 inside it and rows 55 and 85 outside, where
        // nothing may be drawn.
        const int top = static_cast<int>((kFaderLength - 20) * 0.75f); // 60
        EXPECT_EQ(StateOfColour(image.getPixelAt(kSide / 2, top + 10)), static_cast<int>(ButtonState::kOn));
        EXPECT_EQ(image.getPixelAt(kSide / 2, top - 5).getAlpha(), 0);
        EXPECT_EQ(image.getPixelAt(kSide / 2, top + 25).getAlpha(), 0);
    }
    {
        SCOPED_TRACE("value text in display units");
        FakeParameter p;
        p.value = 0.5f;
        p.mapping = Tessoly::MappingTools::Mapping(0.0f, 10.0f, "linear", 1);
        generator.Define(kParam, p);
        Slider text("Text", juce::Image(), -1, &generator, kParam, Slider::kDraggableText);
        // The normalised 0.5 on a range of 0 to 10 must read "5.0", with its one decimal kept
        // although it is zero.
        EXPECT_EQ(text.GetValueAsText(kParam), "5.0");
    }
}
