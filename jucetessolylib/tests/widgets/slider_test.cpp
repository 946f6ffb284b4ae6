// The knob and the fader driven by mouse scripts: exact controller journals, drawing of the
// film strip, value notifications from other threads and gestures cut short.
#include "jucetessolylib/src/widgets/Slider.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
constexpr uint32_t kParam = 7;
constexpr int kFrames = 64;
constexpr int kSide = 40;

// A slider that counts its paints and notes the thread of its refreshes.
class CountingSlider : public Slider {
public:
    using Slider::Slider;
    void paint(juce::Graphics& g) override {
        ++paints;
        Slider::paint(g);
    }
    void UpdateFromParameter(uint32_t id) override {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ++updates;
        Slider::UpdateFromParameter(id);
    }
    int paints = 0;
    int updates = 0;
    bool onMessageThread = false;
};

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }

    std::unique_ptr<CountingSlider> Make(int style, float value, int frames = kFrames) {
        generator.DefineContinuous(kParam, value, "Drive");
        auto strip = MakeFilmStrip(frames, kSide, kSide);
        auto slider = std::make_unique<CountingSlider>("Knob", strip, frames, &generator, kParam, style);
        if (style == Slider::kVerticalFader)
            slider->setSize(kSide, 100);
        if (style == Slider::kHorizontalFader || style == Slider::kHorizontalBar)
            slider->setSize(100, kSide);
        return slider;
    }

    FakeParameterControllerGenerator generator;
};

int FrameShown(Slider& slider) {
    const auto image = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
    return FrameOfColour(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}
} // namespace

TEST_F(SliderTest, KnobDragScript) {
    auto slider = Make(Slider::kRotaryKnob, 0.2f);
    TestWindow window(*slider);
    InputDriver mouse(window);
    const auto centre = mouse.CentreOf(*slider);
    mouse.Press(centre);
    mouse.DragBy(0, -125);
    mouse.Release();
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Learn(left)", "Set(0.7000,notify)", "End"}));
}
