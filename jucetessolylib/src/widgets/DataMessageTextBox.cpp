/*
 * Translates between the text of an entry and the bytes of its parameter. Commit runs the typed
 * text through Encode, sends the resulting bytes, and writes their decoded form back into the
 * entry, so the user sees what was really sent. A refused entry and the Escape key instead reload
 * the text from the parameter. Numbers travel as four bytes, low byte first, while strings and
 * file names pass through unchanged.
 */
#include "jucetessolylib/src/widgets/DataMessageTextBox.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cstdio>
#include <cstring>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
// The x is there so that a "0x" prefix can be typed; Encode refuses an x anywhere else.
constexpr const char* kHexChars = "0123456789ABCDEFabcdefx";
constexpr const char* kDecChars = "0123456789";
// The characters a Windows file name may not hold.
constexpr const char* kForbiddenInFileNames = "\\/:*?\"<>|";
constexpr const char* kHiddenText = "(hidden)";
constexpr size_t kNumberBytes = 4;

// Drops the characters a file name may not hold, from typed and pasted text alike.
class FileNameFilter : public juce::TextEditor::InputFilter {
public:
    juce::String filterNewText(juce::TextEditor&, const juce::String& newInput) override
    {
        return newInput.removeCharacters(kForbiddenInFileNames);
    }
};

bool IsDigitOf(char c, int base)
{
    if (c >= '0' && c <= '9')
        return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

// Shifting makes the byte order independent of the machine: 0x1234 becomes 34 12 00 00. Decode
// relies on the same order.
std::string NumberBytes(uint32_t number)
{
    std::string bytes(kNumberBytes, '\0');
    for (size_t i = 0; i < kNumberBytes; ++i)
        bytes[i] = static_cast<char>((number >> (8 * i)) & 0xFFu);
    return bytes;
}
} // namespace

DataMessageTextBox::DataMessageTextBox(const std::string& name, uint32_t paramId,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       DataMessageType dataType, char passwordChar)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mDataType(dataType), mPasswordChar(passwordChar)
{
    addAndMakeVisible(mEditor);
    mEditor.addListener(this);
    RegisterSignal(Layout::kSignalReturnKeyPressed, DeclarativeUI::SignalType::kVoid, &mReturnSignal);
    RegisterSignal(Layout::kSignalEscapeKeyPressed, DeclarativeUI::SignalType::kVoid, &mEscapeSignal);
    // A length of 0 means no limit, so overlong numbers do reach Encode and are handled there. The
    // file name filter is handed over with ownership, hence the plain new.
    if (mDataType == DataMessage::kHex)
        mEditor.setInputRestrictions(0, kHexChars);
    else if (mDataType == DataMessage::kDec)
        mEditor.setInputRestrictions(0, kDecChars);
    else if (mDataType == DataMessage::kFilename)
        mEditor.setInputFilter(new FileNameFilter(), true);
    // The step through unsigned char keeps a byte above 127 from being sign-extended into a huge
    // character code.
    if (passwordChar != 0)
        mEditor.setPasswordCharacter(static_cast<juce::juce_wchar>(static_cast<unsigned char>(passwordChar)));
}

DataMessageTextBox::~DataMessageTextBox() { mEditor.removeListener(this); }

void DataMessageTextBox::Entry::focusGained(FocusChangeType cause)
{
    setCaretVisible(true);
    juce::TextEditor::focusGained(cause);
}

void DataMessageTextBox::Entry::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    setCaretVisible(false);
}

// A missing attribute selects hexadecimal, but an unknown word throws, so a misspelt type in a
// layout does not silently become a number entry.
DataMessageType DataMessageTextBox::ReadDataType(const char* value, const std::string& title)
{
    if (value == nullptr)
        return DataMessage::kHex;
    const std::string word = value;
    if (word == Layout::kDataTypeHex)
        return DataMessage::kHex;
    if (word == Layout::kDataTypeDec)
        return DataMessage::kDec;
    if (word == Layout::kConstantString)
        return DataMessage::kString;
    if (word == Layout::kDataTypeFilename)
        return DataMessage::kFilename;
    throw CException("data_message_textbox " + title + ": unknown data type '" + word + "'", __FILE__, __LINE__);
}

char DataMessageTextBox::ReadPasswordChar(const char* value, const std::string& title)
{
    if (value == nullptr)
        return 0;
    // strlen counts bytes, so an empty text and a character that takes several bytes in UTF-8 are
    // both rejected.
    if (std::strlen(value) != 1)
        throw CException("data_message_textbox " + title + ": password-char: must be only one character.", __FILE__,
                         __LINE__);
    return value[0];
}

