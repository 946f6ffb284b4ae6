// The modal dialog and the OK/Cancel dialog: results under scripted input (typed text, buttons,
// the close button, Escape, Return), the layout of buttons, fields and a custom component, the
// field values read back, the factory's attributes, the name rules, and dialogs whose editor is
// destroyed while they are open.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"
#include "jucetessolylib/src/dialogs/TessolyDialog.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Tessoly::JuceTessolyLib::DeclarativeUI::ConstantsAndMacros;
using Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent;

namespace {
constexpr int kFieldHeight = 24;
// Empty turns granted after the last step. The counter runs 4, 3, 2, 1, 0 and drops below zero on
// the sixth visit, which is when a dialog that is still open gets closed.
constexpr int kIdleTurns = 5;

// Acts on an open dialog as a person would: mouse and keys through its window's peer.
class DialogHand {
public:
    // Holds a plain reference, so the dialog must outlive the hand. The window is looked up again
    // on each action because it exists just while the dialog is open.
    explicit DialogHand(TessolyDialog& dialog) : mDialog(dialog) {}

    juce::ComponentPeer& Peer() const
    {
        EXPECT_NE(mDialog.GetWindow(), nullptr);
        return *mDialog.GetWindow()->getPeer();
    }
    // Sends a move without buttons, a press and a release at one spot, so the target sees the
    // pointer arrive before the button goes down. The peer expects window coordinates: a 100 by 20
    // target placed at (10, 30) in the window is hit at (60, 40).
    void Click(juce::Component& target)
    {
        TempDialog& window = *mDialog.GetWindow();
        const auto at = window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
        Send(at, 0);
        Send(at, juce::ModifierKeys::leftButtonModifier);
        Send(at, 0);
    }
    // Keys go to whatever holds the focus. Other test programs share the display and may take
    // its focus between two steps, so the target takes it back first, as a click on it would.
    void Key(juce::Component* target, const juce::KeyPress& key)
    {
        // A null target skips this, so the key goes to whatever has the focus at that moment.
        if (target != nullptr && !target->hasKeyboardFocus(true))
            target->grabKeyboardFocus();
        Peer().handleKeyPress(key);
    }
    void Type(juce::Component* target, const juce::String& text)
    {
        // Each character is sent as key code and as text character at once, with no modifiers; a
        // capital letter therefore arrives without Shift.
        for (auto c : text)
            Key(target, juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
    }

private:
    void Send(juce::Point<float> at, int buttons)
    {
        // Event times come from this counter and not from the clock: 20 ms per event keeps them
        // strictly rising even though steps play back without delay, and one click spans 40 ms
        // from move to release.
        mTime += 20;
        // The global modifier state is set along with the event, so code that reads it instead of
        // the event sees the same buttons. The last event of a click puts it back to none.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(buttons);
        Peer().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                mTime);
    }

