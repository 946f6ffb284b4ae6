// Tab groups: pages follow clicks on their buttons, the slots and, for the parameter-bound
// group, the parameter; a click on a bound group writes the parameter as one gesture; a single
// toggle switches between its page and its off page; the refusals and the bookkeeping when a
// button goes away.
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/TabbedGroup.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalConnector;
using Tessoly::JuceTessolyLib::DeclarativeUI::Slots;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;
using Tessoly::JuceTessolyLib::DeclarativeUI::SignalType::kVoid;
using Journal = std::vector<std::string>;

namespace {
constexpr int kSide = 24;
constexpr uint32_t kParam = 7;

// A panel of N toggle buttons in a row, N pages and an off page below, in a test window.
struct Tabs {
    explicit Tabs(int count) : panel("Panel")
    {
        // The spare column and three rows leave room for buttons, pages and the off page: three
        // tabs give a panel of 96 by 72. The maximum keeps a count of zero from shrinking it below
        // 48 wide.
        panel.setSize(kSide * std::max(count, 1) + kSide, 3 * kSide);
        for (int i = 0; i < count; ++i) {
            auto* button = new Button("Tab" + std::to_string(i), MakeStateImage(ButtonState::kOn, kSide, kSide),
                                      MakeStateImage(ButtonState::kHoverOn, kSide, kSide),
                                      MakeStateImage(ButtonState::kOff, kSide, kSide),
                                      MakeStateImage(ButtonState::kHoverOff, kSide, kSide), true);
            button->setBounds(i * kSide, 0, kSide, kSide);
            panel.addAndMakeVisible(button);
            panel.AddChild(button);
            buttons.push_back(button);
            auto* page = new SmartComponent("Page" + std::to_string(i));
            // The pages share one rectangle, since a group normally shows one at a time. Tests
            // therefore read visibility flags instead of looking for pages by position.
            page->setBounds(0, kSide, kSide, kSide);
            panel.addAndMakeVisible(page);
            panel.AddChild(page);
            pages.push_back(page);
        }
        offPage = new SmartComponent("Off");
        offPage->setBounds(0, 2 * kSide, kSide, kSide);
        // Unlike the pages, the off page is added without being made visible, so it starts hidden,
        // as a JUCE component does by default.
        panel.addChildComponent(offPage);
        panel.AddChild(offPage);
    }
    // Pages are added in button order, so index i in the group, in buttons and in pages means the
    // same tab. With withOffPage set, the one off page is handed over with each page.
    void AddAll(TabbedGroup& group, bool withOffPage = false)
    {
        for (size_t i = 0; i < buttons.size(); ++i)
            group.AddPage(buttons[i], pages[i], withOffPage ? offPage : nullptr);
    }
    // Which buttons are on and which pages are shown, as "10" / "01" texts.
    std::string ButtonsOn() const
    {
        std::string text;
        for (Button* b : buttons)
            text += b->GetToggleState() ? '1' : '0';
        return text;
    }
    std::string PagesShown() const
    {
        std::string text;
        for (SmartComponent* p : pages)
            text += p->isVisible() ? '1' : '0';
        return text;
    }
    void Click(int index)
    {
        // The window is built on the first click, so tests that drive a group through slots or
        // methods never open one. The driver is constructed from the window and has to come
        // second.
        if (window == nullptr) {
            window = std::make_unique<TestWindow>(panel);
            mouse = std::make_unique<InputDriver>(*window);
        }
        mouse->Pause();
        mouse->Click(mouse->CentreOf(*buttons[static_cast<size_t>(index)]));
    }
    // Runs the group's slot of that name.
    static void RunSlot(TabbedGroup& group, const std::string& name)
    {
        Slots receiver;
        struct Trigger : DeclarativeUI::Signals {
            DeclarativeUI::SignalVoid signal;
            Trigger() { RegisterSignal("Go", kVoid, &signal); }
        } trigger;
        // The connection is made by slot name, so a misspelt or unregistered name fails here.
        // ASSERT_TRUE returns from RunSlot alone: the signal is then not fired, but the calling
        // test goes on.
        ASSERT_TRUE(SignalConnector::Connect(&trigger, "Go", &group, name)) << name;
        trigger.signal();
    }

