// The zoomable view: its zoom buttons, Ctrl-drag zoom on either axis, the Ctrl double click
// that fits the content back, the lower bound of the view's size and the upper bound that keeps
// repeated zooming finite, and a view whose attached component is missing.
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ZoomableComponent.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
constexpr int kButtonSide = 16;

// Returns a plain pointer that the caller must hand on; ZoomStage passes it to the view with
// AddChild and does not delete it.
Button* MakeZoomButton(const std::string& name)
{
    return new Button(name, MakeStateImage(ButtonState::kOn, kButtonSide, kButtonSide),
                      MakeStateImage(ButtonState::kHoverOn, kButtonSide, kButtonSide),
                      MakeStateImage(ButtonState::kOff, kButtonSide, kButtonSide),
                      MakeStateImage(ButtonState::kHoverOff, kButtonSide, kButtonSide), false);
}

// A zoomable view of `view` showing "Wave" of `content`, with both zoom buttons, in a window.
struct ZoomStage {
    // The order matters: size and children come first, then InitAfterChildrenBuilt, which looks up
    // the child named "Wave" and puts it into the viewport. The name given to the attached
    // component must equal the second name given to `zoom`.
    ZoomStage(juce::Rectangle<int> view, juce::Rectangle<int> content) : zoom("Zoom", "Wave")
    {
        zoom.setSize(view.getWidth(), view.getHeight());
        attached = new SmartComponent("Wave");
        attached->setBounds(content);
        // Two separate registrations: this makes it a JUCE child, while AddChild enters it among
        // the children that the view knows by name.
        zoom.addAndMakeVisible(attached);
        zoom.AddChild(attached);
        zoomIn = MakeZoomButton("h_zoom_in");
        zoomOut = MakeZoomButton("h_zoom_out");
        // The buttons sit in the top right corner; in a view 400 wide they start at 368 and 384.
        // The default drag point (20, 100) stays clear of them.
        zoomIn->setTopLeftPosition(view.getWidth() - 2 * kButtonSide, 0);
        zoomOut->setTopLeftPosition(view.getWidth() - kButtonSide, 0);
        for (Button* b : {zoomIn, zoomOut}) {
            zoom.addAndMakeVisible(b);
            zoom.AddChild(b);
        }
        zoom.InitAfterChildrenBuilt();
        window = std::make_unique<TestWindow>(zoom);
        mouse = std::make_unique<InputDriver>(*window);
    }
    void Click(Button& button)
    {
        mouse->Pause();
        mouse->Click(mouse->CentreOf(button));
    }
    // A press on the content at (x, y) of the view, drags by dy pixels each, release.
    void Drag(int modifiers, std::vector<int> dys, juce::Point<int> at = {20, 100})
    {
        mouse->Pause();
        // The keys go down before the press and up after the release, so the whole drag sees the
        // same modifiers.
        mouse->HoldKeys(modifiers);
        mouse->Press(at);
        for (int dy : dys)
            mouse->DragBy(0, dy);
        mouse->Release();
        mouse->ReleaseKeys();
    }

    ZoomableComponent zoom;
    SmartComponent* attached;
    Button* zoomIn;
    Button* zoomOut;
    // Declared after `zoom`, so that destruction runs from the driver to the window and then to
    // the view, and nothing outlives what it refers to.
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<InputDriver> mouse;
};

constexpr int kCtrl = juce::ModifierKeys::ctrlModifier;
constexpr int kShift = juce::ModifierKeys::shiftModifier;

class ZoomableTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
};
} // namespace

TEST_F(ZoomableTest, ContentIsShownInTheViewportWithTheButtonsAbove)
{
    ZoomStage stage({0, 0, 400, 200}, {0, 0, 400, 200});
    juce::Viewport& viewport = stage.zoom.GetViewport();
    EXPECT_EQ(viewport.getViewedComponent(), stage.attached);
    EXPECT_EQ(viewport.getBounds(), stage.zoom.getLocalBounds());
    const auto& children = stage.zoom.getChildren();
    // JUCE paints children with a higher index later, so a button behind the viewport in this
    // order would be covered by the content.
    EXPECT_GT(children.indexOf(stage.zoomIn), children.indexOf(&viewport));
    EXPECT_GT(children.indexOf(stage.zoomOut), children.indexOf(&viewport));
}