    TessolyDialog& mDialog;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

using Step = std::function<void(DialogHand&)>;

// Plays `steps` from inside the dialog's modal loop, one message turn apart (so clicks that a
// step triggers are delivered before the next step), then opens the dialog and returns its
// result. A dialog still open after the steps is closed with -1 so a failing test ends.
int32_t OpenWithSteps(TessolyDialog& dialog, std::vector<Step> steps)
{
    // The hand, the queue, the turn counter and the function itself are shared pointers because
    // every posted message carries its own copy of the closure; all copies must work on the same
    // state.
    auto hand = std::make_shared<DialogHand>(dialog);
    auto queue = std::make_shared<std::deque<Step>>(steps.begin(), steps.end());
    // Turns null when the dialog is deleted, so a message that arrives late can find out without
    // touching the dead object.
    juce::Component::SafePointer<juce::Component> alive(&dialog);
    auto next = std::make_shared<std::function<void()>>();
    auto idleTurns = std::make_shared<int>(kIdleTurns);
    *next = [=]() {
        // Runs before every turn, with the null test first. Once a step has closed the dialog, the
        // steps behind it are dropped silently, so a check placed after a closing click would
        // never run; such checks belong after OpenWithSteps returns.
        if (alive == nullptr || !static_cast<TessolyDialog*>(alive.getComponent())->IsOpen())
            return;
        if (queue->empty()) {
            // A few idle turns first: a key's effect may travel through two posted messages.
            if (--*idleTurns < 0) {
                // Ending the modal state makes OpenComponent return -1, which differs from the
                // button indexes the tests compare with, so a script that failed to close its
                // dialog shows up as a wrong result and not as a hang.
                static_cast<TessolyDialog*>(alive.getComponent())->GetWindow()->exitModalState(-1);
                return;
            }
            juce::MessageManager::callAsync(*next);
            return;
        }
        // Copied and removed before it runs, so the queue already stands at the next step while
        // this one works.
        Step step = queue->front();
        queue->pop_front();
        step(*hand);
        // Posted after the step has returned, so messages the step itself posted are ahead of it
        // in the queue.
        juce::MessageManager::callAsync(*next);
    };
    // Must be posted before the dialog opens, since OpenComponent does not return until the dialog
    // has closed. The message waits in the queue and is delivered by the modal loop.
    juce::MessageManager::callAsync(*next);
    const int32_t result = dialog.OpenComponent(std::string());
    *next = nullptr; // breaks the cycle once the loop is over
    return result;
}

// Builds the step without looking anything up; the button is fetched when the step plays. The text
// is copied into the closure, while the dialog is held by reference and must live until the steps
// are done.
Step ClickButton(TessolyDialog& dialog, const std::string& text)
{
    return [&dialog, text](DialogHand& hand) { hand.Click(*dialog.GetButton(text)); };
}
// Clicking gives the field the focus and selects its text, so the first key that follows replaces
// or deletes the whole content.
Step ClickTextField(TessolyDialog& dialog, const std::string& name)
{
    return [&dialog, name](DialogHand& hand) { hand.Click(*dialog.GetTextEditor(name)); };
}
// Types into the text field `name` (which has been clicked before, so its text is selected).
Step TypeText(TessolyDialog& dialog, const std::string& name, const juce::String& text)
{
    return [&dialog, name, text](DialogHand& hand) { hand.Type(dialog.GetTextEditor(name), text); };
}
// A key for the text field `name`, or for the window when `name` is empty.
Step PressKey(TessolyDialog& dialog, const std::string& name, int keyCode)
{
    return [&dialog, name, keyCode](DialogHand& hand) {
        hand.Key(name.empty() ? nullptr : dialog.GetTextEditor(name), juce::KeyPress(keyCode));
    };
}
// The close button belongs to the window, so it can be reached just from inside a step, while the
// dialog is open.
Step CloseButton(TessolyDialog& dialog)
{
    return [&dialog](DialogHand& hand) { hand.Click(*dialog.GetWindow()->getCloseButton()); };
}
// Wraps a check, or a direct change to a field, as a step. It runs inside the modal loop, where
// the window exists and the effects of the earlier steps can be seen.
Step Expect(std::function<void()> check)
{
    return [check](DialogHand&) { check(); };
}

class DialogTest : public ::testing::Test {
protected:
    // Components and messages need a running JUCE GUI, so it is ensured before each test body.
    void SetUp() override { EnsureJuceGui(); }
};

// A name dialog as the preset browser builds it: bank and type boxes, a name field of 32.
std::unique_ptr<OkCancelDialog> MakeNameDialog(int* okCalls = nullptr)
{
    // The callback keeps the raw pointer, so the counter must outlive the dialog. With a null
    // pointer the callback just agrees and Ok may close.
    auto dialog = std::make_unique<OkCancelDialog>("Save Preset As...", "", [okCalls](TessolyDialog&) {
        if (okCalls != nullptr)
            ++*okCalls;
        return true;
    });
    dialog->setSize(500, 200);
    dialog->SetMessage("Please choose a bank, a type and a name for the preset", 30);
    dialog->AddComboBox("bank", "Bank:", {"Default", "Live"}, "Default", kFieldHeight, 32);
    dialog->AddComboBox("type", "Type:", {"Bass", "Lead"}, "Lead", kFieldHeight, 32);
    dialog->AddTextEditor("preset", "Name:", "New Preset", kFieldHeight, 32, [](TessolyDialog&) { return true; });
    return dialog;
}
} // namespace

TEST_F(DialogTest, PushButtonsCloseWithTheirIndexWhenTheirCallbackAgrees)
{
    // One dialog is opened four times in this test, so closing must leave it ready for reuse.
    // Buttons are numbered from 0 in the order they were added, which makes "Third" return 2.
    TessolyDialog dialog("Choice", 300, 120, nullptr);
    int refusals = 0;
    dialog.AddButton("First", [](TessolyDialog&) { return true; });
    // The first call counts to 1 and 1 > 1 is false, so the dialog stays open; the second counts
    // to 2 and agrees.
    dialog.AddButton("Refuse", [&](TessolyDialog&) { return ++refusals > 1; });
    dialog.AddButton("Third", [](TessolyDialog&) { return true; });

    EXPECT_EQ(OpenWithSteps(dialog, {ClickButton(dialog, "Third")}), 2);
    EXPECT_FALSE(dialog.IsOpen());
    // Refused once (the dialog stays open), then accepted.
    EXPECT_EQ(OpenWithSteps(dialog, {ClickButton(dialog, "Refuse"), Expect([&] { EXPECT_TRUE(dialog.IsOpen()); }),
                                     ClickButton(dialog, "Refuse")}),
              1);
    EXPECT_EQ(refusals, 2);
    // The close button gives 0, the same number as the first button, so a caller cannot tell the
    // two apart by the result.
    EXPECT_EQ(OpenWithSteps(dialog, {CloseButton(dialog)}), 0);
}

TEST_F(DialogTest, LayoutDialogWithoutButtonsClosesWithZeroOnCloseButtonAndEscape)
{
    const char* layout = "<dialog window-title=\"Settings\" padding-w=\"25px\" comp-h=\"30.7\"/>";
    // The parser takes writable text, so the literal is copied first. The string is declared
    // before the document and therefore outlives it; the same order is used in the other XML
    // tests.
    std::string text(layout);
    Tessoly::XmlDocument document;
    document.parse<0>(text.data());
    SmartComponent root("Root");
    ConstantsAndMacros constants;
    auto dialog = TessolyDialog::CreateFromXML(document.first_node(), "Dlg", constants, &root);
    dialog->setSize(300, 100);
    EXPECT_EQ(dialog->GetTitle(), "Settings");
    EXPECT_EQ(dialog->GetPadding(), 25);
    // "25px" is read up to its unit and "30.7" loses its fraction.
    EXPECT_EQ(dialog->GetComponentHeight(), 30);

    EXPECT_EQ(OpenWithSteps(*dialog, {Expect([&] { EXPECT_EQ(dialog->GetWindow()->getName(), "Settings"); }),
                                      CloseButton(*dialog)}),
              0);
    EXPECT_EQ(OpenWithSteps(*dialog, {PressKey(*dialog, "", juce::KeyPress::escapeKey)}), 0);
    EXPECT_EQ(dialog->getParentComponent(), nullptr); // lives on without its window
}

TEST_F(DialogTest, FactoryAttributes)
{
    // Absent attributes give padding 100 and height -1. Text that is no number gives 0, not the
    // default. Fractions are cut towards zero, so -3.9 becomes -3 and not -4, and 1e300, which no
    // int can hold, becomes 0.
    const struct {
        const char* layout;
        int padding;
        int componentHeight;
    } cases[] = {
        {"<dialog window-title=\"T\"/>", 100, -1},
        {"<dialog window-title=\"T\" padding-w=\"abc\" comp-h=\"x\"/>", 0, 0},
        {"<dialog window-title=\"T\" padding-w=\"12\" comp-h=\"-3.9\"/>", 12, -3},
        {"<dialog window-title=\"T\" comp-h=\"1e300\"/>", 100, 0},
    };
    ConstantsAndMacros constants;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        std::string text(c.layout);
        Tessoly::XmlDocument document;
        document.parse<0>(text.data());
        auto dialog = TessolyDialog::CreateFromXML(document.first_node(), "D", constants, nullptr);
        EXPECT_EQ(dialog->GetPadding(), c.padding);
        EXPECT_EQ(dialog->GetComponentHeight(), c.componentHeight);
    }
    std::string text("<dialog padding-w=\"3\"/>");
    Tessoly::XmlDocument document;
    document.parse<0>(text.data());
    // The window title is the one attribute that these layouts may not leave out: without it the
    // factory throws instead of falling back to a default.
    EXPECT_THROW(TessolyDialog::CreateFromXML(document.first_node(), "D", constants, nullptr), Tessoly::CException);
}

