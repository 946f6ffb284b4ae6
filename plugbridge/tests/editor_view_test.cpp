// The hosted editor view in the AAX window: order of attaching and taking down, the frame's
// resize and its run loop.
#include "plugbridge/src/vst3/CPlugFrame.h"
#include "plugbridge/src/vst3/EmbeddedView.h"

#include "platform/aax/AAX_IHost.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Tessoly::Plugbridge;
using namespace Steinberg;

namespace {

// Checks EmbeddedView and CPlugFrame without a display, by placing recording objects on both sides
// of them. Window keeps the sizes it is asked for and hands out a made-up pointer that must not be
// followed, RecordingView logs the calls it gets as strings, and Handler counts run loop
// callbacks. The tests compare these logs and the reference counts with exact values, so both the
// order of calls and the balance of references are checked. The doubles live on the stack, so
// their release only counts.
struct Window : AAX_IViewContainer {
    std::vector<AAX_Point> sizes;
    int32_t GetType() override { return AAX_eViewContainer_Type_X11; }
    void* GetPtr() override { return reinterpret_cast<void*>(uintptr_t{0x24}); }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
};

// Records each call with whether it had a frame, and checks that a frame it holds is alive.
class RecordingView : public IPlugView {
public:
    std::vector<std::string> calls;
    // A counted reference: setFrame takes it and gives it back.
    IPlugFrame* frame = nullptr;
    // Starts at 1 for the test's own hold, so a balanced user leaves it at 1.
    uint32 refs = 1;
    bool deleted = false;

    void Note(const std::string& call)
    {
        if (frame != nullptr) {
            // A dead frame would fault here under the sanitizer.
            frame->addRef();
            frame->release();
        }
        calls.push_back(call + (frame != nullptr ? "+frame" : ""));
    }
    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        // Building a string compares the characters, not the pointers. Any type but X11 embedding
        // is refused, which the HWND test relies on.
        return std::string(type) == kPlatformTypeX11EmbedWindowID ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void*, FIDString) override
    {
        Note("attached");
        return kResultOk;
    }
    tresult PLUGIN_API removed() override
    {
        Note("removed");
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* size) override
    {
        *size = ViewRect(0, 0, 600, 300);
        return kResultOk;
    }
    tresult PLUGIN_API onSize(ViewRect*) override
    {
        Note("onSize");
        return kResultOk;
    }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* f) override
    {
        // The new frame is referenced before the old one is released, so setting the same frame
        // again cannot drop its count to zero in between.
        if (f != nullptr)
            f->addRef();
        if (frame != nullptr)
            frame->release();
        frame = f;
        // Logged directly instead of through Note, so the entry carries no frame suffix.
        calls.push_back(f != nullptr ? "setFrame" : "setFrame(null)");
        return kResultOk;
    }
    tresult PLUGIN_API canResize() override { return kResultTrue; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override { return *obj = nullptr, kNoInterface; }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override
    {
        // Only marks the end, since deleting a stack object would be an error.
        if (--refs == 0)
            deleted = true;
        return refs;
    }
};

TEST(EditorView, FrameIsSetBeforeAttachingAndTakenDownInReverse)
{
    RecordingView view;
    Window window;
    {
        EmbeddedView editor;
        view.addRef(); // the reference the editor takes over
        editor.Adopt(&view);
        ASSERT_TRUE(editor.Attach(&window, kPlatformTypeX11EmbedWindowID));
        ASSERT_EQ(window.sizes.size(), 1u);
        EXPECT_EQ(window.sizes[0].horz, 600.f);
        EXPECT_EQ(window.sizes[0].vert, 300.f);
        // Reopening in another window re-attaches the same view.
        Window second;
        ASSERT_TRUE(editor.Attach(&second, kPlatformTypeX11EmbedWindowID));
        editor.Close();
        EXPECT_FALSE(editor.HasView());
    }
    // One row per window. Attaching to the second window first takes the view out of the first,
    // and Close adds the last two entries. The suffix on removed shows that the frame is still set
    // at that moment. The list is compared after the editor has gone, so its destructor must add
    // no further calls.
    const std::vector<std::string> expected = {"setFrame", "attached+frame", "removed+frame", "setFrame(null)",
                                               "setFrame", "attached+frame", "removed+frame", "setFrame(null)"};
    EXPECT_EQ(view.calls, expected);
    EXPECT_EQ(view.refs, 1u) << "the editor gave back exactly its own reference";
}

