// Show, hide and toggle animations driven step by step: fades, frames, refusals of visibility
// requests and the lifetimes of the animation and its component.
#include "jucetessolylib/src/DeclarativeUI/Animation.h"
#include "jucetessolylib/src/DeclarativeUI/IToggleState.h"

#include "jucetessolylib/src/TessolyImageManager.h"

#include "jucetessolylib/tests/ui/UiTestLog.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;
using Tessoly::JuceTessolyLib::TessolyImageManager;

namespace {

// A minimal button: a SmartComponent that also offers a toggle state, which animations of type
// "on" and "off" require. A plain SmartComponent is refused for those types.
class ToggleComponent : public SmartComponent, public IToggleState {
public:
    explicit ToggleComponent(const std::string& name) : SmartComponent(name) {}
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on)
    {
        // The state is stored before the listeners are told, so one that calls GetToggleState from
        // its callback reads the new value. Listeners are told even when the value has not
        // changed.
        mOn = on;
        NotifyListeners([this](ISmartComponentListener* listener) { listener->onSmartComponentStateChanged(this); });
    }

private:
    bool mOn = false;
};

class ReloadSource : public Signals {
public:
    // The registered name is what SignalConnector::Connect looks up when a test links "Skin" to an
    // animation's "ReloadSkin" slot.
    ReloadSource() { RegisterSignal("Skin", SignalType::kString, &mSkin); }
    SignalString mSkin;
};

// Frames of one colour each, "<folder>/<skin>/f_<n>.png", drawn here for the test.
class FrameFolder {
public:
    // The process id in the folder name keeps test programs that run at the same time out of each
    // other's files.
    FrameFolder() : mPath(std::filesystem::temp_directory_path() / ("zem-anim-" + std::to_string(getpid())))
    {
        // Red has three different colours, so a test can tell which frame is drawn. Gold has the
        // same colour throughout, so one frame is enough to recognise the skin.
        WriteFrames("red", {juce::Colours::red, juce::Colours::green, juce::Colours::blue});
        WriteFrames("gold", {juce::Colours::gold, juce::Colours::gold, juce::Colours::gold});
    }
    ~FrameFolder()
    {
        // The overload with an error code reports failure without throwing, which a destructor
        // must not do. Removal also matters for the next test: the path is the same within one
        // process, and JUCE's FileOutputStream appends to a file that already exists.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // The prefix keeps the placeholder __SKIN__ for the animation to replace. With the skin "red",
    // frame 3 is read from red/f_3.png in this folder.
    std::string Prefix() const { return (mPath / "__SKIN__" / "f_").string(); }

private:
    void WriteFrames(const std::string& skin, const std::vector<juce::Colour>& colours)
    {
        std::filesystem::create_directories(mPath / skin);
        for (std::size_t i = 0; i < colours.size(); ++i) {
            juce::Image image(juce::Image::ARGB, 4, 4, true);
            image.clear(image.getBounds(), colours[i]);
            // File numbers start at 1 while the index starts at 0.
            const juce::File file((mPath / skin / ("f_" + std::to_string(i + 1) + ".png")).string());
            juce::FileOutputStream stream(file);
            juce::PNGImageFormat().writeImageToStream(image, stream);
        }
    }
    std::filesystem::path mPath;
};

class AnimationTest : public ::testing::Test {
protected:
    // The image cache outlives a single test, and both frame tests use the same paths, so it is
    // dropped after each one. This happens in the destructor body, while mJuce and the other
    // members still exist.
    ~AnimationTest() override { TessolyImageManager::ReleaseInstance(); }

    // Without a component the animation is attached to mComponent. Each call replaces the text and
    // the parsed document, so nodes from an earlier call are gone even while the animation made
    // from them lives on.
    std::unique_ptr<Animation> Make(const std::string& attributes, SmartComponent* component = nullptr)
    {
        std::string xml = "<animation " + attributes + "/>";
        mText.assign(xml.begin(), xml.end());
        // rapidxml parses a writable, zero-terminated buffer in place, and its nodes point into
        // that buffer. That is why the text is a member and not a local string.
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
        return Animation::Create(mDocument.first_node(), "Fade", component ? component : &mComponent, mConstants);
    }