TEST_F(DialogTest, ButtonRowFieldsAndCustomComponentLayout)
{
    // Three buttons share the width with 20 pixels for each: (300 - 60) / 3 = 80, one every 100
    // pixels. For 250 the division gives 63, so three slots of 83 fill 249 pixels and the row
    // starts at x = 1.
    const struct {
        int width;
        int buttonWidth;
        std::vector<int> xs;
    } rows[] = {{300, 80, {0, 100, 200}}, {250, 63, {1, 84, 167}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        TessolyDialog dialog("Row", row.width, 100, nullptr);
        for (const char* text : {"A", "B", "C"})
            dialog.AddButton(text, [](TessolyDialog&) { return true; });
        for (size_t i = 0; i < row.xs.size(); ++i) {
            const auto bounds = dialog.GetButton(std::string(1, static_cast<char>('A' + i)))->getBounds();
            // The row hangs on the bottom edge: 73 + 22 = 95, which leaves 5 pixels below the
            // buttons in a dialog 100 high.
            EXPECT_EQ(bounds, juce::Rectangle<int>(row.xs[i], 73, row.buttonWidth, 22));
        }
    }

    TessolyDialog dialog("Fields", 300, 100, nullptr);
    // An empty message takes no room, even at full height, so the first field starts close to the
    // top.
    dialog.SetMessage("", TessolyDialog::kFullHeight);
    EXPECT_EQ(dialog.GetMessageLabel().getBounds(), juce::Rectangle<int>(10, 5, 0, 0));
    dialog.AddTextEditor("name", "Name:", "x", 20, 16, nullptr);
    dialog.AddToggleButton("flag", "Flag", true, 18, nullptr);
    // The default padding of 100 on both sides leaves 300 - 200 = 100 for a field. Going down,
    // each one starts 5 pixels below the last: 10 + 20 + 5 = 35 for the toggle, then 35 + 18 + 5 =
    // 58 for the custom component.
    EXPECT_EQ(dialog.GetTextEditor("name")->getBounds(), juce::Rectangle<int>(100, 10, 100, 20));
    EXPECT_EQ(dialog.GetToggleButton("flag")->getBounds(), juce::Rectangle<int>(100, 35, 100, 18));

    juce::Component wide, empty;
    wide.setSize(500, 40);
    dialog.SetCustomComponent(&wide, nullptr);
    // The custom component ignores the field padding and keeps 10 pixels on each side: 300 - 20 =
    // 280. A width of 500 is cut to that and a width of 0 is stretched to it, while its height
    // stays and is added to the dialog's: 100 + 40 = 140.
    EXPECT_EQ(wide.getBounds(), juce::Rectangle<int>(10, 58, 280, 40));
    EXPECT_EQ(dialog.getHeight(), 140);
    TessolyDialog other("Other", 300, 100, nullptr);
    empty.setSize(0, 30);
    other.SetCustomComponent(&empty, nullptr);
    EXPECT_EQ(empty.getWidth(), 280);
    EXPECT_EQ(other.getHeight(), 130);
}

TEST_F(DialogTest, FieldValuesAfterClosing)
{
    LogCapture log;
    TessolyDialog dialog("Values", 400, 200, nullptr);
    // "bank" is used for a combo box and a text field, and "name" for two text fields, to fix
    // which one wins when a value is read back by name.
    dialog.AddComboBox("bank", "Bank:", {"b", "a", "b"}, "a", kFieldHeight, 32);
    dialog.AddTextEditor("bank", "Bank name:", "typed", kFieldHeight, 32, nullptr);
    dialog.AddTextEditor("name", "Name:", "first", kFieldHeight, 32, nullptr);
    dialog.AddTextEditor("name", "Name again:", "second", kFieldHeight, 32, nullptr);
    dialog.AddToggleButton("flag", "Flag", true, kFieldHeight, nullptr);
    dialog.AddButton("Ok", [](TessolyDialog&) { return true; });
    EXPECT_EQ(dialog.GetComboBox("bank")->getNumItems(), 2); // a set: sorted, no duplicates
    EXPECT_EQ(dialog.GetComboBox("bank")->getItemText(0), "a");

    // Values are stored when the dialog closes and are not read live from the fields, so before
    // the first opening even a filled field gives an empty string and a log line.
    EXPECT_EQ(dialog.GetDialogAttribute("name"), ""); // never opened
    EXPECT_TRUE(log.Contains("Attribute name not found for dialog Values"));

    EXPECT_EQ(OpenWithSteps(dialog, {ClickButton(dialog, "Ok")}), 0);
    EXPECT_EQ(dialog.GetDialogAttribute("bank"), "typed");  // text field over combo box
    EXPECT_EQ(dialog.GetDialogAttribute("name"), "second"); // the later field
    // Drops the earlier messages, so the next check can match just what this lookup logs.
    log.Clear();
    // Toggle buttons are left out of the stored values; asking for one is treated like an unknown
    // name.
    EXPECT_EQ(dialog.GetDialogAttribute("flag"), "");
    EXPECT_TRUE(log.Contains("Attribute flag not found for dialog Values"));
}

TEST_F(DialogTest, TypedNameIsReadBackAfterOk)
{
    int okCalls = 0;
    auto dialog = MakeNameDialog(&okCalls);
    const int32_t result =
        OpenWithSteps(*dialog, {ClickTextField(*dialog, "preset"), TypeText(*dialog, "preset", "Warm Pad 2"),
                                ClickButton(*dialog, "Ok")});
    EXPECT_EQ(result, OkCancelDialog::kOkIndex);
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(dialog->GetDialogAttribute("preset"), "Warm Pad 2"); // select-all on focus replaced the text
    EXPECT_EQ(dialog->GetDialogAttribute("bank"), "Default");
    EXPECT_EQ(dialog->GetDialogAttribute("type"), "Lead");
}

TEST_F(DialogTest, CancelCloseButtonAndEscapeGiveZero)
{
    // Each way is a function of the dialog because its steps hold a reference to it, and every
    // round builds a fresh dialog. In the last way the field has the focus, so Escape has to get
    // from the text editor to the dialog.
    const std::vector<std::function<std::vector<Step>(TessolyDialog&)>> ways = {
        [](TessolyDialog& d) { return std::vector<Step>{ClickButton(d, "Cancel")}; },
        [](TessolyDialog& d) { return std::vector<Step>{CloseButton(d)}; },
        [](TessolyDialog& d) {
            return std::vector<Step>{ClickTextField(d, "preset"), PressKey(d, "preset", juce::KeyPress::escapeKey)};
        },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        int okCalls = 0;
        auto dialog = MakeNameDialog(&okCalls);
        EXPECT_EQ(OpenWithSteps(*dialog, ways[i](*dialog)), OkCancelDialog::kCancelIndex);
        EXPECT_EQ(okCalls, 0);
        EXPECT_EQ(dialog->GetDialogAttribute("preset"), "New Preset"); // stored at every close
    }
}

TEST_F(DialogTest, ReturnActsLikeOkOnlyWithText)
{
    auto dialog = MakeNameDialog();
    juce::TextButton& ok = dialog->GetOkButton();
    // The click selects "New Preset", so a single Backspace empties the field. Return on the empty
    // field does nothing, whereas a click on Ok shows the error and disables the button; typing
    // "A" enables it again, and Return then closes with the Ok index.
    const int32_t result = OpenWithSteps(
        *dialog,
        {ClickTextField(*dialog, "preset"), PressKey(*dialog, "preset", juce::KeyPress::backspaceKey),
         PressKey(*dialog, "preset", juce::KeyPress::returnKey), Expect([&] { EXPECT_TRUE(dialog->IsOpen()); }),
         ClickButton(*dialog, "Ok"), // empty: refused, Ok disabled
         Expect([&] {
             EXPECT_EQ(dialog->GetMessageLabel().getText(), OkCancelDialog::kErrorInvalidName);
             EXPECT_FALSE(ok.isEnabled());
         }),
         ClickTextField(*dialog, "preset"), TypeText(*dialog, "preset", "A"),
         Expect([&] { EXPECT_TRUE(ok.isEnabled()); }), PressKey(*dialog, "preset", juce::KeyPress::returnKey)});
    EXPECT_EQ(result, OkCancelDialog::kOkIndex);
    EXPECT_EQ(dialog->GetDialogAttribute("preset"), "A");
}

TEST_F(DialogTest, RefusedNamesKeepTheDialogOpenWithTheirMessage)
{
    // One name for each kind of refusal that can be typed here. A refusal shows its message in
    // red, disables Ok and never reaches the Ok callback, yet Cancel still closes the dialog.
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"a/b", OkCancelDialog::kErrorCharacters},
        {"..", OkCancelDialog::kErrorDotName},
        {" Pad", OkCancelDialog::kErrorLeadingDotOrSpace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        int okCalls = 0;
        auto dialog = MakeNameDialog(&okCalls);
        const int32_t result =
            OpenWithSteps(*dialog, {ClickTextField(*dialog, "preset"), TypeText(*dialog, "preset", c.typed),
                                    ClickButton(*dialog, "Ok"), Expect([&] {
                                        EXPECT_TRUE(dialog->IsOpen());
                                        EXPECT_EQ(dialog->GetMessageLabel().getText(), c.message);
                                        EXPECT_FALSE(dialog->GetOkButton().isEnabled());
                                        EXPECT_EQ(dialog->GetMessageLabel().findColour(juce::Label::textColourId),
                                                  juce::Colour(0xffff0000));
                                    }),
                                    ClickButton(*dialog, "Cancel")});
        EXPECT_EQ(result, OkCancelDialog::kCancelIndex);
        EXPECT_EQ(okCalls, 0);
        EXPECT_EQ(dialog->GetDialogAttribute("preset"), c.typed); // stored at the refused Ok too
    }
}

