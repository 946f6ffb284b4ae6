// A smart component under a real mouse: events go in through the desktop window's peer, where
// the X11 handlers hand them to JUCE, so JUCE does its own hit testing, enter/exit and drags.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "jucetessolylib/tests/ui/smart_test_support.h"
#include "jucetessolylib/tests/ui_gui/smart_gui_support.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using smarttest::Near;
using smarttest::Render;
using Tessoly::JuceTessolyLib::DeclarativeUI::ISmartComponentListener;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

const juce::Colour kGreen(0xff00ff00u);
const juce::Colour kRed(0xffff0000u);

// Turns five listener callbacks into words in mEvents, so a test can compare both order and
// counts. A click also runs mOnClick, through which a test changes listeners or deletes the
// component in mid-notification.
class Recorder : public ISmartComponentListener {
public:
    explicit Recorder(std::string name = "Recorder") : ISmartComponentListener(std::move(name)) {}
    void onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent&) override { Note("click", c); }
    void onSmartComponentMouseEnter(SmartComponent* c, const juce::MouseEvent&) override { Note("enter", c); }
    void onSmartComponentMouseExit(SmartComponent* c, const juce::MouseEvent&) override { Note("exit", c); }
    void onSmartComponentMouseUp(SmartComponent* c, const juce::MouseEvent&) override { Note("up", c); }
    void onSmartComponentMouseDrag(SmartComponent* c, const juce::MouseEvent&) override { Note("drag", c); }
    int Count(const std::string& what) const
    {
        return static_cast<int>(std::count(mEvents.begin(), mEvents.end(), what));
    }

    std::vector<std::string> mEvents;
    std::function<void(SmartComponent*)> mOnClick;

private:
    void Note(const std::string& what, SmartComponent* c)
    {
        // The word is stored before the hook runs, and nothing after the hook touches c, so a hook
        // that deletes the component still leaves its click counted.
        mEvents.push_back(what);
        if (what == "click" && mOnClick)
            mOnClick(c);
    }
};

// Diverts URL launching into a list that a test can read. The list is mutable because LaunchUrl is
// a const override.
class Link : public SmartComponent {
public:
    explicit Link(const std::string& name) : SmartComponent(name) {}
    void LaunchUrl(const std::string& url) const override { mLaunched.push_back(url); }
    mutable std::vector<std::string> mLaunched;
};

// A borderless desktop window holding a panel with a component "Pad" and, inside it, "Inner".
class SmartComponentMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWindow.setBounds(0, 0, 200, 100);
        mWindow.addAndMakeVisible(mPad);
        mPad.setBounds(10, 10, 100, 60);
        mPad.addAndMakeVisible(mInner);
        mInner.setBounds(70, 10, 20, 20);
        // The peer exists only from this call on, so getPeer has to come later. Without style
        // flags there is no title bar to offset the coordinates.
        mWindow.addToDesktop(0);
        mWindow.setVisible(true);
        smarttest::PumpMessages();
        mPeer = mWindow.getPeer();
        ASSERT_NE(mPeer, nullptr);
        mPad.AddListener(&mRecorder);
        // JUCE keeps one mouse source for the whole process, so an earlier position would carry
        // over. Starting outside makes the first move onto Pad an enter.
        Leave();
    }
    void TearDown() override
    {
        Leave();
        // mRecorder is declared after mPad and so destroyed before it; unregistering here keeps
        // Pad from holding a pointer to a dead listener.
        mPad.RemoveListener(&mRecorder);
        mWindow.removeFromDesktop();
    }

    // Delivers one event saying where the pointer is and which buttons are held. JUCE compares it
    // with the previous event to tell move, down, drag and up apart, so Release is the same event
    // as Move and differs only by what came before.
    void Send(juce::Point<int> at, int buttons)
    {
        mTime += 20;
        const juce::ModifierKeys mods(buttons);
        juce::ModifierKeys::currentModifiers = mods;
        mPeer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                mTime);
    }
    void Move(juce::Point<int> at) { Send(at, 0); }
    void Press(juce::Point<int> at)
    {
        Move(at);
        Send(at, juce::ModifierKeys::leftButtonModifier);
    }
    void Drag(juce::Point<int> at) { Send(at, juce::ModifierKeys::leftButtonModifier); }
    void Release(juce::Point<int> at) { Send(at, 0); }
    void Click(juce::Point<int> at)
    {
        Press(at);
        Release(at);
        // Without this gap the presses of two successive clicks would be 60 ms apart, close enough
        // for JUCE to count a double click.
        mTime += 1000; // the next click starts a new series
    }
    void Leave() { Move({-300, -300}); }

    smarttest::LogCapture mLog;
    SmartComponent mWindow{"Window"};
    Link mPad{"Pad"};
    SmartComponent mInner{"Inner"};
    juce::ComponentPeer* mPeer = nullptr;
    Recorder mRecorder;
    juce::int64 mTime = juce::Time::currentTimeMillis();
    // Pad starts at (10,10), so this is (20,20) in its own coordinates, the position the log lines
    // show. The point below is (80,20) in Pad and (10,10) in Inner, its middle.
    const juce::Point<int> kOnPad{30, 30};
    const juce::Point<int> kOnInner{90, 30};
};