// Strips the prefix and leading zeros, checks each digit, applies the length rule and then
// accumulates the number. An empty entry, or "0x" alone, passes as the number 0 and yields four
// zero bytes.
std::optional<std::string> DataMessageTextBox::Encode(const std::string& text, DataMessageType type, bool secret)
{
    if (type != DataMessage::kHex && type != DataMessage::kDec)
        return text;
    const std::string shown = secret ? kHiddenText : text;
    const int base = type == DataMessage::kHex ? 16 : 10;
    std::string digits = text;
    if (type == DataMessage::kHex && digits.size() >= 2 && digits.compare(0, 2, "0x") == 0)
        digits.erase(0, 2);
    // Leading zeros must not count towards the digit limit: "0000000012" stays 0x12 instead of
    // being cut to zero. A text of zeros alone is left as it is and still gives 0.
    const size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero != std::string::npos)
        digits.erase(0, firstNonZero);
    for (char c : digits) {
        if (!IsDigitOf(c, base)) {
            CLog::GetInstance()->Error(kGui, "the text entered in datamessagebox encode is non ",
                                       type == DataMessage::kHex ? "hexa" : "", "decimal : ", shown);
            return std::nullopt;
        }
    }
    // After the cut at most 32 bits remain, so a hexadecimal entry cannot fail the range check
    // below: 123456789 becomes 0x12345678.
    if (type == DataMessage::kHex && digits.size() > DataMessage::kMaxHexDigits) {
        CLog::GetInstance()->Warning(kGui, "the text entered in datamessagebox encode is too long : ", shown,
                                     "it will be truncated to the 8 first digits");
        digits.resize(DataMessage::kMaxHexDigits);
    }
    uint64_t number = 0;
    for (char c : digits) {
        // Setting bit 0x20 folds upper case into lower case, so 'B' and 'b' both give 11. The loop
        // above has already ruled out other characters.
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (c | 0x20) - 'a' + 10;
        // Checking after each digit keeps the previous number within 32 bits, so this 64-bit
        // product cannot overflow however long the entry is.
        number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // A decimal number is refused rather than cut into another number.
        if (number > 0xFFFFFFFFull) {
            CLog::GetInstance()->Warning(kGui, "the text entered in datamessagebox encode is too long : ", shown,
                                         " does not fit 32 bits, entry refused");
            return std::nullopt;
        }
    }
    return NumberBytes(static_cast<uint32_t>(number));
}

std::string DataMessageTextBox::Decode(const std::string& bytes, DataMessageType type)
{
    if (type != DataMessage::kHex && type != DataMessage::kDec)
        return bytes;
    uint32_t number = 0;
    // Fewer than four bytes leave the high part 0, and further bytes are ignored. The bytes 34 12
    // give 0x1234.
    for (size_t i = 0; i < kNumberBytes && i < bytes.size(); ++i)
        number |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    char text[16];
    std::snprintf(text, sizeof(text), type == DataMessage::kHex ? "0x%x" : "%u", number);
    return text;
}

std::string DataMessageTextBox::GetEditorText() const { return mEditor.getText().toStdString(); }

void DataMessageTextBox::SetEditorText(const std::string& text)
{
    mEditor.setText(juce::String::fromUTF8(text.c_str()), true);
}

bool DataMessageTextBox::SendData(const std::string& bytes)
{
    GetParameterController(GetParamId(0))->SetDataFromGui(bytes, false);
    return false;
}

void DataMessageTextBox::InitAfterChildrenBuilt() { mEditor.setBounds(getLocalBounds()); }

std::string DataMessageTextBox::CurrentValueText()
{
    return Decode(GetParameterController(GetParamId(0))->GetValueBytes(), mDataType);
}

void DataMessageTextBox::UpdateFromParameter(uint32_t)
{
    mEditor.setText(juce::String::fromUTF8(CurrentValueText().c_str()), false);
}

void DataMessageTextBox::Commit()
{
    const std::optional<std::string> bytes = Encode(GetEditorText(), mDataType, mPasswordChar != 0);
    if (!bytes) {
        // A refused entry changes nothing: the parameter keeps its value and the entry shows it.
        mEditor.setText(juce::String::fromUTF8(CurrentValueText().c_str()), false);
        return;
    }
    // Decoding the bytes again normalizes the entry: "0x00FF" comes back as 0xff, and a shortened
    // number shows its remaining digits.
    mText = Decode(*bytes, mDataType);
    SendData(*bytes);
    mEditor.setText(juce::String::fromUTF8(mText.c_str()), false);
}

void DataMessageTextBox::textEditorFocusLost(juce::TextEditor&)
{
    // Leaving the entry after Return commits the same text a second time; after Escape it commits
    // the reloaded value.
    GuardCallback(this, "textEditorFocusLost", [&] { Commit(); });
}

void DataMessageTextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    GuardCallback(this, "textEditorReturnKeyPressed", [&] {
        // Commit writes to the parameter, which may lead to the widget being deleted, so the
        // signal member is used only if it still exists.
        juce::Component::SafePointer<juce::Component> alive(this);
        Commit();
        if (alive != nullptr)
            mReturnSignal();
    });
}

// Escape gives up the typing and shows what the parameter holds now (which may have changed
// from elsewhere since the last commit).
void DataMessageTextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    GuardCallback(this, "textEditorEscapeKeyPressed", [&] {
        mEditor.setText(juce::String::fromUTF8(CurrentValueText().c_str()), false);
        mEscapeSignal();
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