TEST_F(DialogTest, NameRules)
{
    // Exactly the limit passed to CheckName below, so it is accepted; one more letter makes 33 and
    // is refused with the invalid-name message, not the too-long one.
    const std::string k32(32, 'n');
    const struct {
        std::string name;
        const char* message; // empty: accepted
    } cases[] = {
        {"Warm Pad", ""},
        {"a.b_c-d 9", ""},
        {k32, ""},
        {"", OkCancelDialog::kErrorInvalidName},
        {k32 + "n", OkCancelDialog::kErrorInvalidName},
        {"a/b", OkCancelDialog::kErrorCharacters},
        {"a\\b", OkCancelDialog::kErrorCharacters},
        {"Caf\xc3\xa9", OkCancelDialog::kErrorCharacters},
        {"tab\tname", OkCancelDialog::kErrorCharacters},
        {".", OkCancelDialog::kErrorDotName},
        {"..", OkCancelDialog::kErrorDotName},
        {"...", OkCancelDialog::kErrorOnlyDotsAndSpaces},
        {"   ", OkCancelDialog::kErrorOnlyDotsAndSpaces},
        {". .", OkCancelDialog::kErrorOnlyDotsAndSpaces},
        {".hidden", OkCancelDialog::kErrorLeadingDotOrSpace},
        {" Pad", OkCancelDialog::kErrorLeadingDotOrSpace},
        {"Pad.", OkCancelDialog::kErrorTrailingDotOrSpace},
        {"Pad ", OkCancelDialog::kErrorTrailingDotOrSpace},
        {"a..b", ""},
    };
    // The other checks compare with the constants themselves and would pass after a change of
    // wording, so the user-visible texts are pinned here.
    EXPECT_STREQ(OkCancelDialog::kErrorInvalidName, "This config name is not valid");
    EXPECT_STREQ(OkCancelDialog::kErrorCharacters, "Please use alphanumeric characters or '_', '-', ' ', '.'");
    EXPECT_STREQ(OkCancelDialog::kErrorTooLong, "The config name's length cannot exceed 32 characters");
    EXPECT_STREQ(OkCancelDialog::kErrorEmpty, "Please enter a name for this config");
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.name + "'");
        EXPECT_EQ(OkCancelDialog::CheckName(c.name, 32), c.message);
    }
}