TEST_F(ZoomableTest, ButtonsZoomHorizontallyNeverBelowTheView)
{
    ZoomStage stage({0, 0, 400, 200}, {0, 0, 400, 200});
    // The content is already as wide as the view. 400 x 0.9 would be 360, so the lower bound holds
    // it at 400.
    stage.Click(*stage.zoomOut);
    EXPECT_EQ(stage.attached->getWidth(), 400);
    stage.Click(*stage.zoomIn);
    // Each step multiplies the current width by 1.1: 400 gives 440, then 484. A step in and a step
    // out therefore do not cancel out.
    EXPECT_EQ(stage.attached->getWidth(), 440);
    stage.Click(*stage.zoomIn);
    EXPECT_EQ(stage.attached->getWidth(), 484);
    stage.Click(*stage.zoomOut);
    EXPECT_EQ(stage.attached->getWidth(), 435); // 484 x 0.9 = 435.6, truncated
    EXPECT_EQ(stage.attached->getHeight(), 200);
}

TEST_F(ZoomableTest, CtrlDragZoomsAndCtrlDoubleClickFitsBack)
{
    ZoomStage stage({0, 0, 300, 200}, {0, 0, 500, 200});
    // The factor is the drag distance over a height, plus 1. That height is 200 here, and 100 in
    // the vertical test below.
    stage.Drag(kCtrl, {40});
    EXPECT_EQ(stage.attached->getWidth(), 600); // 40 / 200 + 1 = 1.2
    stage.Drag(kCtrl, {-40});
    EXPECT_EQ(stage.attached->getWidth(), 480); // 0.8
    stage.Drag(0, {60, -30});                   // without Ctrl: nothing
    EXPECT_EQ(stage.attached->getBounds(), juce::Rectangle<int>(0, 0, 480, 200));
    stage.mouse->Pause();
    // Without Ctrl a double click must leave the zoom alone; the same click with Ctrl then fits
    // the content to 300 x 200.
    stage.mouse->DoubleClick({20, 100});
    EXPECT_EQ(stage.attached->getWidth(), 480);
    stage.mouse->Pause();
    stage.mouse->HoldKeys(kCtrl);
    stage.mouse->DoubleClick({20, 100});
    stage.mouse->ReleaseKeys();
    EXPECT_EQ(stage.attached->getBounds(), stage.zoom.getLocalBounds());
}

TEST_F(ZoomableTest, CtrlShiftDragZoomsVerticallyCentred)
{
    ZoomStage stage({0, 0, 100, 100}, {0, 0, 100, 100});
    // 50 / 100 + 1 = 1.5 makes the height 150, and the extra 50 is split evenly, so y is -25. The
    // press is at (20, 20) because the default y of 100 would fall outside this view.
    stage.Drag(kCtrl | kShift, {50}, {20, 20});
    EXPECT_EQ(stage.attached->getHeight(), 150);
    EXPECT_EQ(stage.attached->getY(), -25);
    EXPECT_EQ(stage.attached->getWidth(), 100);
}

