#pragma once
// The dialog with the two buttons "Cancel" (index 0, the result of a closed window too) and
// "Ok" (index 1), and the rules for names typed into it. Names can become folder and file
// names, so besides being non-empty, short enough and made of letters, digits, '.', '_', '-'
// and spaces, they may not be "." or "..", nor only dots and spaces, nor begin or end with a
// dot or a space. Return and Escape in a text field press "Ok" and "Cancel".
#include "jucetessolylib/src/dialogs/TessolyDialog.h"

#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

class OkCancelDialog : public TessolyDialog {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 200;
    static constexpr int32_t kCancelIndex = 0;
    static constexpr int32_t kOkIndex = 1;

    static constexpr const char* kErrorInvalidName = "This config name is not valid";
    static constexpr const char* kErrorCharacters = "Please use alphanumeric characters or '_', '-', ' ', '.'";
    static constexpr const char* kErrorTooLong = "The config name's length cannot exceed 32 characters";
    static constexpr const char* kErrorEmpty = "Please enter a name for this config";
    static constexpr const char* kErrorDotName = "A name cannot be '.' or '..'";
    static constexpr const char* kErrorOnlyDotsAndSpaces = "A name cannot be made only of dots and spaces";
    static constexpr const char* kErrorLeadingDotOrSpace = "A name cannot begin with a dot or a space";
    static constexpr const char* kErrorTrailingDotOrSpace = "A name cannot end with a dot or a space";

    OkCancelDialog(const std::string& name, const std::string& message, Callback okCallback);
    ~OkCancelDialog() override;

    // The message of the first rule a name breaks, empty when it keeps them all; lengths in
    // UTF-8 bytes.
    static std::string CheckName(const std::string& name, int32_t maxLength);
    // The rules beyond the character set that make a name unusable as a file or folder name.
    static std::string CheckPathName(const std::string& name);

    // Enables or disables "Ok" with `enable`, then shows the error.
    void ShowError(const std::string& text, bool enable) override;

    juce::TextButton& GetOkButton() { return *GetButton("Ok"); }
    juce::TextButton& GetCancelButton() { return *GetButton("Cancel"); }

    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* comboBox) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

private:
    // The OK-time checks: false (error shown, "Ok" disabled) at the first failing rule.
    bool ValidateConfigName();
    void HandleOk(juce::Button* button);
    void HandleComboBoxChanged(juce::ComboBox& comboBox);
};

} // namespace JuceTessolyLib
} // namespace Tessoly
