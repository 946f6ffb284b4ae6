// The component list: items collected from numbered children, navigation by the arrow and page
// keys (key states answered through the key-state seam, key changes sent through the window's
// peer), clicks on items and their clean children, items appended and removed at run time, and
// the current index kept inside the list when items go.
#include "jucetessolylib/src/widgets/KeyState.h"
#include "jucetessolylib/src/widgets/SCList.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/HeldKeys.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
// Item height, and also the side of the square clean child at the right end of each item.
constexpr int kItemHeight = 10;
constexpr int kWidth = 120;

// A list named "L" with `count` layout items (each with a clean child), shown and focused in a
// window; every "SCList_LastActive" / "SCList_CleanItem" is recorded.
struct ListStage {
    // Builds the children first, then lets the list collect them, connects the signals, opens the
    // list and gives it the focus. The focus comes last because JUCE gives it to components that
    // are showing in a window.
    explicit ListStage(int count) : list(new SCList("L")), root("Root")
    {
        // An empty list still gets the height of one item, so its window has an area and the list
        // can take the focus.
        list->setBounds(0, 0, kWidth, std::max(count, 1) * kItemHeight);
        for (int i = 1; i <= count; ++i) {
            // Names count from 1 and indices from 0, so "L_Item_4" is the item at index 3.
            auto* item = new SmartComponent("L_Item_" + std::to_string(i));
            item->setBounds(0, (i - 1) * kItemHeight, kWidth, kItemHeight);
            list->addAndMakeVisible(item);
            list->AddChild(item);
            auto* clean = new SmartComponent(item->getName().toStdString() + "_Clean");
            clean->setBounds(kWidth - kItemHeight, 0, kItemHeight, kItemHeight);
            item->addAndMakeVisible(clean);
            item->AddChild(clean);
        }
        list->InitAfterChildrenBuilt();
        list->GetLastActiveSignal().connect(
            [this](const std::string& name, int index) { active.push_back(name + ":" + std::to_string(index)); });
        list->GetCleanItemSignal().connect(
            [this](const std::string& name, int index) { cleaned.push_back(name + ":" + std::to_string(index)); });
        root.setSize(kWidth, list->getHeight());
        // Added without being made visible: InitAfterChildrenBuilt has hidden the list, and
        // OpenComponent is what shows it.
        root.addChildComponent(list);
        root.AddChild(list);
        list->OpenComponent("");
        window = std::make_unique<TestWindow>(root);
        mouse = std::make_unique<InputDriver>(*window);
        list->grabKeyboardFocus();
    }
    // Holds `keys` down, sends the key change through the peer, lets go.
    bool Press(HeldKeys& held, std::set<int> keys)
    {
        // Other test programs share the display and may take its focus meanwhile; a key goes to
        // whatever holds the focus, so the list takes it back just before.
        if (!list->hasKeyboardFocus(false))
            list->grabKeyboardFocus();
        // The held keys have to be set before the peer is told, because handleKeyUpOrDown carries
        // no key code and the list must ask which keys are down.
        held.Hold(std::move(keys));
        const bool used = window->GetPeer().handleKeyUpOrDown(true);
        held.Hold({});
        window->GetPeer().handleKeyUpOrDown(false);
        return used;
    }

    SCList* list;
    SmartComponent root;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<InputDriver> mouse;
    std::vector<std::string> active;
    std::vector<std::string> cleaned;
};

// These are const and not constexpr because JUCE defines the key codes in its platform sources,
// not in the header.
const int kUp = juce::KeyPress::upKey;
const int kDown = juce::KeyPress::downKey;
const int kPageUp = juce::KeyPress::pageUpKey;
const int kPageDown = juce::KeyPress::pageDownKey;

class SCListTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
};
} // namespace

// Collection stops at the missing "L_Item_3", so "L_Item_4" is not an item although it is a child.
TEST_F(SCListTest, ItemsAreTheNumberedChildrenUpToTheFirstGap)
{
    SCList list("L");
    for (const char* name : {"L_Item_1", "L_Item_2", "L_Item_4"}) {
        auto* child = new SmartComponent(name);
        list.addAndMakeVisible(child);
        list.AddChild(child);
    }
    // Made visible on purpose, so that the later check proves that InitAfterChildrenBuilt hides
    // the list.
    list.setVisible(true);
    list.InitAfterChildrenBuilt();
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItem(1)->getName(), "L_Item_2");
    EXPECT_EQ(list.GetItem(2), nullptr);
    EXPECT_FALSE(list.isVisible());
    EXPECT_TRUE(list.isAlwaysOnTop());
    EXPECT_TRUE(list.getWantsKeyboardFocus());
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

