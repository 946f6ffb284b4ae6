// The smart component without a display: defaults, built-in slots, listeners changing under a
// notification, children and their refusal, the component table, lookups, URLs and state.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "jucetessolylib/tests/ui/smart_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <new>

namespace {

using Tessoly::JuceTessolyLib::DeclarativeUI::ISmartComponentListener;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalConnector;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalInt;
using Tessoly::JuceTessolyLib::DeclarativeUI::Signals;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalString;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponentTable;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalType::kInt;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalType::kString;

// A listener that counts what it is told and can run an action inside a visibility request.
class Listener : public ISmartComponentListener {
public:
    // Both arguments have defaults so that a std::array of listeners can be created without naming
    // each one.
    explicit Listener(std::string name = "L", bool grant = true)
        : ISmartComponentListener(std::move(name)), mGrant(grant)
    {}
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    bool onSmartComponentVisibilityRequest(SmartComponent* component, bool) override
    {
        // The flag of the request is ignored, so requests to show and to hide are counted alike.
        ++mRequests;
        // An empty std::function throws when called. The action may destroy the component, so the
        // pointer must not be used after it; only the listener's own member is read for the
        // answer.
        if (mOnRequest)
            mOnRequest(component);
        return mGrant;
    }
    void onSmartComponentDeleted(SmartComponent* component) override
    {
        ++mDeletions;
        // Copied into a string of the listener, because the component is being destroyed and its
        // name cannot be read later.
        mDeletedName = component->getName().toStdString();
    }