TEST(EditorView, AViewThatRefusesThePlatformStaysDetached)
{
    // Declared before the editor, so it is destroyed after it and the editor can still release it.
    RecordingView view;
    Window window;
    EmbeddedView editor;
    view.addRef();
    editor.Adopt(&view);
    EXPECT_FALSE(editor.Attach(&window, kPlatformTypeHWND));
    EXPECT_FALSE(editor.IsAttached());
    // The refusal comes before any setFrame or attached call, so there is nothing to undo.
    EXPECT_TRUE(view.calls.empty());
    // The platform type is one the view accepts, so it is the null window that makes this fail.
    EXPECT_FALSE(editor.Attach(nullptr, kPlatformTypeX11EmbedWindowID));
}

TEST(EditorView, FrameResizesTheWindowAndTellsTheView)
{
    Window window;
    RecordingView view;
    // Made with new and given up only through release, as its lifetime follows its reference
    // count.
    auto* frame = new CPlugFrame(&window);
    ViewRect rect(0, 0, 640, 360);
    EXPECT_EQ(frame->resizeView(&view, &rect), kResultOk);
    ASSERT_EQ(window.sizes.size(), 1u);
    EXPECT_EQ(window.sizes[0].horz, 640.f);
    EXPECT_EQ(window.sizes[0].vert, 360.f);
    // The entry has no frame suffix because setFrame was never called on this view.
    EXPECT_EQ(view.calls, std::vector<std::string>{"onSize"});
    void* runLoop = nullptr;
    ASSERT_EQ(frame->queryInterface(Linux::IRunLoop::iid, &runLoop), kResultOk);
    // The count goes from 1 to 2 with the successful queryInterface, so the two releases return 1
    // and then 0.
    EXPECT_EQ(frame->release(), 1u);
    EXPECT_EQ(frame->release(), 0u);
}

// One object acts as both event and timer handler with a single count, so refs shows the
// references from both registrations together.
class Handler : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
    int fdCalls = 0, timerCalls = 0;
    CPlugFrame* unregisterFrom = nullptr;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override
    {
        ++fdCalls;
        // Takes the waiting byte out of the pipe. Left there, it would keep the descriptor
        // readable and later ticks would call the handler again.
        char byte;
        (void)::read(fd, &byte, 1);
        // Changes the frame's list of handlers while Pump is still calling one of them.
        if (unregisterFrom != nullptr)
            unregisterFrom->unregisterEventHandler(this);
    }
    void PLUGIN_API onTimer() override { ++timerCalls; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override { return *obj = nullptr, kNoInterface; }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    uint32 refs = 1;
};

TEST(EditorView, RunLoopCallsReadyHandlersAndDueTimersAtEachTick)
{
    Window window;
    auto* frame = new CPlugFrame(&window);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    Handler handler;
    ASSERT_EQ(frame->registerEventHandler(&handler, pipeEnds[0]), kResultTrue);
    ASSERT_EQ(frame->registerTimer(&handler, 10), kResultTrue);
    frame->Pump();
    EXPECT_EQ(handler.fdCalls, 0) << "nothing to read yet";
    ASSERT_EQ(::write(pipeEnds[1], "x", 1), 1);
    // Longer than the 10 ms interval, so the timer is due at the next Pump, which must call it
    // once.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    frame->Pump();
    EXPECT_EQ(handler.fdCalls, 1);
    EXPECT_EQ(handler.timerCalls, 1);
    // A handler may unregister itself while it runs.
    handler.unregisterFrom = frame;
    ASSERT_EQ(::write(pipeEnds[1], "y", 1), 1);
    frame->Pump();
    EXPECT_EQ(handler.fdCalls, 2);
    EXPECT_EQ(frame->CountHandlers(), 0u);
    ASSERT_EQ(frame->unregisterTimer(&handler), kResultTrue);
    // The first call removed the timer, so a repeated one finds nothing and reports false.
    EXPECT_EQ(frame->unregisterTimer(&handler), kResultFalse);
    // Both registrations have ended, one from inside the callback and one above, and only the
    // test's own reference is left.
    EXPECT_EQ(handler.refs, 1u);
    // A view that forgets to unregister gets its references back when the frame goes.
    frame->registerTimer(&handler, 50);
    frame->release();
    EXPECT_EQ(handler.refs, 1u);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

} // namespace