// The page step is a tenth of the item count, rounded up: 1 for 10 items, 2 for 11 and 3 for 25.
// Moves upwards stop at 0 and moves downwards at the last index, which is -1 for an empty list.
// Going up in an empty list therefore reports 0 although no item is there.
TEST_F(SCListTest, KeyNavigationWithThePageStepRule)
{
    const struct {
        const char* name;
        int count;
        // One set per press. Two keys in a set are down at the same time, and up is then expected
        // to win.
        std::vector<std::set<int>> keys;
        std::vector<int> indices; // after each key
    } cases[] = {
        {"fresh list, down then up", 5, {{kDown}, {kUp}}, {0, 0}},
        {"fresh list, up", 5, {{kUp}}, {0}},
        {"down stops at the last", 2, {{kDown}, {kDown}, {kDown}}, {0, 1, 1}},
        {"empty list", 0, {{kUp}, {kDown}, {kPageUp}, {kPageDown}}, {0, -1, 0, -1}},
        {"up and down together: up", 5, {{kDown}, {kDown}, {kUp, kDown}}, {0, 1, 0}},
        {"page step 1 for 10 items", 10, {{kPageDown}, {kPageDown}}, {0, 1}},
        {"page step 2 for 11 items", 11, {{kDown}, {kPageDown}, {kPageUp}, {kPageUp}}, {0, 2, 0, 0}},
        {"page keys over 25 items",
         25,
         {{kDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kPageDown},
          {kUp},
          {kUp},
          {kPageUp},
          {kPageUp},
          {kPageUp}},
         {0, 3, 6, 9, 12, 15, 18, 21, 24, 24, 23, 22, 19, 16, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the stage, so the key states remain answered until the window and the
        // list are gone.
        HeldKeys held;
        ListStage stage(c.count);
        std::vector<std::string> expected;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // The key counts as used even when the index cannot move, at the end of the list or in
            // an empty one.
            EXPECT_TRUE(stage.Press(held, c.keys[i]));
            EXPECT_EQ(stage.list->GetCurrentIndex(), c.indices[i]) << "key " << i;
            expected.push_back("L:" + std::to_string(c.indices[i]));
        }
        EXPECT_EQ(stage.active, expected); // every acting key emits, moved or not
    }
}

// With 25 items the page step is 3, so page up from index 2 would give -1 and is limited to 0.
// Page down, down and up then lead to 3, 4 and 3, the indices expected in the log.
TEST_F(SCListTest, FromIndex2PageUpGoesToTheTopAndOtherKeysDoNothing)
{
    HeldKeys held;
    ListStage stage(25);
    for (int i = 0; i < 3; ++i)
        stage.Press(held, {kDown});
    ASSERT_EQ(stage.list->GetCurrentIndex(), 2);
    LogCapture log;
    stage.Press(held, {kPageUp});
    EXPECT_EQ(stage.list->GetCurrentIndex(), 0);
    EXPECT_TRUE(log.Contains("pageUpKey pressed on SCList L, current idx = 0"));
    stage.Press(held, {kPageDown});
    EXPECT_TRUE(log.Contains("pageDownKey pressed on SCList L, current idx = 3"));
    stage.Press(held, {kDown});
    EXPECT_TRUE(log.Contains("Downkey pressed on SCList L, current idx = 4"));
    stage.Press(held, {kUp});
    EXPECT_TRUE(log.Contains("Upkey pressed on SCList L, current idx = 3"));
    // Cleared so that a signal caused by the home key alone would show up.
    stage.active.clear();
    EXPECT_TRUE(stage.Press(held, {juce::KeyPress::homeKey})); // consumed, nothing else
    EXPECT_TRUE(stage.active.empty());
    EXPECT_EQ(stage.list->GetCurrentIndex(), 3);
}

// A click on the clean child must not count as a click on its item as well: one signal is emitted,
// and the current index stays at -1.
TEST_F(SCListTest, ClicksOnItemsAndOnTheirCleanChildren)
{
    ListStage stage(5);
    SmartComponent* item = stage.list->GetItem(3);
    SmartComponent* clean = stage.list->GetCleanChild(item);
    ASSERT_NE(clean, nullptr);
    stage.mouse->Click(stage.mouse->CentreOf(*clean));
    EXPECT_EQ(stage.cleaned, std::vector<std::string>{"L:3"});
    EXPECT_TRUE(stage.active.empty());
    EXPECT_EQ(stage.list->GetCurrentIndex(), -1);
    stage.mouse->Pause();
    // The point (5, 5) is far from the clean child, which covers the last 10 pixels of the 120
    // pixel row.
    stage.mouse->Click(stage.mouse->PointOf(*item, {5, 5}));
    EXPECT_EQ(stage.active, std::vector<std::string>{"L:3"});
    EXPECT_EQ(stage.list->GetCurrentIndex(), 3);
    EXPECT_EQ(stage.list->GetCleanChild(nullptr), nullptr);
}

// Items are widened to the list and stacked by their own heights. The first needs 90 of the 100
// pixels, so the list keeps its height; the second ends at 90 + 30 = 120 and makes it grow.
TEST_F(SCListTest, ItemsAppendedAtRunTimeStackAndGrowTheList)
{
    LogCapture log;
    SCList list("Live");
    list.setSize(kWidth, 100);
    auto* first = new SmartComponent("First");
    first->setSize(50, 90);
    list.AddItem(first);
    EXPECT_EQ(first->getBounds(), juce::Rectangle<int>(0, 0, kWidth, 90));
    EXPECT_EQ(list.getHeight(), 100);
    auto* second = new SmartComponent("Second");
    second->setSize(10, 30);
    // A hidden item takes its 30 pixels of height all the same.
    second->setVisible(false);
    list.AddItem(second);
    EXPECT_EQ(second->getBounds(), juce::Rectangle<int>(0, 90, kWidth, 30));
    EXPECT_EQ(list.getHeight(), 120);
    EXPECT_FALSE(second->isVisible()); // keeps its own visibility
    EXPECT_EQ(second->getParentComponent(), &list);

    // A null item is refused with a log line, and the count stays at 2.
    list.AddItem(nullptr);
    EXPECT_TRUE(log.Contains("Attemp to insert a nullptr in SCList Live_Listener"));
    EXPECT_EQ(list.GetItemCount(), 2);

    // Visibility is held twice, in the list's record and in the component, and this call has to
    // keep both in step.
    list.SetItemVisible(second, true);
    EXPECT_TRUE(list.GetItems()[1].mVisible);
    EXPECT_TRUE(second->isVisible());
}

// Mixes three layout items with one added through AddItem, because removal treats them
// differently: the added one belongs to the list and is deleted, the others are just taken out.
TEST_F(SCListTest, RemovingItemsDeletesOnlyTheOwnedOnesAndKeepsTheIndexInside)
{
    ListStage stage(3);
    HeldKeys held;
    // A SafePointer turns null when its component is deleted, so the test can tell deleted from
    // detached without touching freed memory.
    juce::Component::SafePointer<juce::Component> layoutItem(stage.list->GetItem(2));
    auto* appended = new SmartComponent("Appended");
    appended->setSize(10, kItemHeight);
    stage.list->AddItem(appended);
    juce::Component::SafePointer<juce::Component> appendedAlive(appended);
    // From -1, four presses lead to index 3, the appended item, which the next step removes.
    for (int i = 0; i < 4; ++i)
        stage.Press(held, {kDown});
    ASSERT_EQ(stage.list->GetCurrentIndex(), 3);

    // Takes indices 3 and 2 away, one owned item and one from the layout. The current index 3 then
    // lies beyond the end and is moved to 1.
    stage.list->RemoveLastItems(false, 2);
    EXPECT_EQ(stage.list->GetItemCount(), 2);
    EXPECT_EQ(appendedAlive, nullptr); // owned: deleted
    ASSERT_NE(layoutItem, nullptr);    // from the layout: only detached
    EXPECT_EQ(layoutItem->getParentComponent(), nullptr);
    EXPECT_EQ(stage.list->GetCurrentIndex(), 1); // clamped to the last item

    const int height = stage.list->getHeight();
    // Asking for 10 when 2 are left empties the list without failing. The height saved before
    // shows that it shrinks to 0 in this call, and the index goes back to -1.
    stage.list->RemoveLastItems(true, 10);
    EXPECT_EQ(stage.list->GetItemCount(), 0);
    EXPECT_EQ(stage.list->getHeight(), 0);
    EXPECT_NE(height, 0);
    EXPECT_EQ(stage.list->GetCurrentIndex(), -1);

    SCList list("Other");
    list.setSize(kWidth, 50);
    auto* a = new SmartComponent("A");
    auto* b = new SmartComponent("B");
    a->setSize(kWidth, 20);
    b->setSize(kWidth, 20);
    list.AddItem(a);
    list.AddItem(b);
    // Unlike the call above with true, this empties the list and leaves its 50 pixels of height
    // alone.
    list.Clear();
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.getHeight(), 50); // Clear keeps the size
}