    // Turns the outcome of Make into text. "no error" makes an element that was wrongly accepted
    // show up as a plain mismatch; exceptions other than CException pass through to the test.
    std::string ErrorOf(const std::string& attributes, SmartComponent* component = nullptr)
    {
        try {
            Make(attributes, component);
        } catch (const Tessoly::CException& error) {
            return error.what();
        }
        return "no error";
    }

    // Runs ticks until the animation is idle; the opacity after each step.
    std::vector<float> Play(Animation& animation, SmartComponent& component)
    {
        std::vector<float> opacities;
        // Ticks are called by hand, since no message loop runs here to deliver the timer's own.
        // The limit of 100 keeps an animation that never ends from hanging the test.
        for (int tick = 0; tick < 100 && animation.GetCurrentStep() >= 0; ++tick) {
            animation.timerCallback();
            // The tick that ends the animation adds no value: nb-step="4" takes five ticks and
            // gives four opacities.
            if (animation.GetCurrentStep() >= 0)
                opacities.push_back(component.getAlpha());
        }
        return opacities;
    }

    // Paints the component into an off-screen image and reads the middle pixel, (4, 4) for a size
    // of 8 by 8. The component must have been given bounds first.
    juce::Colour CentreColour(SmartComponent& component)
    {
        juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics graphics(image);
        // The true makes JUCE ignore the component's own opacity, so the colour read is that of
        // the painting alone.
        component.paintEntireComponent(graphics, true);
        return image.getPixelAt(component.getWidth() / 2, component.getHeight() / 2);
    }

    // Declared first, so JUCE is initialised before the component is built and shut down after it
    // is destroyed.
    juce::ScopedJuceInitialiser_GUI mJuce;
    SmartComponent mComponent{"Panel"};
    ConstantsAndMacros mConstants;
    std::vector<char> mText;
    rapidxml::xml_document<char> mDocument;
};

void ExpectOpacities(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Equal sizes are required before the loop, which indexes both lists by the same counter.
    ASSERT_EQ(actual.size(), expected.size());
    // JUCE stores a component's opacity in 8 bits, so 0.5 reads back as about 0.502. The tolerance
    // covers that rounding.
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.01f) << "step " << i;
}

} // namespace

TEST_F(AnimationTest, CreateReadsTheElement)
{
    // The unit in "300ms" is ignored, and alpha-fading counts as set even with an empty value. For
    // a show it gives a fade from 0 to 1.
    auto fade = Make(R"(time-ms="300ms" nb-step="3" type="show" alpha-fading="" reverse="1" img-path="a/f_")");
    EXPECT_EQ(fade->GetDurationMs(), 300);
    EXPECT_EQ(fade->GetStepCount(), 3);
    EXPECT_TRUE(fade->IsReversed());
    EXPECT_EQ(fade->GetType(), "show");
    EXPECT_EQ(fade->GetFramePathPrefix(), "a/f_");
    EXPECT_EQ(fade->GetFrames().size(), 3u); // null images for files that do not exist
    EXPECT_EQ(fade->GetAlphaBegin(), 0.0f);
    EXPECT_EQ(fade->GetAlphaEnd(), 1.0f);
    EXPECT_EQ(fade->GetName(), "Fade");
    EXPECT_TRUE(mComponent.HasListener(fade.get()));

    // An opacity of -1 means not given. alpha-fading supplies the range for the type, 0 to 1 for
    // show and 1 to 0 for hide, and explicit values override it: in the last row the hide range 1
    // to 0 becomes 0.5 to 0.
    const struct {
        const char* attributes;
        float begin;
        float end;
    } opacities[] = {
        {R"(time-ms="1" nb-step="1" type="hide" alpha-fading="1")", 1.0f, 0.0f},
        {R"(time-ms="1" nb-step="1" type="show")", -1.0f, -1.0f},
        {R"(time-ms="1" nb-step="1" type="show" alpha-begin="0.2" alpha-end="0.8")", 0.2f, 0.8f},
        {R"(time-ms="1" nb-step="1" type="show" alpha-end="0.8")", -1.0f, 0.8f},
        {R"(time-ms="1" nb-step="1" type="hide" alpha-fading="" alpha-begin="0.5")", 0.5f, 0.0f},
    };
    for (const auto& c : opacities) {
        auto animation = Make(c.attributes);
        EXPECT_FLOAT_EQ(animation->GetAlphaBegin(), c.begin) << c.attributes;
        EXPECT_FLOAT_EQ(animation->GetAlphaEnd(), c.end) << c.attributes;
        EXPECT_TRUE(animation->GetFrames().empty());
    }
}