TEST_F(DialogTest, BankNamesFollowThePathRulesAtOk)
{
    int okCalls = 0;
    auto dialog = MakeNameDialog(&okCalls);
    juce::ComboBox& bank = *dialog->GetComboBox("bank");
    // The preset name is valid from the start, so the first refusal can come just from the bank.
    // The notification is synchronous, so the dialog has handled the new text before the step
    // ends. One Ok call at the end shows that the refused click did not run the callback.
    const int32_t result = OpenWithSteps(
        *dialog,
        {Expect([&] { bank.setText("..", juce::sendNotificationSync); }), ClickButton(*dialog, "Ok"), Expect([&] {
             EXPECT_TRUE(dialog->IsOpen());
             EXPECT_EQ(dialog->GetMessageLabel().getText(), OkCancelDialog::kErrorDotName);
             bank.setText("Live", juce::sendNotificationSync);
         }),
         ClickTextField(*dialog, "preset"), TypeText(*dialog, "preset", "Keys"), ClickButton(*dialog, "Ok")});
    EXPECT_EQ(result, OkCancelDialog::kOkIndex);
    EXPECT_EQ(okCalls, 1);
    EXPECT_EQ(dialog->GetDialogAttribute("bank"), "Live");
}

TEST_F(DialogTest, ComboBoxTextIsCutToTheMaximumLengthAndMayNotBeEmpty)
{
    // The dialog is never opened here: the limits act on the change notification itself, so no
    // window or modal loop is needed.
    auto dialog = MakeNameDialog();
    juce::ComboBox& type = *dialog->GetComboBox("type");
    // One character over the limit of 32: the text is cut and the message explains why, but Ok
    // stays enabled because what remains is a usable name.
    type.setText(juce::String(std::string(33, 't')), juce::sendNotificationSync);
    EXPECT_EQ(type.getText(), juce::String(std::string(32, 't')));
    EXPECT_EQ(dialog->GetMessageLabel().getText(), OkCancelDialog::kErrorTooLong);
    EXPECT_TRUE(dialog->GetOkButton().isEnabled());

    // A cut never splits a character: 31 bytes and a two-byte letter is 33 bytes.
    type.setText(juce::String::fromUTF8((std::string(31, 'e') + "\xc3\xa9").c_str()), juce::sendNotificationSync);
    EXPECT_EQ(type.getText(), juce::String(std::string(31, 'e')));

    // An empty text is refused at once and disables Ok, without waiting for a click on it.
    type.setText("", juce::sendNotificationSync);
    EXPECT_EQ(dialog->GetMessageLabel().getText(), OkCancelDialog::kErrorEmpty);
    EXPECT_FALSE(dialog->GetOkButton().isEnabled());
}

