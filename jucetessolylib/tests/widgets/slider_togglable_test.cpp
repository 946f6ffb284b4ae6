// The knob with its on/off switch: construction checks, the press through the switch that
// switches on and turns the knob in one gesture, the plain click that switches off, and the
// clicks its listeners hear.
#include "jucetessolylib/src/widgets/SliderTogglable.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
// The switch has to match the knob's frame, so kSide sets the size of both, and the refusal cases
// go one pixel off it.
constexpr uint32_t kParam = 4;
constexpr int kFrames = 95;
constexpr int kSide = 32;

// Returns a bare pointer because SliderTogglable takes the switch over once it has accepted it.
// The defaults give a switch that fits; the refusal test changes one argument at a time. Each
// state has its own image, so a snapshot can tell which one is drawn.
Button* MakeSwitch(int width = kSide, int height = kSide, bool onMouseDown = true)
{
    auto* button = new Button(
        "Led", MakeStateImage(ButtonState::kOn, width, height), MakeStateImage(ButtonState::kHoverOn, width, height),
        MakeStateImage(ButtonState::kOff, width, height), MakeStateImage(ButtonState::kHoverOff, width, height), true);
    button->SetClickOnMouseDown(onMouseDown);
    return button;
}

// Registers itself on construction and leaves on destruction, so it has to be declared after the
// slider and destroyed before it.
class Clicks : public Tessoly::JuceTessolyLib::DeclarativeUI::ISmartComponentListener {
public:
    explicit Clicks(SliderTogglable& slider) : ISmartComponentListener("Clicks"), mSlider(slider)
    {
        slider.AddListener(this);
    }
    ~Clicks() override { mSlider.RemoveListener(this); }
    void onSmartComponentClicked(Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent*,
                                 const juce::MouseEvent&) override
    {
        // Asked during the callback, because the answer belongs to the click being reported at
        // that moment.
        seen.push_back(mSlider.IsSwitchClick() ? "switch" : "knob");
    }
    std::vector<std::string> seen;

private:
    SliderTogglable& mSlider;
};

class SliderTogglableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureJuceGui();
        generator.DefineContinuous(kParam, 0.2f);
    }
    std::unique_ptr<SliderTogglable> Make()
    {
        return std::make_unique<SliderTogglable>("Cell", MakeFilmStrip(kFrames, kSide, kSide), kFrames, &generator,
                                                 kParam, MakeSwitch());
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

TEST_F(SliderTogglableTest, RefusesAnUnfitSwitch)
{
    const struct {
        Button* button;
        const char* message;
    } cases[] = {
        {nullptr, "Button cannot be null"},
        {MakeSwitch(kSide, kSide, false), "Button should be triggered on mouse down for the slidertogglable"},
        {MakeSwitch(kSide + 1, kSide), "Slider and Button should have the same width"},
        {MakeSwitch(kSide, kSide - 1), "Slider and Button should have the same height"},
    };
    // Each switch breaks a single rule, so the message shows which check refused it. The sizes are
    // one pixel off, 33 wide or 31 high against 32, which means that they must match exactly.
    for (const auto& c : cases) {
        std::unique_ptr<Button> owned(c.button); // a refused switch stays the caller's
        try {
            SliderTogglable slider("Cell", MakeFilmStrip(kFrames, kSide, kSide), kFrames, &generator, kParam, c.button);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const Tessoly::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// Press on the switch: on, hidden, the knob's gesture begins and the drag turns it; the release
// (which goes to the hidden switch) ends the gesture and leaves the switch on.
TEST_F(SliderTogglableTest, PressOnSwitchTurnsOnAndTurnsTheKnob)
{
    auto slider = Make();
    Clicks clicks(*slider);
    TestWindow window(*slider);
    InputDriver mouse(window);
    EXPECT_FALSE(slider->GetSwitch().GetToggleState());
    EXPECT_TRUE(slider->GetSwitch().isVisible());
    mouse.Play("press; drag 0 -50; release", mouse.CentreOf(*slider));
    // A single gesture, although the press landed on the switch and the drag on the knob: 50
    // pixels up add 0.2 to the starting 0.2.
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Learn(left)", "Set(0.4000,notify)", "End"}));
    EXPECT_TRUE(slider->GetSwitch().GetToggleState());
    EXPECT_FALSE(slider->GetSwitch().isVisible());
    // The whole press, drag and release is heard as one click of the switch; the release adds no
    // second one for the knob.
    EXPECT_EQ(clicks.seen, (std::vector<std::string>{"switch"}));
    EXPECT_FALSE(slider->IsEditing());

    // On: a drag keeps it on; a plain click switches it off and shows the switch again.
    generator.ClearJournal();
    // Without the pause, this press could be taken as the second half of a double-click, which
    // resets a knob.
    mouse.Pause();
    mouse.Play("press; drag 0 -1; release", mouse.CentreOf(*slider));
    EXPECT_TRUE(slider->GetSwitch().GetToggleState()) << "one pixel of drag keeps it on";
    mouse.Pause();
    mouse.Play("click", mouse.CentreOf(*slider));
    EXPECT_FALSE(slider->GetSwitch().GetToggleState());
    EXPECT_TRUE(slider->GetSwitch().isVisible());
    // While it is on, the switch is hidden and presses land on the knob, so both the one-pixel
    // drag and the click that switches off are heard as "knob".
    EXPECT_EQ(clicks.seen, (std::vector<std::string>{"switch", "knob", "knob"}));
    EXPECT_EQ(generator.OpenGestures(), 0);
}

TEST_F(SliderTogglableTest, KnobIsDrawnOnlyWhileOn)
{
    auto slider = Make();
    // Takes a new snapshot on each call, so the two checks see the state before and after the
    // switch changes.
    const auto centreState = [&] {
        const auto image = slider->createComponentSnapshot(slider->getLocalBounds());
        return image.getPixelAt(kSide / 2, kSide / 2);
    };
    EXPECT_EQ(StateOfColour(centreState()), static_cast<int>(ButtonState::kOff));
    // Set directly, without the mouse: the drawing has to follow the switch's state itself, not
    // the press that usually changes it.
    slider->GetSwitch().SetToggleState(true);
    // The centre now shows the knob's frame for 0.2, which is 19 of the 95 in the strip.
    EXPECT_EQ(FrameOfColour(centreState()), static_cast<int>(kFrames * 0.2f));
}