    // Members are destroyed in reverse order: the driver goes before the window it was built on,
    // and the window before the panel it shows.
    SmartComponent panel;
    std::vector<Button*> buttons;
    std::vector<SmartComponent*> pages;
    SmartComponent* offPage;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<InputDriver> mouse;
};

class TabbedGroupTest : public ::testing::Test {
protected:
    // Runs before the test body, so the GUI is up by the time a body constructs its first Tabs.
    void SetUp() override { EnsureJuceGui(); }
};
} // namespace

TEST_F(TabbedGroupTest, PagesFollowClicksAsRadioButtons)
{
    Tabs tabs(3);
    TabbedGroup group("Fx");
    std::vector<int> switched;
    // Connected before the pages are added, so the later comparison with exactly {1} also proves
    // that adding pages announces no switch.
    group.GetSwitchVisibleSignal().connect([&](int index) { switched.push_back(index); });
    tabs.AddAll(group);
    // The first page added becomes active without any click; the later ones are added hidden with
    // their buttons off.
    EXPECT_EQ(tabs.ButtonsOn(), "100");
    EXPECT_EQ(tabs.PagesShown(), "100");

    tabs.Click(1);
    EXPECT_EQ(tabs.ButtonsOn(), "010");
    EXPECT_EQ(tabs.PagesShown(), "010");
    EXPECT_EQ(switched, std::vector<int>{1});
    tabs.window->SaveSnapshot("tabbed_group_second_page.png");
    tabs.Click(1); // the active page stays active: the button's own inversion is undone
    EXPECT_EQ(tabs.ButtonsOn(), "010");
    EXPECT_EQ(tabs.PagesShown(), "010");
    EXPECT_EQ(group.GetActivePage(), 1);

    // Slot names carry the zero-based index, so this one shows the third page.
    Tabs::RunSlot(group, "SetActivePage_2");
    EXPECT_EQ(tabs.PagesShown(), "001");
    group.SelectPageOfComponent(tabs.pages[0]);
    EXPECT_EQ(tabs.PagesShown(), "100");
    // Slots exist for the indices of added pages, here 0 to 2, so a connection to an index out of
    // range already fails by name.
    EXPECT_FALSE(group.HasSlot("SetActivePage_5"));
    // The message is checked along with the type, hence the explicit try. It has to carry both the
    // refused index and the group's name.
    try {
        group.SetActivePage(5);
        FAIL() << "no exception";
    } catch (const Tessoly::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Idx 5 not valid for tabbed button group Fx"), std::string::npos);
    }
    EXPECT_THROW(group.SetActivePage(-1), Tessoly::CException);
    EXPECT_EQ(tabs.PagesShown(), "100"); // a refused index changes nothing
}