TEST_F(ZoomableTest, ZoomHasAnUpperBound)
{
    ZoomStage stage({0, 0, 300, 200}, {0, 0, 300, 200});
    // The bound is a multiple of the view's extent, so it differs per axis.
    const int widest = ZoomableComponent::MaxExtent(300);
    const int tallest = ZoomableComponent::MaxExtent(200);
    EXPECT_EQ(widest, 300 * ZoomableComponent::kMaxZoomFactor);
    // At 1.1 per step, 200 steps would multiply the width by about 190 million, far beyond what an
    // int can hold, so the bound has to apply along the way.
    for (int i = 0; i < 200; ++i)
        stage.zoom.Zoom(ZoomableComponent::kAxisHorizontal, ZoomableComponent::kZoomInFactor);
    EXPECT_EQ(stage.attached->getWidth(), widest);

    // Infinity and 1e30 stop at the upper bound. NaN, a negative factor and the unknown axis 2
    // leave 300 x 200. Converting NaN or a too large float to int is undefined in C++, so such
    // values must be dealt with before the conversion.
    const struct {
        int axis;
        float factor;
        int width, height;
    } cases[] = {
        {ZoomableComponent::kAxisHorizontal, std::numeric_limits<float>::infinity(), widest, 200},
        {ZoomableComponent::kAxisHorizontal, std::numeric_limits<float>::quiet_NaN(), 300, 200},
        {ZoomableComponent::kAxisHorizontal, -3.0f, 300, 200},
        {ZoomableComponent::kAxisVertical, 1e30f, 300, tallest},
        {ZoomableComponent::kAxisVertical, std::numeric_limits<float>::quiet_NaN(), 300, 200},
        {2, 10.0f, 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.axis) + " x " + std::to_string(c.factor));
        // Each row starts from 300 x 200; otherwise it would inherit the extent left by the row
        // before, or by the 200 steps above.
        stage.zoom.ResetZoom();
        stage.zoom.Zoom(c.axis, c.factor);
        EXPECT_EQ(stage.attached->getWidth(), c.width);
        EXPECT_EQ(stage.attached->getHeight(), c.height);
    }
    // A very long Ctrl-drag, then a Ctrl+Shift-drag on a flat content: still bounded.
    stage.zoom.ResetZoom();
    // 100000 / 200 + 1 = 501 would ask for 300 x 501 = 150300 pixels.
    stage.Drag(kCtrl, {100000});
    EXPECT_LE(stage.attached->getWidth(), widest);
    // Height 0 is the awkward case: scaling it gives 0 again, and it cannot serve as a divisor.
    // The result must still lie between the view's 200 and the upper bound.
    stage.attached->setSize(300, 0);
    stage.Drag(kCtrl | kShift, {100}, {20, 20});
    EXPECT_LE(stage.attached->getHeight(), tallest);
    EXPECT_GE(stage.attached->getHeight(), 200);
}

TEST_F(ZoomableTest, WithoutItsAttachedComponentNothingHappens)
{
    LogCapture log;
    // No child is called "Missing", so the viewport is neither shown nor given a parent, and
    // zooming or resetting must cope with having nothing to resize.
    ZoomableComponent zoom("Empty", "Missing");
    zoom.setSize(200, 100);
    zoom.InitAfterChildrenBuilt();
    EXPECT_FALSE(zoom.GetViewport().isVisible());
    EXPECT_EQ(zoom.GetViewport().getParentComponent(), nullptr);
    EXPECT_NO_THROW(zoom.Zoom(ZoomableComponent::kAxisHorizontal, 2.0f));
    EXPECT_NO_THROW(zoom.ResetZoom());
    EXPECT_TRUE(log.Contains("Child Missing not found for component Empty"));

    // The parser takes a mutable buffer, hence a named string and not a literal. It is declared
    // before the document, so it outlives any node that points into it.
    std::string text("<zoomablecomponent attached_comp=\"Wave\"/>");
    Tessoly::XmlDocument document;
    document.parse<0>(text.data());
    // The attribute supplies the name to look for and "Z" the view's own name. The child is added
    // afterwards, so the lookup has to wait for InitAfterChildrenBuilt.
    auto built = ZoomableComponent::CreateFromXML(document.first_node(), "Z");
    auto* wave = new SmartComponent("Wave");
    built->AddChild(wave);
    built->addAndMakeVisible(wave);
    built->InitAfterChildrenBuilt();
    EXPECT_EQ(built->GetViewport().getViewedComponent(), wave);
}
