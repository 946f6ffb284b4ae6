// The combo box: its menu, the edit a choice writes, the signals it publishes, values outside
// 0..1, presses that open no menu, and an editor closed while the menu is open.
#include "jucetessolylib/src/widgets/Combobox.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/ModalFakes.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
constexpr uint32_t kParam = 12;

// Each test keeps its combo box in a local variable, so the box is destroyed before the generator
// it was built with and before the two vectors its slots write to. A box stored in this fixture
// would have to be declared after those members to keep that order.
class ComboboxTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }

    // The parameter is defined before the box is built, because the tests read the selected index
    // straight after construction. The slots are connected last, so nothing published by the
    // constructor lands in `texts` or `indexes`.
    std::unique_ptr<Combobox> Make(int items, float value)
    {
        generator.DefineDiscrete(kParam, items, value, "Wave");
        auto combo = std::make_unique<Combobox>("Combo", &generator, kParam);
        combo->setSize(80, 20);
        combo->GetTextChangedSignal().connect([this](const std::string& t) { texts.push_back(t); });
        combo->GetIndexSignal().connect([this](int i) { indexes.push_back(i); });
        return combo;
    }

    FakeParameterControllerGenerator generator;
    ScriptedPopupMenu menu;
    std::vector<std::string> texts;
    std::vector<int> indexes;
};
} // namespace

TEST_F(ComboboxTest, ValueSelectsItem)
{
    // With three items the index isn't a plain truncation of value * 2: 0.4 gives 0.8 and 0.99
    // gives 1.98, yet items 1 and 2 are expected. The end value 1.0 must stay on the last item,
    // index 2, and not run on to 3.
    const struct {
        float value;
        int index;
    } cases[] = {{0.0f, 0}, {0.4f, 1}, {0.5f, 1}, {0.99f, 2}, {1.0f, 2}};
    for (const auto& c : cases) {
        auto combo = Make(3, c.value);
        EXPECT_EQ(combo->GetCurrentIndex(), c.index) << c.value;
        EXPECT_EQ(combo->GetText(), "Item " + std::to_string(c.index));
    }
}

// In MIDI-learn mode a press only selects the parameter: no menu opens, nothing is written.
TEST_F(ComboboxTest, InLearnModeAPressOnlySelects)
{
    auto combo = Make(3, 0.0f);
    TestWindow window(*combo);
    InputDriver mouse(window);
    generator.SetMidiLearnMode(true);
    // An answer is queued although no menu should appear. If one opened, the third item would be
    // taken and the index would become 2, so the unchanged index below means something.
    menu.Choose(3);
    mouse.Click(mouse.CentreOf(*combo));
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)"}));
    EXPECT_TRUE(menu.Shown().empty()) << "the menu opened in learn mode";
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
}

TEST_F(ComboboxTest, ChoosingWritesOneEditAndPublishes)
{
    auto combo = Make(3, 0.0f);
    TestWindow window(*combo);
    InputDriver mouse(window);
    // Drops whatever was published before the click, so the expected lists hold only what the
    // choice itself causes.
    texts.clear();
    indexes.clear();
    menu.Choose(3); // the third item, index 2
    mouse.Click(mouse.CentreOf(*combo));
    // The learn selection comes first, outside the edit, and the write sits between Begin and End.
    // Index 2 of three items is written as 2 / (3 - 1) = 1.0.
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)", "Begin", "Set(1.0000,notify)", "End"}));
    EXPECT_EQ(combo->GetText(), "Item 2");
    // Once through the notifying write, once after the edit.
    EXPECT_EQ(texts, (std::vector<std::string>{"Item 2", "Item 2"}));
    EXPECT_EQ(indexes, (std::vector<int>{2, 2}));

    ASSERT_EQ(menu.Shown().size(), 1u);
    const auto& items = menu.Shown()[0];
    // Three items plus the section header that carries the parameter's name, so item n of the
    // parameter is at position n + 1 here.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].sectionHeader);
    EXPECT_EQ(items[0].text, "Wave");
    // Menu ids are the item index plus one, since JUCE reports 0 for a menu closed without a
    // choice.
    EXPECT_EQ(items[1].id, 1);
    EXPECT_TRUE(items[1].ticked) << "the current item";
    EXPECT_FALSE(items[2].ticked);
}

TEST_F(ComboboxTest, TickedItemAgainStillWritesAndDismissWritesNothing)
{
    auto combo = Make(3, 0.5f);
    TestWindow window(*combo);
    InputDriver mouse(window);
    // Id 2 is index 1, and 1 / (3 - 1) = 0.5 is the value the parameter already has. The full edit
    // is expected all the same, so the box may not skip a choice that equals the current item.
    menu.Choose(2);
    mouse.Click(mouse.CentreOf(*combo));
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)", "Begin", "Set(0.5000,notify)", "End"}));
    generator.ClearJournal();
    mouse.Pause();
    mouse.Click(mouse.CentreOf(*combo)); // no answer queued: dismissed
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)"}));
    mouse.Pause();
    mouse.Wheel(mouse.CentreOf(*combo), 1.0f);
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)"})) << "the wheel changes nothing";
}

