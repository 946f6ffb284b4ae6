// The editor's life in a host: several instances share one GUI runtime that starts with the
// first editor and ends after the last, in any closing order; open/close cycles leave no
// thread, descriptor or window behind; a controller that ends before its view is harmless.
#include "harness/EditorBundle.h"

#include <gtest/gtest.h>

using namespace Steinberg;
using EditorTest::EditorInstance;

namespace {

constexpr const char* kRuntimeStarted = "starting the GUI runtime";
constexpr const char* kRuntimeEnded = "ending the GUI runtime";

class LifecycleTest : public EditorTest::FactoryTest {};

class TwoEditorsTest : public LifecycleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoEditorsTest, ShareOneRuntimeStartedAndEndedOnce)
{
    const bool firstClosesFirst = GetParam();
    const size_t offset = EditorTest::LogSize();
    {
        EditorInstance a(mFactory);
        EditorInstance b(mFactory);
        ASSERT_TRUE(a.Ok() && b.Ok());
        ASSERT_EQ(a.OpenEditor(), kResultOk);
        a.Frame().Pump(100);
        ASSERT_EQ(b.OpenEditor(), kResultOk);
        b.Frame().Pump(100);
        EXPECT_EQ(a.Window().ChildCount(), 1);
        EXPECT_EQ(b.Window().ChildCount(), 1);

        EditorInstance& first = firstClosesFirst ? a : b;
        EditorInstance& second = firstClosesFirst ? b : a;
        first.CloseEditor();
        // The other editor still runs on the shared runtime.
        second.Frame().Pump(100);
        EXPECT_EQ(second.Window().ChildCount(), 1);
        EXPECT_EQ(EditorTest::Count(EditorTest::ReadLog(offset), kRuntimeEnded), 0u);
        second.CloseEditor();
    }
    const std::string log = EditorTest::ReadLog(offset);
    EXPECT_EQ(EditorTest::Count(log, kRuntimeStarted), 1u) << log;
    EXPECT_EQ(EditorTest::Count(log, kRuntimeEnded), 1u) << log;
}

INSTANTIATE_TEST_SUITE_P(ClosingOrder, TwoEditorsTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? "FirstOpenedClosesFirst" : "LastOpenedClosesFirst";
});

TEST_F(LifecycleTest, OpenCloseCyclesLeaveNothingBehind)
{
    constexpr int kCycles = 50;
    EditorInstance editor(mFactory);
    ASSERT_TRUE(editor.Ok());
    // One cycle first: what the process keeps once (the module's caches) is not a leak.
    ASSERT_EQ(editor.OpenEditor(), kResultOk);
    editor.Frame().Pump(50);
    editor.CloseEditor();
    const int threads = EditorTest::ThreadCount();
    const int descriptors = EditorTest::OpenDescriptorCount();

    for (int i = 0; i < kCycles; ++i) {
        ASSERT_EQ(editor.OpenEditor(), kResultOk) << "cycle " << i;
        editor.Frame().Pump(20);
        ASSERT_EQ(editor.Window().ChildCount(), 1) << "cycle " << i;
        editor.CloseEditor();
        ASSERT_EQ(editor.Window().ChildCount(), 0) << "cycle " << i;
        ASSERT_EQ(editor.Frame().DescriptorCount(), 0u) << "cycle " << i;
        ASSERT_EQ(editor.Frame().TimerCount(), 0u) << "cycle " << i;
    }
    EXPECT_EQ(EditorTest::ThreadCount(), threads);
    EXPECT_EQ(EditorTest::OpenDescriptorCount(), descriptors);
}

TEST_F(LifecycleTest, AViewOutlivingItsControllerIsHarmless)
{
    auto editor = std::make_unique<EditorInstance>(mFactory);
    ASSERT_TRUE(editor->Ok());
    IPlugView* view = editor->Plugin().mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    view->addRef(); // the host keeps the view past the end of the instance
    editor.reset(); // terminates and releases the controller (the frame goes too)
    ViewRect size;
    EXPECT_EQ(view->getSize(&size), kResultOk);
    view->release();
    EXPECT_EQ(view->release(), 0u);
}

} // namespace
