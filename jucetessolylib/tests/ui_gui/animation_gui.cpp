// Animations played by JUCE's own timer on the message thread, in a window under Xvfb: a show
// animation fading in over frames, a hide animation ending hidden, and an animation deleted
// while it runs. The frames seen are written as a strip to snapshots/animation/.
#include "jucetessolylib/src/DeclarativeUI/Animation.h"

#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/tests/ui_gui/smart_gui_support.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace Tessoly::JuceTessolyLib::DeclarativeUI;

namespace {

constexpr int kFrameSize = 48;
constexpr int kFrameCount = 6;
// Longest a test waits for an animation of a few hundred milliseconds to end.
constexpr int kPatienceMs = 3000;

const ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new smarttest::JuceGuiEnvironment());

// A lamp lighting up: frame n has a ring of n segments and a glow that grows with n.
class LampFrames {
public:
    LampFrames() : mFolder(std::filesystem::temp_directory_path() / ("zem-anim-gui-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mFolder);
        for (int n = 1; n <= kFrameCount; ++n)
            Write(n);
    }
    ~LampFrames()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    std::string Prefix() const { return (mFolder / "lamp_").string(); }

private:
    void Write(int n) const
    {
        juce::Image image(juce::Image::ARGB, kFrameSize, kFrameSize, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xff1c1c22));
        const float level = static_cast<float>(n) / kFrameCount;
        const auto centre = image.getBounds().toFloat().getCentre();
        g.setColour(juce::Colour(0xffffb030).withAlpha(0.25f + 0.75f * level));
        const float radius = 6.0f + 12.0f * level;
        g.fillEllipse(juce::Rectangle<float>(2 * radius, 2 * radius).withCentre(centre));
        g.setColour(juce::Colour(0xffffe0a0));
        for (int segment = 0; segment < n; ++segment) {
            juce::Path tick;
            tick.addRectangle(-1.5f, -22.0f, 3.0f, 5.0f);
            const float angle = juce::MathConstants<float>::twoPi * segment / kFrameCount;
            g.fillPath(tick, juce::AffineTransform::rotation(angle).translated(centre));
        }
        juce::FileOutputStream out(juce::File((mFolder / ("lamp_" + std::to_string(n) + ".png")).string()));
        juce::PNGImageFormat().writeImageToStream(image, out);
    }

    std::filesystem::path mFolder;
};

class AnimationWindow : public ::testing::Test {
protected:
    AnimationWindow()
    {
        mWindow.setBounds(40, 40, 200, 120);
        mWindow.setOpaque(true);
        mWindow.addAndMakeVisible(mLamp);
        mLamp.setBounds(20, 20, kFrameSize, kFrameSize);
        mLamp.SetBackgroundColour(juce::Colour(0xff30405a));
        mWindow.addToDesktop(0);
        mWindow.setVisible(true);
        smarttest::PumpMessages();
    }
    ~AnimationWindow() override
    {
        mWindow.removeFromDesktop();
        Tessoly::JuceTessolyLib::TessolyImageManager::ReleaseInstance();
    }

    std::unique_ptr<Animation> Make(const std::string& attributes)
    {
        std::string xml = "<animation " + attributes + "/>";
        mText.assign(xml.begin(), xml.end());
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
        return Animation::Create(mDocument.first_node(), "Lamp", &mLamp, mConstants);
    }

    // Runs the message loop until the animation is idle; each step seen, drawn as the window
    // shows it (opacity included).
    std::vector<juce::Image> PlayOut(const Animation& animation)
    {
        std::vector<juce::Image> seen;
        int lastStep = animation.GetCurrentStep();
        const auto start = juce::Time::getMillisecondCounter();
        while (animation.GetCurrentStep() >= 0 && juce::Time::getMillisecondCounter() - start < kPatienceMs) {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
            const int step = animation.GetCurrentStep();
            if (step != lastStep && step > 0) {
                mSteps.push_back(step);
                juce::Image image(juce::Image::ARGB, kFrameSize, kFrameSize, true);
                juce::Graphics g(image);
                g.fillAll(juce::Colours::black);
                mLamp.paintEntireComponent(g, false);
                seen.push_back(image);
            }
            lastStep = step;
        }
        return seen;
    }

