// The editor view in process: its size before it is attached, a missing or failing layout
// (created, attached, nothing shown), the parameter dump of the plug-in's builder.
#include "BuilderFixture.h"

#include "jucedwrapperlib/src/JucedBaseView.h"

#include "pluginterfaces/gui/iplugview.h"

#include <dlfcn.h>

using namespace BuilderTest;
using namespace Steinberg;
using Tessoly::JucedWrapperLib::JucedBaseView;

namespace {

// A run loop that only records: JUCE runs on the test's own loop here.
class RecordingFrame : public IPlugFrame, public Linux::IRunLoop {
public:
    // Refuses every resize, so the sizes these tests read are never the result of the frame
    // granting one.
    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultOk; }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler*) override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The two bases are separate subobjects with different addresses, so each branch casts
        // before storing. An id other than the run loop's, known or not, gets the IPlugFrame
        // pointer.
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // The count is constant because the fixture owns the frame as a member; a release must never
    // delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// As a host does: X errors are reported, not fatal (under Xvfb some atoms JUCE sets are missing).
int IgnoreXError(void*, void*) { return 0; }

// Loads Xlib at run time, so the test does not link to it and simply goes on without a handler
// where the library or symbol is absent. The handler is process-wide and replaces Xlib's default
// one, which ends the process.
void TolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW))
        if (auto set = reinterpret_cast<Handler (*)(Handler)>(dlsym(x11, "XSetErrorHandler")))
            set(&IgnoreXError);
}

class ViewInProcessTest : public BuilderFixture {
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so an X error raised during it is already tolerated.
        TolerateXErrors();
        BuilderFixture::SetUp();
    }

    // The caller owns the returned view and must release it. The 600 by 300 rectangle differs from
    // the layout's 480 by 240 on purpose: the size test can then tell which of the two was used.
    JucedBaseView* Create(const std::string& layout)
    {
        return static_cast<JucedBaseView*>(JucedBaseView::Create(mController, ViewRect(0, 0, 600, 300), layout));
    }
    static std::string SmallLayout()
    {
        return TestSupport::WriteFile(TestSupport::MakeTempFolder("view_layout"), "small_gui.xml",
                                      R"(<rootnode><components x="0" y="0" w="480" h="240">
                                         <label title="L" x="0" y="0" w="100" h="20" text="x"/>
                                         <knob title="K" param="Swell" style="kVerticalFader" x="0" y="40" w="20" h="80"/>
                                         </components></rootnode>)");
    }

    RecordingFrame mFrame;
    TestSupport::LogCapture mLog{"view error\ngui error\n"};
};

TEST_F(ViewInProcessTest, HasTheLayoutsSizeBeforeItIsAttached)
{
    JucedBaseView* view = Create(SmallLayout());
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_TRUE(view->BuildSucceeded());
    EXPECT_EQ(size.getWidth(), 480) << "the layout's size, not the controller's first rectangle";
    EXPECT_EQ(size.getHeight(), 240);
    // This view was never attached, so it is released without a call to removed().
    view->release();
}

TEST_F(ViewInProcessTest, AMissingLayoutGivesAViewThatShowsNothing)
{
    // An absolute path and a bare file name are both tried, and each must end in the same empty
    // view.
    for (const std::string& layout : {std::string("/nonexistent/layout_gui.xml"), std::string("no_such_layout.xml")}) {
        SCOPED_TRACE(layout);
        // In process the view shares this test's JUCE: the host window is made anew each time.
        juce::Component hostWindow;
        hostWindow.setSize(300, 200);
        // A JUCE component has a native window handle only once it is on the desktop, so this must
        // precede getWindowHandle() below.
        hostWindow.addToDesktop(0);
        JucedBaseView* view = Create(layout);
        ASSERT_NE(view, nullptr);
        // A failed build is reported here and not by a null view, so a caller has to ask for it.
        EXPECT_FALSE(view->BuildSucceeded());
        // The frame is handed over before attaching, since on Linux it is also where a view finds
        // the host's run loop.
        view->setFrame(&mFrame);
        EXPECT_EQ(view->attached(hostWindow.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk)
            << (mLog.Lines().empty() ? std::string() : mLog.Lines().back());
        EXPECT_TRUE(view->GetRootComponent()->isOnDesktop());
        // The root has joined the desktop but stays hidden: attaching succeeds and the user sees
        // nothing.
        EXPECT_FALSE(view->GetRootComponent()->isVisible());
        // Must run while hostWindow is alive; that component is destroyed at the end of each pass,
        // after the view's release.
        EXPECT_EQ(view->removed(), kResultOk);
        EXPECT_FALSE(view->GetRootComponent()->isOnDesktop()) << "the root outlived its host window";
        view->setFrame(nullptr);
        view->release();
    }
}

TEST_F(ViewInProcessTest, TheParameterDumpListsHostThenInternalParameters)
{
    const std::string dump = mBuilder->ParameterInfos(false);
    EXPECT_NE(dump.find("Param: Swell                - Id:68     - Val: "), std::string::npos) << dump.substr(0, 400);
    EXPECT_NE(dump.find(" ---- Wah\n"), std::string::npos);
    EXPECT_EQ(dump.find("MIDI CC helper "), std::string::npos);
    EXPECT_NE(mBuilder->ParameterInfos(true).find("MIDI CC helper "), std::string::npos);
    // Internal ids print as signed numbers, after every host-visible one.
    const size_t internal = dump.find("Param: MIDI Assign          - Id:-2147483647");
    // Has to stop the test on failure: npos is the largest size_t, so the comparison below would
    // pass if the entry were missing. The id is 0x80000001 read as signed, 2147483649 - 4294967296
    // = -2147483647.
    ASSERT_NE(internal, std::string::npos);
    EXPECT_GT(internal, dump.find("Param: Swell "));
}

} // namespace
