// The editor view in an X11 host of our own: embedding in the host's window, the host's run
// loop driving JUCE, refusal of hosts it cannot live in, sizes, re-parenting.
#include "harness/EditorBundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

using namespace Steinberg;
using EditorTest::EditorInstance;

namespace {

constexpr uint32_t kUnpainted = 0xff00ff; // the host window's own background

// The comparison is exact, so a pixel the editor blends even slightly over the background no
// longer counts; a count of 0 means that no pixel kept the bare colour.
size_t CountUnpainted(const std::vector<uint32_t>& pixels)
{
    return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), kUnpainted));
}

class ViewTest : public EditorTest::FactoryTest {};

TEST_F(ViewTest, EmbedsInTheHostWindowAndPaints)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    ASSERT_EQ(editor.OpenEditor(), kResultOk);
    ViewRect size;
    ASSERT_EQ(editor.View()->getSize(&size), kResultOk);
    ASSERT_GT(size.getWidth(), 0);
    ASSERT_GT(size.getHeight(), 0);
    // The host window takes the view's own size before the capture. Were it larger, the strip
    // beyond the editor would keep the background colour and fail the count of 0 below.
    editor.Window().Resize(size.getWidth(), size.getHeight());
    // The editor paints from the host loop on this thread, so without this pumping the capture
    // could come before the first paint.
    editor.Frame().Pump(500);
    EXPECT_EQ(editor.Window().ChildCount(), 1);

    std::filesystem::create_directories(ZEM_TEST_OUTPUT_DIR);
    const std::string shot = std::string(ZEM_TEST_OUTPUT_DIR) + "/editor_in_host.png";
    ASSERT_TRUE(editor.Window().SaveScreenshot(shot));
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> pixels = editor.Window().Capture(w, h);
    ASSERT_FALSE(pixels.empty());
    const size_t unpainted = CountUnpainted(pixels);
    EXPECT_EQ(unpainted, 0u) << "the editor leaves parts of its area unpainted: " << shot;

    editor.CloseEditor();
    editor.Frame().Pump(100);
    EXPECT_EQ(editor.Window().ChildCount(), 0) << "the editor's window outlives its removal";
}

// The view comes straight from the controller and not from OpenEditor, so the refused attached()
// calls run on a view that was not attached before, and the test releases it itself.
TEST_F(ViewTest, AcceptsOnlyX11Embedding)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    IPlugView* view = editor.Plugin().mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    for (FIDString other : {kPlatformTypeHWND, kPlatformTypeNSView, kPlatformTypeHIView, "nonsense"})
        EXPECT_EQ(view->isPlatformTypeSupported(other), kResultFalse) << other;
    EXPECT_EQ(view->isPlatformTypeSupported(nullptr), kResultFalse);
    // The frame is set first, so that the refusals below come from the wrong platform type and
    // from the null parent, not from a missing frame.
    view->setFrame(&editor.Frame());
    EXPECT_EQ(view->attached(editor.Window().Handle(), kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(editor.Window().ChildCount(), 0);
    EXPECT_EQ(editor.Frame().DescriptorCount(), 0u);
    view->setFrame(nullptr);
    view->release();
}

TEST_F(ViewTest, RefusesAHostWithoutRunLoop)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    // The run loop is withdrawn before the editor opens; done afterwards, the view would already
    // have attached as in the first test.
    editor.Frame().SetOfferRunLoop(false);
    EXPECT_EQ(editor.OpenEditor(), kResultFalse);
    editor.Frame().Pump(50);
    EXPECT_EQ(editor.Window().ChildCount(), 0) << "a refused editor must not show a frozen window";
}