TEST_F(AnimationTest, CreateRefusesBadElements)
{
    // The thrown text goes on with a source line number after this origin, so the expected strings
    // end before it.
    const std::string origin = "(Tessoly::JuceTessolyLib::DeclarativeUI::Animation::Create::Line ";
    const struct {
        const char* attributes;
        std::string error;
    } cases[] = {
        {R"(nb-step="1" type="show")", "Attribute (time-ms) required not defined"},
        {R"(time-ms="1" type="show")", "Attribute (nb-step) required not defined"},
        {R"(time-ms="1" nb-step="1")", "Attribute (type) required not defined"},
        {R"(time-ms="1" nb-step="1" type="fade")",
         "Type not known for animation Fade. Enabled are show or hide" + origin},
        {R"(time-ms="1" nb-step="1" type="on")", "Panel should be a button to have access to type on or off" + origin},
        {R"(time-ms="1" nb-step="1" type="show" reverse="yes")",
         "Invalid argument for attribute reverse in node Fade: required 0 or 1"},
        // Step counts that would load frames without end are refused; so are values beyond 32 bits.
        {R"(time-ms="1" nb-step="2147483647" type="show")", "Attribute (nb-step) out of range for animation Fade"},
        {R"(time-ms="1" nb-step="1001" type="show")", "Attribute (nb-step) out of range for animation Fade"},
        {R"(time-ms="99999999999" nb-step="1" type="show")", "Attribute (time-ms) out of range for animation Fade"},
        {R"(time-ms="1" nb-step="-99999999999999999999" type="show")", "Attribute (nb-step) out of range"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.attributes);
        // rfind with position 0 matches only at the start of the text, so an expected string may
        // leave off the tail of the message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.attributes << "\n" << error;
    }
    // 1000 steps is the largest count accepted; 1001 is refused in the table above.
    EXPECT_EQ(Make(R"(time-ms="1" nb-step="1000" type="show")")->GetStepCount(), 1000);
    EXPECT_FALSE(mComponent.HasListener(nullptr));
}

TEST_F(AnimationTest, ShowFadesIn)
{
    auto animation = Make(R"(time-ms="300" nb-step="4" type="show" alpha-fading="")");
    // The first request passes without animation.
    mComponent.setVisible(false);
    EXPECT_FALSE(mComponent.isVisible());
    EXPECT_FALSE(animation->IsRunning());

    Tessoly::JuceTessolyLib::Testing::UiTestLog log;
    mComponent.setVisible(true);
    EXPECT_TRUE(log.Contains("notice | I'm visible 1 :Panel for animation Fade"));
    EXPECT_TRUE(mComponent.isVisible()); // at once, the fade follows
    EXPECT_TRUE(animation->IsRunning());
    EXPECT_EQ(animation->GetCurrentStep(), 0);
    // A second show request is refused and changes nothing.
    mComponent.setVisible(true);
    EXPECT_EQ(animation->GetCurrentStep(), 0);

    // The opacity of step i is begin + (end - begin) * i / (steps - 1). With four steps the
    // divisor is 3, which gives 0, 1/3, 2/3 and 1.
    ExpectOpacities(Play(*animation, mComponent), {0.0f, 1.0f / 3, 2.0f / 3, 1.0f});
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_TRUE(mComponent.isVisible());
    // A hide request of a show animation hides at once.
    mComponent.setVisible(false);
    EXPECT_FALSE(mComponent.isVisible());
    EXPECT_FALSE(animation->IsRunning());
}

