// The range selector: which marker a press grabs, drags that hand over to the neighbour with
// one gesture per parameter touched, limits at the child's edges, stored values that are out
// of order or range (shown clamped, never refused, nothing written), shading and markers.
#include "jucetessolylib/src/widgets/RangeSelector.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Journal = std::vector<std::string>;

namespace {
// Make numbers the parameters upwards from here, so kEnd has to stay kStart + 1. A third marker
// gets id 7.
constexpr uint32_t kStart = 5;
constexpr uint32_t kEnd = 6;
// Together with the child at x = 0 this turns values into pixels: 0.25 is x = 100 and 0.75 is x =
// 300. The press positions in the tests depend on it.
constexpr int kWidth = 400;
constexpr int kHeight = 60;
constexpr int kChildY = 20;
constexpr int kStripY = 5; // above the child, where the arrows are

// Selectors are locals of the tests and go before the generator, which they still need if a
// gesture is open when they are destroyed.
class RangeSelectorTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    // Defines one parameter per value and builds a selector that is ready to use. Calling it twice
    // in a test defines the same ids again with the new values, under a selector that may still
    // exist, so an older one should be checked before the next is made.
    std::unique_ptr<RangeSelector> Make(std::vector<float> values, std::vector<juce::Image> images = {})
    {
        std::vector<uint32_t> ids;
        for (size_t i = 0; i < values.size(); ++i) {
            ids.push_back(kStart + static_cast<uint32_t>(i));
            generator.DefineContinuous(ids.back(), values[i]);
        }
        auto selector = std::make_unique<RangeSelector>("Sel", &generator, ids, images);
        // The name must be the selector's name followed by "_Child", and the child must be added
        // before InitAfterChildrenBuilt, which throws if it finds none.
        auto* child = new SmartComponent("Sel_Child");
        selector->addAndMakeVisible(child);
        selector->AddChild(child);
        selector->InitAfterChildrenBuilt();
        selector->setSize(kWidth, kHeight);
        child->setTopLeftPosition(0, kChildY);
        return selector;
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

// Markers stand at 100 and 300. Presses 5 and 9 pixels away grab one, while 11 pixels away, or at
// 200 between the two, nothing is grabbed.
TEST_F(RangeSelectorTest, PressGrabsTheFirstMarkerWithinTenPixels)
{
    const struct {
        int x;
        bool grabs;
        uint32_t param;
    } cases[] = {{95, true, kStart}, {109, true, kStart}, {111, false, 0}, {291, true, kEnd}, {200, false, 0}};
    auto selector = Make({0.25f, 0.75f});
    TestWindow window(*selector);
    InputDriver mouse(window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        mouse.Press(mouse.PointOf(*selector, {c.x, kStripY}));
        EXPECT_EQ(selector->IsDragging(), c.grabs);
        if (c.grabs)
            EXPECT_EQ(selector->GetDraggedParam(), c.param);
        mouse.Release();
    }
    // A press without a drag writes no value, so the journal should hold pairs of Begin and End,
    // which makes its length even.
    EXPECT_TRUE(generator.Journal().size() % 2 == 0);
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// Drag distances count from the press at x = 100. The first reaches 200, so the start becomes 0.5.
// The second reaches 350, past the end marker at 300: the start's gesture closes and the end takes
// over with 350 / 400 = 0.875. The third gives 380 / 400 = 0.95.
TEST_F(RangeSelectorTest, DragPastTheNeighbourHandsOverWithOneGestureEach)
{
    auto selector = Make({0.25f, 0.75f});
    TestWindow window(*selector);
    InputDriver mouse(window);
    mouse.Play("press; drag 100 0; drag 250 0; drag 280 0; release", mouse.PointOf(*selector, {100, kStripY}));
    EXPECT_EQ(generator.Journal(false, true),
              (Journal{"5:Begin", "5:Set(0.5000)", "5:End", "6:Begin", "6:Set(0.8750)", "6:Set(0.9500)", "6:End"}));
    // The start is not pulled along to the neighbour's 0.75 when the drag jumps over it.
    EXPECT_FLOAT_EQ(generator.GetValue(kStart), 0.5f) << "the start keeps its last value";
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// The targets are x = -50 and x = 450, both outside the child, and they have to give exactly 0 and
// 1.
TEST_F(RangeSelectorTest, DragBeyondTheChildStopsAtItsEdges)
{
    auto selector = Make({0.25f, 0.75f});
    TestWindow window(*selector);
    InputDriver mouse(window);
    mouse.Play("press; drag -150 0; release", mouse.PointOf(*selector, {100, kStripY}));
    EXPECT_FLOAT_EQ(generator.GetValue(kStart), 0.0f);
    mouse.Play("press; drag 150 0; release", mouse.PointOf(*selector, {300, kStripY}));
    EXPECT_FLOAT_EQ(generator.GetValue(kEnd), 1.0f);
}

// The press is made at y = 50, below the child's top at 20, yet it has to grab the end marker as a
// press on the strip would. Moving 20 pixels from 300 gives 320 / 400 = 0.8.
TEST_F(RangeSelectorTest, PressOnTheChildIsTakenInTheSelectorsCoordinates)
{
    auto selector = Make({0.25f, 0.75f});
    TestWindow window(*selector);
    InputDriver mouse(window);
    mouse.Play("press; drag 20 0; release", mouse.PointOf(*selector, {300, kChildY + 30}));
    EXPECT_EQ(generator.Journal(false, true), (Journal{"6:Begin", "6:Set(0.8000)", "6:End"}));
}

// A value below its predecessor is raised to it and the two are not swapped: 0.8 and 0.3 are shown
// as 0.8 and 0.8. Values outside 0 to 1 are cut to the nearer limit.
TEST_F(RangeSelectorTest, StoredValuesOutOfOrderOrRangeAreShownClampedAndNotWritten)
{
    const struct {
        std::vector<float> stored;
        std::vector<float> shown;
        const char* warning;
    } cases[] = {
        {{0.8f, 0.3f}, {0.8f, 0.8f}, "Value param 6 is lower than value param 5"},
        {{-0.2f, 1.5f}, {0.0f, 1.0f}, "Param Value should be normalized -0.200000"},
        {{0.1f, 0.2f, 0.15f}, {0.1f, 0.2f, 0.2f}, "Value param 7 is lower than value param 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        // Capturing starts before Make because the warnings are logged while the selector is
        // built.
        LogCapture log;
        generator.ClearJournal();
        std::unique_ptr<RangeSelector> selector;
        ASSERT_NO_THROW(selector = Make(c.stored));
        EXPECT_EQ(selector->GetShownValues(), c.shown);
        EXPECT_TRUE(log.Contains(c.warning));
        // Forces a paint, so the empty journal also covers the drawing code and not just the
        // build.
        selector->createComponentSnapshot(selector->getLocalBounds());
        EXPECT_TRUE(generator.Journal().empty()) << "nothing written back at build time";
    }
}

// The play string has no release, so the gesture is still open when the selector goes, and it has
// to be closed by then.
TEST_F(RangeSelectorTest, DestroyedMidDragClosesTheGesture)
{
    auto selector = Make({0.25f, 0.75f});
    auto window = std::make_unique<TestWindow>(*selector);
    InputDriver mouse(*window);
    mouse.Play("press; drag 30 0", mouse.PointOf(*selector, {100, kStripY}));
    EXPECT_EQ(generator.OpenGestures(), 1);
    // The window goes first because it was made on the selector. The mouse driver still refers to
    // the window and must not be used after this line.
    window.reset();
    selector.reset();
    EXPECT_EQ(generator.OpenGestures(), 0);
}

// Shading covers the child outside the two markers, here left of x = 100 and right of x = 300. Row
// 40 lies on the child, while row 2 lies in the strip with the arrows.
TEST_F(RangeSelectorTest, ShadesOutsideTheZoneAndDrawsMarkers)
{
    auto selector = Make({0.25f, 0.75f});
    const juce::Image shot = selector->createComponentSnapshot(selector->getLocalBounds(), true, 1.0f);
    EXPECT_GT(shot.getPixelAt(50, 40).getAlpha(), 0) << "shaded left of the start";
    EXPECT_GT(shot.getPixelAt(350, 40).getAlpha(), 0) << "shaded right of the end";
    EXPECT_EQ(shot.getPixelAt(200, 40).getAlpha(), 0) << "the zone is clear";
    EXPECT_EQ(shot.getPixelAt(100, 2), juce::Colours::blue) << "the start's arrow";
    TestWindow(*selector).SaveSnapshot("range_selector_arrows.png");

    // Shading belongs to a pair of markers, so x = 50 must stay transparent although it is left of
    // the first one.
    auto three = Make({0.25f, 0.5f, 0.75f});
    const juce::Image plain = three->createComponentSnapshot(three->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(plain.getPixelAt(50, 40).getAlpha(), 0) << "no shading with three markers";

    // A first marker image stands right of its position, a second one left; both stay inside.
    const juce::Image left = MakeStateImage(ButtonState::kOn, 12, 10);
    const juce::Image right = MakeStateImage(ButtonState::kOff, 12, 10);
    // Markers at the extreme values show why the sides differ: the 12 pixel images cover x = 0 to
    // 11 and x = 388 to 399, and drawn the other way round they would fall outside the selector.
    auto imaged = Make({0.0f, 1.0f}, {left, right});
    const juce::Image marked = imaged->createComponentSnapshot(imaged->getLocalBounds(), true, 1.0f);
    EXPECT_EQ(StateOfColour(marked.getPixelAt(5, 30)), static_cast<int>(ButtonState::kOn));
    EXPECT_EQ(StateOfColour(marked.getPixelAt(kWidth - 5, 30)), static_cast<int>(ButtonState::kOff));
}

// Builds the selector by hand because Make adds the child whose absence is tested. The exception
// comes from InitAfterChildrenBuilt; the constructor, outside the try block, has to succeed.
TEST_F(RangeSelectorTest, MissingChildEndsTheBuild)
{
    generator.DefineContinuous(kStart, 0.1f);
    generator.DefineContinuous(kEnd, 0.2f);
    RangeSelector selector("Sel", &generator, {kStart, kEnd}, {});
    try {
        selector.InitAfterChildrenBuilt();
        ADD_FAILURE() << "no exception";
    } catch (const Tessoly::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Midi Zone should have a keyboard child name Sel_Child"),
                  std::string::npos);
    }
}