    juce::Component mWindow;
    SmartComponent mLamp{"Lamp"};
    ConstantsAndMacros mConstants;
    std::vector<char> mText;
    rapidxml::xml_document<char> mDocument;
    std::vector<int> mSteps;
};

juce::Image Strip(const std::vector<juce::Image>& images)
{
    juce::Image strip(juce::Image::ARGB, juce::jmax(1, static_cast<int>(images.size()) * (kFrameSize + 4)), kFrameSize,
                      true);
    juce::Graphics g(strip);
    for (std::size_t i = 0; i < images.size(); ++i)
        g.drawImageAt(images[i], static_cast<int>(i) * (kFrameSize + 4), 0);
    return strip;
}

} // namespace

TEST_F(AnimationWindow, ShowFadesInThroughItsFrames)
{
    LampFrames frames;
    auto animation =
        Make(R"(time-ms="180" nb-step="6" type="show" alpha-fading="" img-path=")" + frames.Prefix() + "\"");
    mLamp.setVisible(false); // the first request passes
    mLamp.setVisible(true);
    EXPECT_TRUE(mLamp.isVisible());
    const std::vector<juce::Image> seen = PlayOut(*animation);
    ASSERT_EQ(animation->GetCurrentStep(), -1) << "the animation did not end";
    // Each step in turn (a busy machine may let the loop miss one between two looks).
    ASSERT_FALSE(mSteps.empty());
    EXPECT_TRUE(std::is_sorted(mSteps.begin(), mSteps.end()));
    EXPECT_EQ(std::adjacent_find(mSteps.begin(), mSteps.end()), mSteps.end());
    EXPECT_TRUE(mLamp.isVisible());
    EXPECT_FLOAT_EQ(mLamp.getAlpha(), 1.0f);
    EXPECT_FALSE(mLamp.HasBufferImage());
    // Frame n lights n ring segments and a bigger glow, and the opacity rises over a black
    // background: every step shows more light than the one before.
    long previous = -1;
    for (const juce::Image& image : seen) {
        long light = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                light += image.getPixelAt(x, y).getRed();
        EXPECT_GT(light, previous);
        previous = light;
    }
    // Over, the component paints itself again.
    EXPECT_EQ(smarttest::Render(mLamp).getPixelAt(kFrameSize / 2, kFrameSize / 2), juce::Colour(0xff30405a));
    smarttest::SaveSnapshot(Strip(seen), "animation_show_fade");
}

TEST_F(AnimationWindow, HideEndsHiddenAndReleasesTheBuffer)
{
    LampFrames frames;
    auto animation =
        Make(R"(time-ms="90" nb-step="3" type="hide" alpha-fading="" reverse="1" img-path=")" + frames.Prefix() + "\"");
    mLamp.setVisible(true);
    mLamp.setVisible(false);
    EXPECT_TRUE(mLamp.isVisible());
    const std::vector<juce::Image> seen = PlayOut(*animation);
    ASSERT_EQ(animation->GetCurrentStep(), -1);
    EXPECT_FALSE(mLamp.isVisible());
    EXPECT_FALSE(mLamp.HasBufferImage());
    smarttest::SaveSnapshot(Strip(seen), "animation_hide_fade");
}

TEST_F(AnimationWindow, DeletedWhileRunningNeverTicksAgain)
{
    auto animation = Make(R"(time-ms="60" nb-step="3" type="show" alpha-fading="")");
    mLamp.setVisible(false);
    mLamp.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(25);
    EXPECT_GE(animation->GetCurrentStep(), 0);
    const float alpha = mLamp.getAlpha();
    animation.reset();
    EXPECT_FALSE(mLamp.HasListener(nullptr));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_FLOAT_EQ(mLamp.getAlpha(), alpha);
    // Visibility is the component's own again.
    mLamp.setVisible(false);
    EXPECT_FALSE(mLamp.isVisible());
}
