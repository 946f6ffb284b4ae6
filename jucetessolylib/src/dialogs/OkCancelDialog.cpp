/*
 * Builds a dialog with a Cancel and an Ok button and screens typed names before a press of Ok can
 * take effect. That press first copies the field texts into the store of the base class, then
 * checks the text fields and combo boxes, and only when they pass hands the click to the base,
 * which runs the callback and may close the dialog. A failed check shows its message and disables
 * Ok until text is typed into a text field again. Over-long combo box texts are cut as they change
 * instead of waiting for Ok.
 */
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include <cstring>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
// An empty text passes, since it holds no character outside the set; emptiness has to be checked
// separately.
bool IsAllowed(const std::string& text)
{
    return text.find_first_not_of(Layout::kDialogNameCharacters) == std::string::npos;
}

bool IsDotOrSpace(char c) { return c == '.' || c == ' '; }

// The longest start of `text` of at most `maxBytes` bytes that does not cut a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Steps back while the first byte left out is a continuation byte (10xxxxxx). With maxBytes 32
    // and a two-byte character in bytes 31 and 32, byte 32 is a continuation, so end drops to 31
    // and the whole character is left out.
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}
} // namespace

OkCancelDialog::OkCancelDialog(const std::string& name, const std::string& message, Callback okCallback)
    : TessolyDialog(name, kWidth, kHeight, nullptr)
{
    // The height resolves to 200 - 32 - 5 = 163, the space above the button row.
    SetMessage(message, kFullHeight);
    // The order of the two calls fixes the results: Cancel gets index 0, the same value a closed
    // window gives, and Ok gets 1. GetButton finds both by these exact texts.
    AddButton("Cancel", [](TessolyDialog&) { return true; });
    AddButton("Ok", std::move(okCallback));
}

OkCancelDialog::~OkCancelDialog() = default;

std::string OkCancelDialog::CheckPathName(const std::string& name)
{
    // Tested before the wider rule below, which ".." would break too, so that the more specific
    // message wins.
    if (name == "." || name == "..")
        return kErrorDotName;
    // Also catches an empty name, which keeps front() and back() below from being called on an
    // empty string. "..." ends here, ".a" at the leading rule and "a." at the trailing one.
    if (name.find_first_not_of(". ") == std::string::npos)
        return kErrorOnlyDotsAndSpaces;
    if (IsDotOrSpace(name.front()))
        return kErrorLeadingDotOrSpace;
    if (IsDotOrSpace(name.back()))
        return kErrorTrailingDotOrSpace;
    return std::string();
}

std::string OkCancelDialog::CheckName(const std::string& name, int32_t maxLength)
{
    // The limit is raised to at least 0 before the cast, because a negative value would turn into
    // a huge size_t and let every length through.
    if (name.empty() || name.size() > static_cast<size_t>(std::max(maxLength, 0)))
        return kErrorInvalidName;
    if (!IsAllowed(name))
        return kErrorCharacters;
    return CheckPathName(name);
}

void OkCancelDialog::ShowError(const std::string& text, bool enable)
{
    // Looks the button up by its text, so this may run only once the constructor has added "Ok".
    GetOkButton().setEnabled(enable);
    TessolyDialog::ShowError(text, enable);
}

bool OkCancelDialog::ValidateConfigName()
{
    // The length rules first over every field, in their order, then the path rules.
    for (const auto& entry : TextFields()) {
        const std::string text = entry.widget->getText().toStdString();
        // One limit serves all fields: the one given with the text field or combo box added last.
        if (text.empty() || text.size() > static_cast<size_t>(std::max(GetMaxTextLength(), 0))) {
            ShowError(kErrorInvalidName, false);
            return false;
        }
    }
    for (const auto& entry : TextFields()) {
        if (!IsAllowed(entry.widget->getText().toStdString())) {
            ShowError(kErrorCharacters, false);
            return false;
        }
    }
    for (const auto& comboBox : ComboBoxes()) {
        if (!IsAllowed(comboBox->getText().toStdString())) {
            ShowError(kErrorCharacters, false);
            return false;
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : TextFields())
        names.push_back(entry.widget->getText().toStdString());
    for (const auto& comboBox : ComboBoxes())
        if (comboBox->getText().isNotEmpty()) // an empty box is held by comboBoxChanged
            names.push_back(comboBox->getText().toStdString());
    // Stops at the first bad name, text fields before combo boxes, so a single message is shown at
    // a time.
    for (const std::string& name : names) {
        const std::string error = CheckPathName(name);
        if (!error.empty()) {
            ShowError(error, false);
            return false;
        }
    }
    return true;
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    GuardCallback(this, "buttonClicked", [&] {
        // Cancel and toggle buttons skip the name checks, so a bad name never keeps the user from
        // cancelling.
        if (button != GetButton("Ok")) {
            HandleButtonClicked(button);
            return;
        }
        HandleOk(button);
    });
}

void OkCancelDialog::HandleOk(juce::Button* button)
{
    // The button's callback may destroy the dialog, so its members are touched afterwards only if
    // this pointer is still set.
    juce::Component::SafePointer<juce::Component> alive(this);
    // Saved before the callback runs, so that the callback can already read the current texts
    // through GetDialogAttribute.
    SaveFieldValues();
    if (ValidateConfigName())
        HandleButtonClicked(button);
    if (alive != nullptr && CustomCallback())
        CustomCallback()();
}

void OkCancelDialog::comboBoxChanged(juce::ComboBox* comboBox)
{
    GuardCallback(this, "comboBoxChanged", [&] {
        if (comboBox != nullptr)
            HandleComboBoxChanged(*comboBox);
    });
}

void OkCancelDialog::HandleComboBoxChanged(juce::ComboBox& comboBox)
{
    const std::string text = comboBox.getText().toStdString();
    const size_t maxLength = static_cast<size_t>(std::max(GetMaxTextLength(), 0));
    if (text.size() > maxLength) {
        ShowError(kErrorTooLong, true);
        // The synchronous notification enters this method again with the cut text. That text is
        // within the limit, so the nested call does not cut again.
        comboBox.setText(juce::String::fromUTF8(CutUtf8(text, maxLength).c_str()), juce::sendNotificationSync);
    } else if (text.empty()) {
        ShowError(kErrorEmpty, false);
    }
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    // Undoes the disabling done by a failed check. The new text is not checked here but at the
    // next press of Ok.
    if (editor.getText().isNotEmpty())
        GetOkButton().setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.getText().isEmpty())
        return;
    // Enabled first because a disabled button ignores triggerClick; the click then goes through
    // the same checks as one by mouse.
    GetOkButton().setEnabled(true);
    GetOkButton().triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor&) { GetCancelButton().triggerClick(); }

} // namespace JuceTessolyLib
} // namespace Tessoly