TEST_F(AnimationTest, HideFadesOutThenHides)
{
    auto animation = Make(R"(time-ms="100" nb-step="3" type="hide" alpha-fading="")");
    mComponent.setVisible(true); // the first request
    mComponent.setVisible(false);
    // The hide request is held back: the component has to stay visible for the fade to be seen,
    // and is hidden when the animation ends.
    EXPECT_TRUE(mComponent.isVisible());
    animation->timerCallback();
    animation->timerCallback();
    EXPECT_TRUE(mComponent.isVisible());
    // Two of three ticks have run, so the fade stands at step 1 of 0 to 2, halfway from 1 to 0.
    EXPECT_NEAR(mComponent.getAlpha(), 0.5f, 0.01f);
    animation->timerCallback();
    EXPECT_NEAR(mComponent.getAlpha(), 0.0f, 0.01f);
    // Fully transparent is not yet hidden; the last step stays up for one whole interval.
    EXPECT_TRUE(mComponent.isVisible());
    animation->timerCallback(); // the tick after the last step ends it
    EXPECT_FALSE(mComponent.isVisible());
    EXPECT_FALSE(mComponent.HasBufferImage());
    EXPECT_EQ(animation->GetCurrentStep(), -1);

    // A show request of a hide animation shows at once, fully opaque.
    mComponent.setVisible(true);
    EXPECT_TRUE(mComponent.isVisible());
    // The fade left the opacity at 0, so showing has to restore it, or the component would be
    // visible but not seen.
    EXPECT_FLOAT_EQ(mComponent.getAlpha(), 1.0f);
    EXPECT_FALSE(animation->IsRunning());
}

TEST_F(AnimationTest, FadeBetweenGivenOpacities)
{
    auto animation = Make(R"(time-ms="30" nb-step="3" type="show" alpha-begin="0.2" alpha-end="0.8")");
    // The first request an animation receives passes without animation. This call uses it up, so
    // that the next one starts the fade; the other components below are prepared the same way.
    mComponent.setVisible(false);
    mComponent.setVisible(true);
    ExpectOpacities(Play(*animation, mComponent), {0.2f, 0.5f, 0.8f});

    // One opacity alone means no fade; one step shows the end of the fade.
    SmartComponent unfaded("Unfaded");
    // Each case gets its own component, because the earlier animation still listens to mComponent
    // and would react to its requests too.
    auto still = Make(R"(time-ms="30" nb-step="2" type="show" alpha-begin="0.2")", &unfaded);
    unfaded.setVisible(false);
    unfaded.setVisible(true);
    // With only alpha-begin given, the steps still run but the opacity stays at 1.
    ExpectOpacities(Play(*still, unfaded), {1.0f, 1.0f});
    SmartComponent other("Other");
    auto single = Make(R"(time-ms="30" nb-step="1" type="show" alpha-fading="")", &other);
    other.setVisible(false);
    other.setVisible(true);
    // With one step the divisor steps - 1 would be 0, so this case has its own rule: the end
    // opacity is shown.
    ExpectOpacities(Play(*single, other), {1.0f});
}

TEST_F(AnimationTest, FramesReplaceThePainting)
{
    FrameFolder frames;
    mConstants.mCurrentSkin = "red";
    mComponent.setBounds(0, 0, 8, 8);
    // White is not among the frame colours, so it shows when the component's normal painting is
    // back.
    mComponent.SetBackgroundColour(juce::Colours::white);
    auto animation = Make(R"(time-ms="30" nb-step="3" type="show" reverse="1" img-path=")" + frames.Prefix() + "\"");
    ASSERT_EQ(animation->GetFrames().size(), 3u);
    mComponent.setVisible(false);
    mComponent.setVisible(true);
    // Reversed: the first frame drawn is the image numbered 3.
    const std::vector<juce::Colour> drawn{juce::Colours::blue, juce::Colours::green, juce::Colours::red};
    for (const juce::Colour& colour : drawn) {
        animation->timerCallback();
        EXPECT_EQ(CentreColour(mComponent), colour);
    }
    animation->timerCallback();
    EXPECT_EQ(CentreColour(mComponent), juce::Colours::white);

    // Another skin through the slot reloads the frames from the image cache.
    ReloadSource source;
    ASSERT_TRUE(SignalConnector::Connect(&source, "Skin", animation.get(), "ReloadSkin"));
    // The slot receives the new skin name, and the frames then come from the gold folder under the
    // same prefix.
    source.mSkin("gold");
    // The first request is long past, so this one hides at once, as a show animation does, and the
    // next starts it again.
    mComponent.setVisible(false);
    mComponent.setVisible(true);
    animation->timerCallback();
    EXPECT_EQ(CentreColour(mComponent), juce::Colours::gold);
}