TEST_F(TabbedGroupTest, SingleToggleSwitchesBetweenPageAndOffPage)
{
    Tabs tabs(1);
    TabbedGroup group("Chorus");
    tabs.offPage->setVisible(false);
    tabs.AddAll(group, true);
    EXPECT_EQ(tabs.ButtonsOn(), "1");
    EXPECT_EQ(tabs.PagesShown(), "1");
    EXPECT_FALSE(tabs.offPage->isVisible()); // adding does not touch the off page

    tabs.Click(0);
    EXPECT_EQ(tabs.ButtonsOn(), "0");
    EXPECT_EQ(tabs.PagesShown(), "0");
    EXPECT_TRUE(tabs.offPage->isVisible());
    tabs.Click(0);
    EXPECT_EQ(tabs.PagesShown(), "1");
    EXPECT_FALSE(tabs.offPage->isVisible());

    // With one toggle and an off page the index is the toggle's state, not a position in the page
    // list: 0 is off and shows the off page, 1 is on and shows the page.
    Tabs::RunSlot(group, "SetActivePage_0");
    EXPECT_EQ(tabs.ButtonsOn(), "0");
    EXPECT_TRUE(tabs.offPage->isVisible());
    // State 1 has no slot although SetActivePage accepts it, so the test switches back on through
    // the method.
    EXPECT_FALSE(group.HasSlot("SetActivePage_1"));
    group.SetActivePage(1);
    EXPECT_EQ(tabs.ButtonsOn(), "1");
    EXPECT_EQ(tabs.PagesShown(), "1");
    // The off page can be selected by its component too; that amounts to index 0 and turns the
    // button off.
    group.SelectPageOfComponent(tabs.offPage);
    EXPECT_EQ(tabs.ButtonsOn(), "0");

    // One toggle with an off page takes no second page; the page is added all the same.
    auto* extra = new SmartComponent("Extra");
    tabs.panel.AddChild(extra);
    try {
        group.AddPage(nullptr, extra, nullptr);
        FAIL() << "no exception";
    } catch (const Tessoly::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Cannot add another connection when using a tabbed group controlled by "
                                             "one toggle for component Chorus"),
                  std::string::npos);
    }
    EXPECT_EQ(group.GetPageCount(), 2);
}

TEST_F(TabbedGroupTest, HideAndShowAllSlots)
{
    Tabs tabs(3);
    TabbedGroup group("Fx");
    tabs.AddAll(group);
    Tabs::RunSlot(group, "HidePage_1");
    EXPECT_FALSE(tabs.buttons[1]->isVisible());
    // Page 1 was hidden already because page 0 is active, so the visible effect of HidePage_1 is
    // on its button.
    EXPECT_EQ(tabs.PagesShown(), "100");
    Tabs::RunSlot(group, "AllVisible");
    // AllVisible overrides the one-page rule: it shows the inactive pages as well and brings back
    // the hidden button.
    EXPECT_EQ(tabs.PagesShown(), "111");
    EXPECT_TRUE(tabs.buttons[1]->isVisible());
    EXPECT_EQ(tabs.ButtonsOn(), "100"); // toggle states stay

    LogCapture log;
    // Index 3 is one past the last page. HidePage logs a bad index and changes nothing, whereas
    // SetActivePage throws for one.
    group.HidePage(3);
    EXPECT_TRUE(log.Contains("Inavlid index for TabbedGroup::HidePage \n[LOG] ## inIdx = 3\n[LOG] ## mName = Fx"));
    EXPECT_EQ(tabs.PagesShown(), "111");
}

TEST_F(TabbedGroupTest, ParameterBoundGroupFollowsAndWritesItsParameter)
{
    FakeParameterControllerGenerator generator;
    generator.DefineDiscrete(kParam, 4, 0.6f, "Effect");
    Tabs tabs(4);
    TabbedGroupControlled group("FxBound", &generator, kParam);
    tabs.AddAll(group);
    // Binding comes after AddAll because it compares the parameter's item count with the pages
    // present at that moment.
    group.BindTabbedGroupParameters();
    group.SetActivePage(-1);              // a "default" without index applies the parameter
    EXPECT_EQ(tabs.PagesShown(), "0010"); // 4 x 0.6 = 2.4

    generator.ClearJournal();
    tabs.Click(3);
    // The value written is index / (items - 1): 3 / 3 gives 1.0 here, and the click on tab 1 below
    // gives 1 / 3 = 0.3333. Begin and End enclose a single write.
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Set(1.0000,notify)", "End"}));
    EXPECT_FLOAT_EQ(generator.GetValue(kParam), 1.0f);
    EXPECT_EQ(tabs.ButtonsOn(), "0001");
    // Reading back 4 x 1.0 gives 4, one past the last index, yet the last page has to stay shown.
    EXPECT_EQ(tabs.PagesShown(), "0001");
    EXPECT_EQ(generator.OpenGestures(), 0);

    generator.ClearJournal();
    tabs.Click(1);
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Set(0.3333,notify)", "End"}));

    // Host automation from another thread: the pages follow on the message thread.
    generator.PushChangeFromOtherThread(kParam, 0.0f);
    // The change arrives from another thread, so messages must be pumped before the pages can
    // follow; an immediate check could still see the old page.
    EXPECT_TRUE(PumpUntil([&] { return tabs.PagesShown() == "1000"; }));
    // The page slots re-apply the parameter instead of choosing their page.
    Tabs::RunSlot(group, "SetActivePage_2");
    EXPECT_EQ(tabs.PagesShown(), "1000");
}