TEST_F(SmartComponentMouse, TheHoverImageShowsOnlyWhileTheMouseIsOverTheComponentItself)
{
    mPad.GetBackgroundImage() = smarttest::SolidImage(2, 2, kGreen);
    // Pixel (5,5) lies outside Inner, which starts at x 70, so it shows Pad's own layers although
    // the rendering includes children.
    const auto hoverIs = [&](juce::Colour expected) { return Near(Render(mPad).getPixelAt(5, 5), expected); };
    mPad.GetHoverImage() = smarttest::SolidImage(2, 2, kRed);

    // JUCE asks the X server where the pointer is when it paints, so the pointer moves too.
    const auto moveBoth = [&](juce::Point<int> at) {
        juce::Desktop::setMousePosition(mWindow.localPointToGlobal(at));
        Move(at);
    };
    EXPECT_TRUE(hoverIs(kGreen));
    moveBoth(kOnPad);
    EXPECT_TRUE(hoverIs(kRed));
    smarttest::SaveSnapshot(Render(mPad), "hover_on_pad");
    // Inner lies inside Pad, yet moving onto it is an exit for Pad, so the hover image must go.
    moveBoth(kOnInner);
    EXPECT_TRUE(hoverIs(kGreen));
    moveBoth(kOnPad);
    moveBoth({-300, -300});
    EXPECT_TRUE(hoverIs(kGreen));
    juce::Desktop::setMousePosition(juce::Desktop::getInstance().getDisplays().getTotalBounds(true).getBottomRight() -
                                    juce::Point<int>(1, 1));
    // Enters: onto Pad, and back from Inner. Exits: onto Inner, and out of the window.
    EXPECT_EQ(mRecorder.Count("enter"), 2);
    EXPECT_EQ(mRecorder.Count("exit"), 2);
}

TEST_F(SmartComponentMouse, AClickIsReportedOnReleaseAndMouseDownIsEmittedWithTheName)
{
    std::vector<std::string> downs;
    mPad.GetMouseDownSignal().connect([&](const std::string& name) { downs.push_back(name); });
    Press(kOnPad);
    EXPECT_EQ(mRecorder.Count("click"), 0);
    EXPECT_EQ(downs, std::vector<std::string>{"Pad"});
    Release(kOnPad);
    EXPECT_EQ(mRecorder.Count("click"), 1);
    EXPECT_EQ(mRecorder.Count("up"), 1);
    EXPECT_TRUE(mLog.Contains(
        "Down Component Pad (x:20,y:20)(w:100,h:60) Parent Window (w:200,h:100) on component Pad - BgImage = "));
    EXPECT_TRUE(mLog.Contains("Up Component Pad (x:20,y:20)"));
}

TEST_F(SmartComponentMouse, WithClickOnMouseDownTheReleaseOnlyReportsTheMouseUp)
{
    mPad.SetClickOnMouseDown(true);
    Press(kOnPad);
    EXPECT_EQ(mRecorder.Count("click"), 1);
    Release(kOnPad);
    EXPECT_EQ(mRecorder.Count("click"), 1);
    EXPECT_EQ(mRecorder.Count("up"), 1);
}

