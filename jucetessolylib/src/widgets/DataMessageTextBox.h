#pragma once
// A one-line entry bound to a parameter whose value is a block of bytes: a 32-bit number typed
// in hexadecimal or decimal, or plain text or a file name. The entry is committed on Return
// and on focus loss; Return and Escape are also signals for the layout.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {

// How the text and the bytes are read.
using DataMessageType = int32_t;
namespace DataMessage {
constexpr DataMessageType kHex = 0;
constexpr DataMessageType kDec = 1;
constexpr DataMessageType kString = 2;
constexpr DataMessageType kFilename = 3;
// Longest hexadecimal entry kept (more digits are cut with a warning).
constexpr size_t kMaxHexDigits = 8;
} // namespace DataMessage

class DataMessageTextBox : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::IViewControlled,
                           public juce::TextEditor::Listener {
public:
    // `passwordChar` 0: the text is shown as typed.
    DataMessageTextBox(const std::string& name, uint32_t paramId,
                       DeclarativeUI::IParameterControllerGenerator* generator, DataMessageType dataType,
                       char passwordChar);
    ~DataMessageTextBox() override;

    // Reads "data-type" and "password-char" of a layout node; throws Tessoly::CException on a
    // word it does not know or a password character that is not exactly one byte.
    static DataMessageType ReadDataType(const char* value, const std::string& title);
    static char ReadPasswordChar(const char* value, const std::string& title);

    // The bytes of `text`, or nothing when the entry is refused (a character that is no digit,
    // a decimal number that does not fit 32 bits), which is logged. `secret` keeps the text out
    // of the log.
    static std::optional<std::string> Encode(const std::string& text, DataMessageType type, bool secret = false);
    static std::string Decode(const std::string& bytes, DataMessageType type);

    std::string GetEditorText() const;
    void SetEditorText(const std::string& text);
    // Sends `bytes` to the parameter as a commit does, leaving the entry alone; returns false.
    bool SendData(const std::string& bytes);
    juce::TextEditor& GetEditor() { return mEditor; }
    DeclarativeUI::SignalVoid& GetReturnSignal() { return mReturnSignal; }
    DeclarativeUI::SignalVoid& GetEscapeSignal() { return mEscapeSignal; }

    void InitAfterChildrenBuilt() override;
    void UpdateFromParameter(uint32_t paramId) override;
    void textEditorTextChanged(juce::TextEditor&) override {}
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

private:
    void Commit();
    // The parameter's current value as text.
    std::string CurrentValueText();

    // A caret blinks on its own timer even in an unfocused entry: this one has it while focused.
    class Entry final : public juce::TextEditor {
    public:
        Entry() { setCaretVisible(false); }
        void focusGained(FocusChangeType cause) override;
        void focusLost(FocusChangeType cause) override;
    };

    DataMessageType mDataType;
    Entry mEditor;
    std::string mText;
    DeclarativeUI::SignalVoid mReturnSignal;
    DeclarativeUI::SignalVoid mEscapeSignal;
    char mPasswordChar;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