TEST_F(ViewTest, RegistersWithTheRunLoopWhileAttachedOnly)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    ASSERT_EQ(editor.OpenEditor(), kResultOk);
    editor.Frame().Pump(100);
    // JUCE's message queue and its display connection at least.
    EXPECT_GE(editor.Frame().DescriptorCount(), 2u);
    EXPECT_EQ(editor.Frame().HandlerCount(), 1u);
    // Every descriptor is served by the host's loop: no timer wakes an idle editor.
    EXPECT_EQ(editor.Frame().TimerCount(), 0u);
    // Removed directly and not by CloseEditor, because the same view is attached again below.
    ASSERT_EQ(editor.View()->removed(), kResultOk);
    // No pumping stands between removed() and these counts: the registrations must be gone when
    // removed() returns.
    EXPECT_EQ(editor.Frame().DescriptorCount(), 0u);
    EXPECT_EQ(editor.Frame().TimerCount(), 0u);
    // Attached again, it registers again.
    ASSERT_EQ(editor.View()->attached(editor.Window().Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_GE(editor.Frame().DescriptorCount(), 2u);
    EXPECT_EQ(editor.Frame().TimerCount(), 0u);
}

TEST_F(ViewTest, ServesDescriptorsTheHostRefusesFromAFallbackTimer)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    editor.Frame().SetRefuseDescriptors(true);
    ASSERT_EQ(editor.OpenEditor(), kResultOk);
    EXPECT_EQ(editor.Frame().DescriptorCount(), 0u);
    // With no descriptor taken, exactly one timer stands in for all of them; a host that takes the
    // descriptors sees no timer.
    EXPECT_EQ(editor.Frame().TimerCount(), 1u);
    ViewRect size;
    ASSERT_EQ(editor.View()->getSize(&size), kResultOk);
    editor.Window().Resize(size.getWidth(), size.getHeight());
    // Only the timer drives JUCE here, and the editor still paints.
    editor.Frame().Pump(800);
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> pixels = editor.Window().Capture(w, h);
    ASSERT_FALSE(pixels.empty());
    const size_t unpainted = CountUnpainted(pixels);
    // Less strict than the full paint asked for with descriptors: of a 700 by 400 capture, 280000
    // pixels, fewer than 28000 may still be bare.
    EXPECT_LT(unpainted, pixels.size() / 10);
    ASSERT_EQ(editor.View()->removed(), kResultOk);
    EXPECT_EQ(editor.Frame().TimerCount(), 0u);
}

TEST_F(ViewTest, MovesToANewParentWithoutDuplicates)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    ASSERT_EQ(editor.OpenEditor(), kResultOk);
    editor.Frame().Pump(100);
    ASSERT_EQ(editor.Window().ChildCount(), 1);

    // Declared after `editor`, this window is destroyed before it, so the view must have left it
    // by the end of the test; the last attached() takes it back to the first window.
    EditorTest::HostWindow other(640, 480);
    IPlugView* view = editor.View();
    ASSERT_EQ(view->removed(), kResultOk);
    ASSERT_EQ(view->attached(other.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    editor.Frame().Pump(100);
    EXPECT_EQ(editor.Window().ChildCount(), 0);
    EXPECT_EQ(other.ChildCount(), 1);
    // Attached twice without removal: still one window, in the latest parent.
    ASSERT_EQ(view->attached(editor.Window().Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    editor.Frame().Pump(100);
    EXPECT_EQ(editor.Window().ChildCount(), 1);
    EXPECT_EQ(other.ChildCount(), 0);
    EXPECT_EQ(editor.Frame().HandlerCount(), 1u);
}

// The size calls run on a view that is never attached, so they must work without a parent window
// or a frame.
TEST_F(ViewTest, SizesFromTheLayoutAndFollowsTheHost)
{
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    IPlugView* view = editor.Plugin().mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    const int layoutWidth = size.getWidth();
    const int layoutHeight = size.getHeight();
    EXPECT_GT(layoutWidth, 0);

    EXPECT_EQ(view->canResize(), kResultTrue);
    ViewRect wanted(10, 20, 10 + 700, 20 + 400); // only the size counts
    EXPECT_EQ(view->checkSizeConstraint(&wanted), kResultTrue);
    // The rectangle runs from (10, 20) to (710, 420), and getSize gives back (0, 0, 700, 400): the
    // view keeps the extent and drops the offset.
    EXPECT_EQ(view->onSize(&wanted), kResultOk);
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.getWidth(), 700);
    EXPECT_EQ(size.getHeight(), 400);
    EXPECT_EQ(view->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(view->onSize(nullptr), kInvalidArgument);
    (void)layoutHeight;
    view->release();
}

} // namespace