TEST_F(SmartComponentMouse, DraggingReportsEachStepToTheListeners)
{
    Press(kOnPad);
    // x takes 32, 36 and 40, giving three drags; even the first, two pixels from the press, must
    // be reported. The release repeats the last point so that it adds no movement.
    for (int x = 32; x <= 40; x += 4)
        Drag({x, 30});
    Release({40, 30});
    EXPECT_EQ(mRecorder.Count("drag"), 3);
    EXPECT_TRUE(mLog.Contains("Drag Component Pad (x:30,y:20)"));
}

// A disabled component logs, emits "MouseDown" and reports enter and exit, nothing more.
TEST_F(SmartComponentMouse, ADisabledComponentReportsOnlyHoveringAndOpensNoUrl)
{
    mPad.SetUrl("https://example.org");
    mPad.setEnabled(false);
    int downs = 0;
    mPad.GetMouseDownSignal().connect([&](const std::string&) { ++downs; });
    Press(kOnPad);
    Drag({40, 30});
    Release({40, 30});
    Leave();
    EXPECT_EQ(downs, 1);
    // The enter comes from the move inside Press and the exit from Leave; click, drag and up are
    // missing although the mouse made all three.
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"enter", "exit"}));
    EXPECT_TRUE(mPad.mLaunched.empty());

    mPad.setEnabled(true);
    mPad.RemoveListener(&mRecorder);
    Click(kOnPad);
    EXPECT_EQ(mPad.mLaunched, std::vector<std::string>{"https://example.org"});
    mPad.AddListener(&mRecorder);
}

// Listeners changing the set inside a real click: the one removed is not called afterwards.
TEST_F(SmartComponentMouse, AListenerMayRemoveItselfAndOthersInsideAClick)
{
    std::array<Recorder, 3> rs;
    for (Recorder& r : rs)
        mPad.AddListener(&r);
    // rs[0] leaves during the click, so it misses the up that follows in the same release. rs[1]
    // was still waiting for this click and must be skipped, while rs[2] behind it must not be.
    rs[0].mOnClick = [&](SmartComponent* c) {
        c->RemoveListener(&rs[0]);
        c->RemoveListener(&rs[1]);
    };
    Click(kOnPad);
    EXPECT_EQ(rs[0].Count("click"), 1);
    EXPECT_EQ(rs[0].Count("up"), 0);
    EXPECT_EQ(rs[1].Count("click"), 0);
    EXPECT_EQ(rs[2].Count("click"), 1);
    EXPECT_EQ(rs[2].Count("up"), 1);
    // rs ends with this test while mPad lives until the fixture goes, so the remaining listener
    // has to be taken off.
    mPad.RemoveListener(&rs[2]);
}

// A listener closing the component it was told about (a dialog's own close button).
TEST_F(SmartComponentMouse, AListenerMayDeleteTheComponentInsideAClick)
{
    auto* closer = new SmartComponent("Closer");
    mWindow.addAndMakeVisible(closer);
    closer->setBounds(150, 10, 40, 40);
    Recorder r;
    closer->AddListener(&r);
    // The hook does the deleting, as a JUCE parent does not own its children. Afterwards no up may
    // be sent, and only Pad is left in the window.
    r.mOnClick = [](SmartComponent* c) { delete c; };
    Click({170, 30});
    EXPECT_EQ(r.Count("click"), 1);
    EXPECT_EQ(r.Count("up"), 0);
    EXPECT_EQ(mWindow.getNumChildComponents(), 1);
    Leave();
}

TEST_F(SmartComponentMouse, TheDebugLookShowsThePointerInTheTopLevelName)
{
    mPad.SetDebugFlags(SmartComponent::kDebugLook);
    Move(kOnPad);
    EXPECT_EQ(mWindow.getName(), "Component Pad (x:20,y:20)(w:100,h:60) Parent Window (w:200,h:100)");
    Press(kOnPad);
    Release(kOnPad);
    EXPECT_EQ(mLog.Count("| notice | Down Component Pad"), 1u);
}

} // namespace

// A main of its own is needed to register the environment before the tests run; GoogleTest takes
// ownership of the pointer and deletes it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new smarttest::JuceGuiEnvironment);
    return RUN_ALL_TESTS();
}