TEST_F(TabbedGroupTest, ParameterBoundSingleToggleWritesItsState)
{
    FakeParameterControllerGenerator generator;
    // Two items stand for off and on. The start value 1.0 means on, so the first click writes 0.0
    // and the second 1.0.
    generator.DefineDiscrete(kParam, 2, 1.0f, "Chorus On");
    Tabs tabs(1);
    TabbedGroupControlled group("ChorusBound", &generator, kParam);
    tabs.AddAll(group, true);
    group.BindTabbedGroupParameters();
    generator.ClearJournal();
    tabs.Click(0);
    EXPECT_EQ(generator.Journal(), (Journal{"Begin", "Set(0.0000,notify)", "End"}));
    EXPECT_TRUE(tabs.offPage->isVisible());
    tabs.Click(0);
    // The journal is not cleared between the clicks, so it holds both gestures in order.
    EXPECT_EQ(generator.Journal(),
              (Journal{"Begin", "Set(0.0000,notify)", "End", "Begin", "Set(1.0000,notify)", "End"}));
    EXPECT_EQ(tabs.PagesShown(), "1");
}

TEST_F(TabbedGroupTest, ParameterItemsMustMatchThePages)
{
    // A single toggle needs two items, one per state, even when no off page was given. Several
    // radio buttons need one item each, so three pages with two items are refused.
    const struct {
        int pages;
        int items;
        const char* error; // empty: accepted
    } cases[] = {
        {1, 2, ""},
        {1, 3, "Parameter used for tabbed group with 2 elements should have 2 items instead of 3"},
        {3, 3, ""},
        {3, 2, "There is no as many parameter id as buttons in the radio button comp: 3 param: 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.pages) + " pages, " + std::to_string(c.items) + " items");
        // Generator, tabs and group are new for each row, so no binding or page count carries over
        // to the next.
        FakeParameterControllerGenerator generator;
        generator.DefineDiscrete(kParam, c.items, 0.0f);
        Tabs tabs(c.pages);
        TabbedGroupControlled group("G", &generator, kParam);
        tabs.AddAll(group);
        if (std::string(c.error).empty()) {
            EXPECT_NO_THROW(group.BindTabbedGroupParameters());
            continue;
        }
        try {
            group.BindTabbedGroupParameters();
            // ADD_FAILURE records the failure and lets the loop continue, where FAIL would return
            // and skip the remaining rows.
            ADD_FAILURE() << "no exception";
        } catch (const Tessoly::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST_F(TabbedGroupTest, GroupForgetsItsPagesWhenAButtonGoes)
{
    // Held by pointer so that the buttons and pages can be destroyed while the group lives on; as
    // a plain local declared before the group, Tabs would outlive it.
    auto tabs = std::make_unique<Tabs>(2);
    TabbedGroup group("Fx");
    tabs->AddAll(group);
    tabs.reset(); // the editor's components go first, the actions afterwards
    EXPECT_EQ(group.GetPageCount(), 0);
    EXPECT_NO_THROW(Tabs::RunSlot(group, "AllVisible"));
    // RunSlot also asserts that the name still connects, so the slots have to outlast their pages.
    // Index 0 is out of range by now and must not throw.
    EXPECT_NO_THROW(Tabs::RunSlot(group, "HidePage_0"));
}