TEST_F(DialogTest, ConfirmationWithoutFieldsRunsTheCustomCallbackAtOk)
{
    int customCalls = 0;
    // With no fields there is no name to check, so Ok depends on the callback alone. The custom
    // component's callback runs in addition to it, and Cancel skips it.
    OkCancelDialog dialog("Delete", "Are you sure you want to delete presets ?", [](TessolyDialog&) { return true; });
    juce::Component body;
    body.setSize(100, 20);
    dialog.SetCustomComponent(&body, [&] { ++customCalls; });
    EXPECT_EQ(OpenWithSteps(dialog, {ClickButton(dialog, "Cancel")}), 0);
    EXPECT_EQ(customCalls, 0);
    EXPECT_EQ(OpenWithSteps(dialog, {ClickButton(dialog, "Ok")}), 1);
    EXPECT_EQ(customCalls, 1);
}

// The host closes the editor while a dialog is open over it: the dialog is closed with 0, its
// modal loop ends and nothing touches freed memory (run under AddressSanitizer).
TEST_F(DialogTest, EditorDestroyedWhileItsDialogIsOpen)
{
    // A layout dialog, child of the editor, opened through its slot and destroyed with it.
    {
        auto editor = std::make_unique<SmartComponent>("Editor");
        editor->setSize(400, 300);
        auto* dialog = new TessolyDialog("Toolbar_Save_Dialog", 300, 120, editor.get());
        dialog->AddTextEditor("preset", "Name:", "x", kFieldHeight, 32, nullptr);
        editor->AddChild(dialog);
        // Queued before the dialog opens, so the modal loop is what delivers it and the editor
        // dies in the middle of OpenComponent. Capturing the local by reference works because that
        // call does not return before the message has run.
        juce::MessageManager::callAsync([&editor] { editor.reset(); });
        // The raw pointer dangles once the editor is gone, so this one is used to see that the
        // dialog died with it. The result 0 has to come back from a call on an object that no
        // longer exists by then.
        juce::Component::SafePointer<juce::Component> alive(dialog);
        EXPECT_EQ(dialog->OpenComponent(std::string()), 0);
        EXPECT_EQ(alive, nullptr);
        // A modal component left behind would go on blocking input to other windows, so the count
        // must be back at zero.
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
    // A dialog on the caller's stack, centred on the editor that goes away.
    {
        auto editor = std::make_unique<SmartComponent>("Editor");
        editor->setSize(400, 300);
        OkCancelDialog dialog("Copy Current Config... ", "", [](TessolyDialog&) { return true; });
        dialog.SetCentringComponent(editor.get());
        dialog.AddTextEditor("midiconfig", "", "Init", 25, 32, nullptr);
        juce::MessageManager::callAsync([&editor] { editor.reset(); });
        EXPECT_EQ(dialog.OpenComponent(std::string()), 0);
        EXPECT_FALSE(dialog.IsOpen());
        // The dialog itself survives here, and a forced close stores the field values like an
        // ordinary one.
        EXPECT_EQ(dialog.GetDialogAttribute("midiconfig"), "Init");
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
    // Opened by a press on a component of the editor (its "MouseDown" joined to the dialog's
    // slot "OpenComponent", as a layout connects them): the press handler that runs the modal
    // loop outlives the editor.
    {
        juce::Component host; // the host's window content; the editor inside it goes
        host.setSize(400, 300);
        auto editor = std::make_unique<SmartComponent>("Editor");
        editor->setSize(400, 300);
        host.addAndMakeVisible(*editor);
        auto* save = new SmartComponent("Save");
        save->setBounds(10, 10, 50, 20);
        editor->addAndMakeVisible(save);
        // Added twice on purpose: addAndMakeVisible puts it on screen, and AddChild registers it
        // with the editor.
        editor->AddChild(save);
        auto* dialog = new TessolyDialog("Toolbar_Save_Dialog", 300, 120, editor.get());
        editor->AddChild(dialog);
        // An assertion and not an expectation, because without the connection the press would open
        // no dialog and the rest would prove nothing.
        ASSERT_TRUE(DeclarativeUI::SignalConnector::Connect(save, "MouseDown", dialog, "OpenComponent"));
        TestWindow window(host);
        InputDriver mouse(window);
        juce::MessageManager::callAsync([&editor] { editor.reset(); });
        // The position is worked out before the press, while the component still exists. The press
        // does not return until the modal loop it started has ended, and by then the editor is
        // gone.
        mouse.Press(mouse.CentreOf(*save));
        EXPECT_EQ(editor, nullptr);
        // The release arrives after the component that took the press was deleted, so the mouse
        // handling must not hold on to it.
        mouse.Release();
        EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    }
    // Runs messages still queued from the three closings, so a late access to a deleted object
    // shows up in this test and not in a later one.
    PumpMessages(20);
}

TEST_F(DialogTest, Snapshot)
{
    auto dialog = MakeNameDialog();
    // The drawing is checked from inside a step because the window exists just while the dialog is
    // open; the final Cancel ends the loop.
    OpenWithSteps(*dialog, {Expect([&] {
                                dialog->ShowError(OkCancelDialog::kErrorCharacters, false);
                                TempDialog& window = *dialog->GetWindow();
                                const juce::Image image = window.createComponentSnapshot(window.getLocalBounds());
                                juce::PNGImageFormat png;
                                juce::FileOutputStream out(SnapshotFolder().getChildFile("dialog_save_as.png"));
                                // The picture is for people to look at: if the file cannot be
                                // opened it is skipped, and the pixel checks below still run.
                                if (out.openedOk())
                                    png.writeImageToStream(image, out);
                                // The title bar is drawn over the window's background.
                                EXPECT_NE(image.getPixelAt(window.getWidth() / 2, 4), image.getPixelAt(5, 150));
                                // The close button sits at the right end of the title bar, drawn.
                                const auto bar = window.getTitleBarArea();
                                const auto close = window.getCloseButton()->getBounds();
                                EXPECT_TRUE(bar.contains(close.getCentre()));
                                // Allows some margin at the right end: with a bar ending at 500
                                // and a button 16 wide, the button must start beyond 452.
                                EXPECT_GT(close.getX(), bar.getRight() - 3 * close.getWidth());
                                int differing = 0;
                                // Reference colour from the middle of the bar near its top edge,
                                // clear of the title on the left and the button on the right.
                                // Pixels that differ from it count as drawn.
                                const juce::Colour barColour = image.getPixelAt(bar.getCentreX(), bar.getY() + 2);
                                // One row through the middle of the button is enough: a button
                                // that was placed but not painted would match the bar along the
                                // whole row.
                                for (int x = close.getX(); x < close.getRight(); ++x)
                                    differing += image.getPixelAt(x, close.getCentreY()) != barColour ? 1 : 0;
                                EXPECT_GT(differing, 2);
                                // The title is drawn on the left, from x = 6.
                                int titlePixels = 0;
                                // Covers 54 columns over the full height of the bar. The check
                                // asks for more than 20 differing pixels and not for exact shapes,
                                // so it does not depend on the font.
                                for (int x = bar.getX() + 6; x < bar.getX() + 60; ++x)
                                    for (int y = bar.getY(); y < bar.getBottom(); ++y)
                                        titlePixels += image.getPixelAt(x, y) != barColour ? 1 : 0;
                                EXPECT_GT(titlePixels, 20);
                            }),
                            ClickButton(*dialog, "Cancel")});
}