TEST_F(ComboboxTest, OutOfRangeValuesAreClampedAndLogged)
{
    LogCapture log;
    auto combo = Make(3, 0.0f);
    // The high value goes first on purpose: it moves the index from 0 to 2, so the later move to 0
    // for -0.5 is a real change. The other way round, the wait for index 0 would be met before the
    // negative value had arrived.
    generator.PushChange(kParam, 1.2f);
    PumpUntil([&] { return combo->GetCurrentIndex() == 2; });
    // Checked again after the wait, so a wait that ended without the new index is reported as a
    // failure.
    EXPECT_EQ(combo->GetCurrentIndex(), 2);
    EXPECT_TRUE(log.Contains("Combobox updated to a > 1 value"));
    generator.PushChange(kParam, -0.5f);
    PumpUntil([&] { return combo->GetCurrentIndex() == 0; });
    EXPECT_EQ(combo->GetCurrentIndex(), 0);
    EXPECT_TRUE(log.Contains("Combobox updated to a negative value"));
}

TEST_F(ComboboxTest, PressesThatOpenNoMenu)
{
    LogCapture log;
    {
        SCOPED_TRACE("disabled");
        auto combo = Make(3, 0.0f);
        combo->setEnabled(false);
        TestWindow window(*combo);
        InputDriver mouse(window);
        mouse.Click(mouse.CentreOf(*combo), InputDriver::MouseButton::kRight);
        EXPECT_EQ(generator.Journal(), (Journal{"Learn(right)"})) << "the MIDI-learn selection stays";
        EXPECT_TRUE(log.Contains("[LOG] ## isEnabled() = 0"));
    }
    {
        SCOPED_TRACE("no items");
        generator.ClearJournal();
        // Both blocks share one capture and one journal. They are emptied here so that the checks
        // below can't be met by what the disabled box left behind.
        log.Clear();
        auto combo = Make(0, 0.0f);
        // With no items the condition fails at 0 < 0. The line is looked for before any press, so
        // it must come from building the box.
        EXPECT_TRUE(log.Contains(
            "assert fail  => 0 <= mIntValue && mIntValue < (int)mTextValues.size() && mTextValues.size() > 0"));
        TestWindow window(*combo);
        InputDriver mouse(window);
        mouse.Click(mouse.CentreOf(*combo));
        EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)"}));
    }
    // Covers both blocks above, as the scripted menu keeps its record for the whole test.
    EXPECT_TRUE(menu.Shown().empty());
}

// A host may close the editor while the menu is open; the combo box must not touch itself after.
TEST_F(ComboboxTest, EditorClosedWhileMenuIsOpen)
{
    auto combo = Make(3, 0.0f);
    auto window = std::make_unique<TestWindow>(*combo);
    InputDriver mouse(*window);
    // The callback stands in for the time the menu is open. It destroys the window before the box
    // the window was built on, then still answers with a valid id, so a box that carried on with
    // the choice would add Begin and Set to the journal.
    menu.ChooseWith([&](const juce::PopupMenu&, juce::Component&) {
        window.reset();
        combo.reset();
        return 2;
    });
    // The position is worked out before Click starts, while the box still exists; the box is gone
    // by the time Click returns.
    mouse.Click(mouse.CentreOf(*combo));
    EXPECT_EQ(combo, nullptr);
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)"}));
    // The parameter controller has to go together with the box, even when the box is destroyed in
    // the middle of its own mouse callback.
    EXPECT_EQ(generator.LiveControllers(), 0);
}

TEST_F(ComboboxTest, MidiLearnOverlayFillsWithoutImage)
{
    auto combo = Make(3, 0.0f);
    generator.SetMidiLearnMode(true, juce::Colours::red);
    const auto image = combo->createComponentSnapshot(combo->getLocalBounds());
    EXPECT_EQ(image.getPixelAt(2, 2), juce::Colours::red);
}

// A slot that throws while the choice is being written: the edit still ends, the exception
// stops at the mouse callback as one log line.
TEST_F(ComboboxTest, ThrowingSlotStillEndsTheEdit)
{
    LogCapture log("gui error\n");
    auto combo = Make(3, 0.0f);
    // Connected after the recording slot from Make, and it throws on every index it is told of, so
    // the exception passes through the box while the edit is open.
    combo->GetIndexSignal().connect([](int) { throw std::runtime_error("slot failed"); });
    TestWindow window(*combo);
    InputDriver mouse(window);
    menu.Choose(2);
    mouse.Click(mouse.CentreOf(*combo));
    // Same four entries as for an undisturbed choice, with 1 / (3 - 1) = 0.5 for the second item.
    // Without the End, the parameter would be left in an open edit.
    EXPECT_EQ(generator.Journal(), (Journal{"Learn(left)", "Begin", "Set(0.5000,notify)", "End"}));
    EXPECT_EQ(log.Count("Exception in mouseDown of Combo: slot failed"), 1u);
}