TEST_F(AnimationTest, ToggleStatesStartOnOrOff)
{
    FrameFolder frames;
    mConstants.mCurrentSkin = "red";
    ToggleComponent button("Button");
    button.setBounds(0, 0, 8, 8);
    // The button is made visible before the animation exists, so this does not count as the
    // animation's first request.
    button.setVisible(true);
    auto onAnimation = Make(R"(time-ms="30" nb-step="3" type="on" img-path=")" + frames.Prefix() + "\"", &button);
    // The state is already off, but the notification is sent all the same. An "on" animation must
    // not start from it.
    button.SetToggleState(false);
    EXPECT_FALSE(onAnimation->IsRunning());
    button.SetToggleState(true);
    EXPECT_TRUE(onAnimation->IsRunning());
    onAnimation->timerCallback();
    // Without reverse the first frame drawn is the image numbered 1, red.
    EXPECT_EQ(CentreColour(button), juce::Colours::red);
    Play(*onAnimation, button);
    // Ended before any visibility request: the button stays as it was.
    EXPECT_TRUE(button.isVisible());

    auto offAnimation = Make(R"(time-ms="30" nb-step="2" type="off")", &button);
    button.SetToggleState(false);
    EXPECT_TRUE(offAnimation->IsRunning());
    // Both animations listen to the same button, yet switching off starts only the "off" one.
    EXPECT_EQ(onAnimation->GetCurrentStep(), -1);
}

TEST_F(AnimationTest, StepCountsAndIntervals)
{
    auto none = Make(R"(time-ms="100" nb-step="0" type="show" alpha-fading="" img-path="x/f_")");
    EXPECT_TRUE(none->GetFrames().empty());
    mComponent.setVisible(false);
    mComponent.setVisible(true);
    // 0.5 serves as a marker: a fade step would have set the opacity to 0 or 1.
    mComponent.setAlpha(0.5f);
    none->timerCallback(); // ends at once, before any fade or frame
    EXPECT_EQ(none->GetCurrentStep(), -1);
    EXPECT_NEAR(mComponent.getAlpha(), 0.5f, 0.01f);

    SmartComponent other("Other");
    // Negative values are accepted, unlike those out of range, and behave like zero steps: the
    // first tick ends the animation and carries out the hide.
    auto negative = Make(R"(time-ms="-5" nb-step="-3" type="hide")", &other);
    other.setVisible(true);
    other.setVisible(false);
    negative->timerCallback();
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(negative->IsRunning());
}

TEST_F(AnimationTest, LifetimesOfComponentAndAnimation)
{
    // The component goes first: the animation stays, idle and detached.
    auto component = std::make_unique<SmartComponent>("Gone");
    auto animation = Make(R"(time-ms="30" nb-step="3" type="show" alpha-fading="")", component.get());
    component->setVisible(false);
    component->setVisible(true);
    EXPECT_TRUE(animation->IsRunning());
    // The component is destroyed in the middle of a running animation, which must stop and clear
    // its pointer to it.
    component.reset();
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_EQ(animation->GetAnimatedComponent(), nullptr);
    // A tick that comes after the component has gone has nothing to animate and must not reach for
    // it.
    animation->timerCallback();

    // The animation goes first: it leaves the listeners, and its slot is never called again.
    ReloadSource source;
    auto second = Make(R"(time-ms="30" nb-step="3" type="show")");
    ASSERT_TRUE(SignalConnector::Connect(&source, "Skin", second.get(), "ReloadSkin"));
    // The address is kept only to be compared with the listener list; it is not dereferenced after
    // the reset.
    Animation* address = second.get();
    second.reset();
    EXPECT_FALSE(mComponent.HasListener(address));
    // The signal was connected to the destroyed animation. Emitting it shows that the connection
    // went with its target, and the two requests below do the same for the listener list.
    source.mSkin("dark");
    mComponent.setVisible(false);
    mComponent.setVisible(true);
    // A new animation, wherever it lands, connects afresh.
    auto third = Make(R"(time-ms="30" nb-step="3" type="show")");
    EXPECT_TRUE(SignalConnector::Connect(&source, "Skin", third.get(), "ReloadSkin"));
    source.mSkin("dark");
}