    // The answer to each visibility request; false refuses it.
    bool mGrant;
    int mRequests = 0;
    int mDeletions = 0;
    std::string mDeletedName;
    std::function<void(SmartComponent*)> mOnRequest;
};

// Emits into a component's slots as the layout's "connect" action would.
class Source : public Signals {
public:
    Source()
    {
        RegisterSignal("Text", kString, &mText);
        RegisterSignal("Int", kInt, &mInt);
    }
    SignalString mText;
    SignalInt mInt;
};

// Counts the calls of an overridden slot target in a counter that outlives the component.
class CountingComponent : public SmartComponent {
public:
    CountingComponent(const std::string& name, int& calls) : SmartComponent(name), mCalls(calls) {}
    // Counts and then hands on to the base, so the component still opens and closes as usual. A
    // rising count shows that the built-in slot makes a virtual call.
    void OpenOrClose(int32_t value) override
    {
        ++mCalls;
        SmartComponent::OpenOrClose(value);
    }
    // A reference to a counter owned by the test, which can still be read after the component's
    // destructor has run.
    int& mCalls;
};

class SmartComponentTest : public ::testing::Test {
protected:
    // JUCE must be initialised before a component is created and until the last one is gone. As a
    // fixture member it outlives the local objects of each test body.
    juce::ScopedJuceInitialiser_GUI mJuce;
    smarttest::LogCapture mLog;
};

TEST_F(SmartComponentTest, NewComponentHasTheDocumentedDefaults)
{
    SmartComponent c("Label");
    EXPECT_EQ(c.getName(), "Label");
    // The colours are compared as ARGB with alpha in the top byte, so 0x00ffffff is a fully
    // transparent white and 0xff000000 an opaque black.
    EXPECT_EQ(c.GetDisabledColour().getARGB(), 0xd4555555u);
    EXPECT_EQ(c.GetBackgroundColour().getARGB(), 0x00ffffffu);
    EXPECT_EQ(c.GetForegroundColour().getARGB(), 0x00ffffffu);
    EXPECT_EQ(c.GetTextColour().getARGB(), 0xff000000u);
    EXPECT_EQ(c.GetHoverColour().getARGB(), 0x00ffffffu);
    EXPECT_EQ(c.GetFont().getHeight(), 15.0f);
    // In JUCE 36 is Justification::centred, the sum of horizontallyCentred (4) and
    // verticallyCentred (32).
    EXPECT_EQ(c.GetJustification().getFlags(), 36);
    EXPECT_TRUE(c.GetTextDisplay());
    EXPECT_TRUE(c.GetCheckBounds());
    EXPECT_FALSE(c.GetClickOnMouseDown());
    EXPECT_EQ(c.GetChildrenCount(), 0);
    EXPECT_EQ(c.GetLastAddedChild(), nullptr);
    for (const char* signal : {"ComponentChanged", "MouseDown"})
        EXPECT_TRUE(c.HasSignal(signal)) << signal;
    for (const char* slot :
         {"ReloadSkin", "UpdateOnColorChanged", "SetText", "OpenComponent", "CloseComponent", "OpenOrClose"})
        EXPECT_TRUE(c.HasSlot(slot)) << slot;
}

TEST_F(SmartComponentTest, BuiltInSlotsReachTheComponentByName)
{
    Source source;
    SmartComponent c("Panel");
    ASSERT_TRUE(SignalConnector::Connect(&source, "Text", &c, "SetText"));
    ASSERT_TRUE(SignalConnector::Connect(&source, "Int", &c, "OpenOrClose"));
    source.mText("hello");
    EXPECT_EQ(c.GetText(), "hello");
    // Above 0 opens, 0 and below close.
    for (const auto& [value, visible] :
         std::vector<std::pair<int, bool>>{{1, true}, {0, false}, {7, true}, {-1, false}}) {
        // Every value asks for the opposite of the one before, so from the second row on a slot
        // that did nothing would leave the wrong visibility.
        source.mInt(value);
        EXPECT_EQ(c.isVisible(), visible) << value;
    }
}

// A slot is never run once its component is gone, and a new component at the same address
// connects afresh instead of meeting "connection already exists".
TEST_F(SmartComponentTest, SlotsOfADestroyedComponentAreNeverCalled)
{
    Source source;
    // Declared outside the loop so that it can show calls made after a component has ended.
    int calls = 0;
    alignas(CountingComponent) unsigned char storage[sizeof(CountingComponent)];
    for (int round = 0; round < 2; ++round) {
        // Both rounds build in the same buffer, so the second component has the address of the
        // first, whose connection has ended with it.
        auto* c = new (storage) CountingComponent("Reused", calls);
        ASSERT_TRUE(SignalConnector::Connect(&source, "Int", c, "OpenOrClose")) << round;
        source.mInt(1);
        EXPECT_EQ(calls, round + 1);
        c->~CountingComponent();
        // Emitted with no component alive. In round 0 the count goes to 1 and must stay there; in
        // round 1 the new component raises it to 2, and again it must not move after the
        // destructor.
        source.mInt(1);
        EXPECT_EQ(calls, round + 1);
    }
    EXPECT_FALSE(mLog.Contains("connection already exists"));
}

TEST_F(SmartComponentTest, AListenerAddedTwiceIsPresentOnceAndRemovalIsQuietWhenAbsent)
{
    SmartComponent c("Knob");
    Listener l("Knob_Listener");
    c.AddListener(&l);
    c.AddListener(&l);
    // Adding writes its line even when the listener is already present, so the log shows two lines
    // while the single request below shows one entry in the set.
    EXPECT_EQ(mLog.Count("Add Listeners for widget Knob : Knob_Listener"), 2u);
    c.setVisible(true);
    EXPECT_EQ(l.mRequests, 1);
    c.RemoveListener(&l);
    EXPECT_FALSE(c.HasListener(&l));
    // The first removal may have written its own line, so the log is emptied before checking that
    // the second one is silent.
    mLog.Clear();
    c.RemoveListener(&l);
    EXPECT_FALSE(mLog.Contains("Remove Listeners"));
    c.setVisible(false);
    // Hiding asks the listeners too, so an entry left behind would have raised the count to 2.
    EXPECT_EQ(l.mRequests, 1);
}

// Listeners in an array have ascending addresses, so the set calls them in array order.
TEST_F(SmartComponentTest, ListenersMayChangeTheSetInsideANotification)
{
    SmartComponent c("Panel");
    std::array<Listener, 3> ls;
    for (Listener& l : ls)
        c.AddListener(&l);

    // The first removes itself and the second; the third is still asked.
    ls[0].mOnRequest = [&](SmartComponent* s) {
        s->RemoveListener(&ls[0]);
        // Takes out a listener that has not had its turn yet. It was in the set when the
        // notification began, but must not be called any more, since its owner may destroy it
        // right after removal.
        s->RemoveListener(&ls[1]);
    };
    c.setVisible(true);
    EXPECT_EQ(ls[0].mRequests, 1);
    EXPECT_EQ(ls[1].mRequests, 0);
    EXPECT_EQ(ls[2].mRequests, 1);
    // The listeners that were asked agreed, so changing the set does not cancel the request
    // itself.
    EXPECT_TRUE(c.isVisible());

    // One added meanwhile is first told at the next notification.
    Listener late("late");
    ls[2].mOnRequest = [&](SmartComponent* s) { s->AddListener(&late); };
    c.setVisible(false);
    EXPECT_EQ(late.mRequests, 0);
    // Otherwise the action would try to add the same listener again at the next request.
    ls[2].mOnRequest = nullptr;
    c.setVisible(true);
    EXPECT_EQ(late.mRequests, 1);
    // The listeners are declared after the component and so are destroyed before it. Those still
    // in its set must be taken out first, or its destructor would notify dead objects; the first
    // two are already out.
    c.RemoveListener(&late);
    c.RemoveListener(&ls[2]);
}

TEST_F(SmartComponentTest, AListenerMayDestroyTheComponentInsideANotification)
{
    // On the heap because the listener deletes it; the test itself must not delete it again.
    auto* c = new SmartComponent("Dialog");
    std::array<Listener, 2> ls;
    c->AddListener(&ls[0]);
    c->AddListener(&ls[1]);
    ls[0].mOnRequest = [](SmartComponent* s) { delete s; };
    // The component is destroyed while this call is still running, so the notification has to
    // notice that and stop without touching its members. The pointer is invalid from here on.
    c->setVisible(true);
    EXPECT_EQ(ls[0].mDeletions, 1);
    EXPECT_EQ(ls[1].mDeletions, 1);
    // The second listener hears of the deletion but is not asked about the visibility of a
    // component that no longer exists.
    EXPECT_EQ(ls[1].mRequests, 0);
}

TEST_F(SmartComponentTest, ARefusingListenerKeepsTheComponentHiddenOnEveryPath)
{
    Source source;
    SmartComponent c("Hidden");
    // The qualified call runs JUCE's own version and bypasses the override in SmartComponent. It
    // fixes the starting state as hidden, before any listener is there to be asked.
    c.juce::Component::setVisible(false);
    Listener refuser("refuser", false);
    Listener other("other");
    c.AddListener(&refuser);
    c.AddListener(&other);
    ASSERT_TRUE(SignalConnector::Connect(&source, "Text", &c, "OpenComponent"));
    // Four ways to open follow: the direct call, setVisible, OpenOrClose, and the connected slot.
    // Each must ask every listener exactly once, which makes the counts of 4.
    c.OpenComponent("");
    c.setVisible(true);
    c.OpenOrClose(1);
    source.mText("");
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(refuser.mRequests, 4);
    // The agreeing listener is asked each time as well, so a refusal does not cut the round short,
    // whichever of the two comes first in the set.
    EXPECT_EQ(other.mRequests, 4);
    c.RemoveListener(&refuser);
    c.RemoveListener(&other);
}

TEST_F(SmartComponentTest, DestructionTellsEveryListenerOnce)
{
    // Declared outside the block so that both are still alive when the component's destructor
    // reports to them.
    Listener a("a"), b("b");
    {
        SmartComponent c("Gone");
        c.AddListener(&a);
        c.AddListener(&b);
    }
    EXPECT_EQ(a.mDeletions, 1);
    EXPECT_EQ(b.mDeletions, 1);
    EXPECT_EQ(a.mDeletedName, "Gone");
}

// A refused duplicate takes its whole subtree with it: none of it stays in a table of
// components, and the stored child and its subtree are untouched.
TEST_F(SmartComponentTest, ARefusedDuplicateChildLeavesNothingBehind)
{
    // Declared before the parent and therefore destroyed after it, so the table is still there
    // when the remaining components go.
    SmartComponentTable table;
    SmartComponent parent("Root");
    auto* kept = new SmartComponent("A");
    kept->AddChild(new SmartComponent("A1"));
    table.Add(kept->FindChild("A1", false));
    ASSERT_TRUE(parent.AddChild(kept));
    table.Add(kept);

    // Built like the editor builds: children first, then handed to the parent.
    auto* duplicate = new SmartComponent("A");
    auto* inner = new SmartComponent("B1");
    auto* innermost = new SmartComponent("B2");
    // This only enters the JUCE child list. The component's own list of children, keyed by name,
    // is filled by AddChild, which can still refuse.
    parent.addAndMakeVisible(duplicate);
    duplicate->addAndMakeVisible(inner);
    inner->AddChild(innermost);
    duplicate->AddChild(inner);
    table.Add(innermost);
    table.Add(inner);
    Listener watcher;
    duplicate->AddListener(&watcher);
    // A1, A, B2 and B1. The duplicate itself is not in the table, since its name is the one of the
    // stored child.
    ASSERT_EQ(table.Size(), 4u);

    // The refusal deletes the duplicate together with B1 and B2, so the three raw pointers must
    // not be used after this line. The table drops the two entries it held, going from 4 to 2.
    EXPECT_FALSE(parent.AddChild(duplicate));
    EXPECT_EQ(watcher.mDeletions, 1);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(table.Find("B1"), nullptr);
    EXPECT_EQ(table.Find("B2"), nullptr);
    EXPECT_EQ(table.Find("A"), kept);
    EXPECT_EQ(parent.GetChildrenCount(), 1);
    EXPECT_EQ(parent.FindChild("A", false), kept);
    EXPECT_EQ(parent.GetLastAddedChild(), kept);
    EXPECT_EQ(parent.getNumChildComponents(), 0); // the deleted one left the JUCE child list too
    EXPECT_NE(kept->FindChild("A1", false), nullptr);
    // Handing over nothing, itself, or a child it holds already changes nothing.
    EXPECT_FALSE(parent.AddChild(nullptr));
    // Neither this nor the next refusal may delete its argument as a duplicate is deleted: one is
    // the parent itself, the other a child it already stores under that name.
    EXPECT_FALSE(parent.AddChild(&parent));
    EXPECT_FALSE(parent.AddChild(kept));
    EXPECT_EQ(parent.FindChild("A", false), kept);
    EXPECT_EQ(table.Find("A1"), kept->FindChild("A1", false));
}

TEST_F(SmartComponentTest, TheTableForgetsDestroyedComponentsAndLeavesLiveOnesClean)
{
    auto* a = new SmartComponent("A");
    // Declared outside the block so that it outlives the table, the reverse of what happens to the
    // other component.
    SmartComponent b("B");
    {
        SmartComponentTable table;
        EXPECT_TRUE(table.Add(a));
        EXPECT_TRUE(table.Add(&b));
        SmartComponent sameName("B");
        // Refused for its name, although it is a different object; the next line is refused for
        // the very same object.
        EXPECT_FALSE(table.Add(&sameName));
        EXPECT_FALSE(table.Add(a));
        // Nobody tells the table directly: it has to learn of the destruction by itself, and drop
        // the entry before a lookup could return a dead pointer.
        delete a;
        EXPECT_EQ(table.Find("A"), nullptr);
        EXPECT_EQ(table.Find("B"), &b);
        EXPECT_EQ(table.GetEntries().size(), 1u);
    }
    // The table went first: nothing of it is left among b's listeners.
    Listener l;
    b.AddListener(&l);
    // Notifies whatever is still in the listener set. An entry left by the destroyed table would
    // be called here through a dangling pointer.
    b.setVisible(true);
    EXPECT_EQ(l.mRequests, 1);
    b.RemoveListener(&l);
}

TEST_F(SmartComponentTest, FindChildSearchesDepthFirstAndLogsEachMiss)
{
    SmartComponent root("Root");
    auto* left = new SmartComponent("Left");
    auto* right = new SmartComponent("Right");
    left->AddChild(new SmartComponent("Deep"));
    // Added first and without children, so a deep search has to come back from a branch with no
    // match and go on to the other one.
    root.AddChild(right);
    root.AddChild(left);
    EXPECT_EQ(root.FindChild("Deep", true), left->FindChild("Deep", false));
    // Without the deep flag only direct children count, and the match lies one level further down.
    EXPECT_EQ(root.FindChild("Deep", false), nullptr);

    SmartComponent flat("Flat");
    flat.AddChild(new SmartComponent("X"));
    flat.AddChild(new SmartComponent("Y"));
    mLog.Clear();
    EXPECT_EQ(flat.FindChild("Nobody", true), nullptr);
    // One line for each component searched: the root of the search and its two childless children.
    EXPECT_EQ(mLog.Count("Child Nobody not found for component "), 3u);
    EXPECT_TRUE(mLog.Contains("Child Nobody not found for component Flat"));
}

TEST_F(SmartComponentTest, DescribeBoundsNamesTheComponentAndItsParent)
{
    SmartComponent parent("P");
    parent.setSize(400, 300);
    SmartComponent k("K");
    k.setBounds(10, 20, 50, 60);
    // The x and y are the arguments, not the position 10, 20; only the width and height come from
    // the component.
    EXPECT_EQ(k.DescribeBounds(3, 4), "Component K (x:3,y:4)(w:50,h:60)");
    // Joined through JUCE's child list alone, without AddChild, and that is enough for the parent
    // to appear in the text.
    parent.addChildComponent(k);
    EXPECT_EQ(k.DescribeBounds(3, 4), "Component K (x:3,y:4)(w:50,h:60) Parent P (w:400,h:300)");
}

TEST_F(SmartComponentTest, IsInBoundsIncludesTheEdges)
{
    SmartComponent c("C");
    c.setBounds(10, 20, 30, 40);
    // The position is in the parent's coordinates. The far edges are 10 + 30 = 40 and 20 + 40 =
    // 60, and both still count as inside, unlike in a juce::Rectangle, whose right and bottom
    // edges are outside. The failing rows each miss one edge by a single unit.
    const std::vector<std::tuple<int, int, bool>> cases = {{10, 20, true}, {40, 60, true},  {25, 40, true},
                                                           {9, 20, false}, {41, 30, false}, {20, 19, false},
                                                           {20, 61, false}};
    for (const auto& [x, y, inside] : cases)
        EXPECT_EQ(c.IsInBounds(x, y), inside) << x << "," << y;
}

TEST_F(SmartComponentTest, TheTextBoxRunsToTheEdgeForSizesOfZeroOrLess)
{
    SmartComponent c("T");
    c.setSize(100, 50);
    c.SetTextX(10);
    c.SetTextY(5);
    // With no text size set the box takes what is left of the component: 100 - 10 = 90 wide and 50
    // - 5 = 45 high.
    EXPECT_EQ(c.GetTextBox(), juce::Rectangle<int>(10, 5, 90, 45));
    c.SetTextWidth(-3);
    c.SetTextHeight(-1);
    // Negative sizes give the same box as sizes never set, so they do not reach the rectangle as
    // they are.
    EXPECT_EQ(c.GetTextBox(), juce::Rectangle<int>(10, 5, 90, 45));
    c.SetTextWidth(20);
    c.SetTextHeight(8);
    EXPECT_EQ(c.GetTextBox(), juce::Rectangle<int>(10, 5, 20, 8));
}

TEST_F(SmartComponentTest, SetStateNeedsANameAndLeavesTheParentsKey)
{
    SmartComponent parent("P");
    auto* child = new SmartComponent("Old");
    parent.AddChild(child);
    // A state without a name is refused as a whole, and the name stays as it was.
    EXPECT_FALSE(child->SetState({{"slidervalue", "0.5"}}));
    EXPECT_TRUE(mLog.Contains("could not find smart component's name in properties"));
    EXPECT_EQ(child->getName(), "Old");
    EXPECT_TRUE(child->SetState({{"name", "New"}}));
    EXPECT_EQ(child->getName(), "New");
    // The parent still finds the child under the name it had when it was added. Code that renames
    // a child must keep using the old key for lookups.
    EXPECT_EQ(parent.FindChild("Old", false), child);
    // The slider value from the refused call has left no trace in the state.
    EXPECT_EQ(child->GetState(), (std::map<std::string, std::string>{{"name", "New"}}));
}

// Only web addresses reach the launcher; nothing else is ever handed to the desktop.
class UrlProbe : public SmartComponent {
public:
    UrlProbe() : SmartComponent("Link") {}
    void Open(const std::string& url)
    {
        SetUrl(url);
        OpenUrl();
    }
    // Stands in for the real launch, so no browser opens during the test, and records what passed
    // the check in OpenUrl. The method is const, so the list has to be mutable.
    void LaunchUrl(const std::string& url) const override { mLaunched.push_back(url); }
    mutable std::vector<std::string> mLaunched;
};

TEST_F(SmartComponentTest, OnlyHttpAndHttpsUrlsAreLaunched)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://example.org/organ", true},
        {"HTTP://example.org", true},
        {"http://example.org/a?b=c&d", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.org", false},
        {"http://a b", false},
        {"http://a\nb", false},
        {"-e http://x", false},
        {"; rm -rf ~", false},
        {"https:", false},
    };
    for (const auto& [url, launched] : cases) {
        // A new probe for each address, so its list holds either the one launch of this row or
        // nothing.
        UrlProbe probe;
        probe.Open(url);
        EXPECT_EQ(probe.mLaunched.size(), launched ? 1u : 0u) << url;
    }
    EXPECT_TRUE(mLog.Contains("url ignored"));
}

} // namespace
