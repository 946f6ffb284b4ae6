// The data text box: the conversions between text and bytes for each data type, commits on
// Return and focus loss, entries that are refused rather than turned into another number,
// Escape showing the parameter's current value, typing filters, and secret text kept out of
// the log.
#include "jucetessolylib/src/widgets/DataMessageTextBox.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr uint32_t kParam = 9;

// Builds the string byte by byte so that zeros are kept: Bytes({0xff, 0, 0, 0}) has length 4,
// while a string made from a C literal would stop at the first zero.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// A data parameter: holds bytes and records every block a widget sends.
struct DataParam {
    std::string bytes;
    std::vector<std::string> sent;
};

// Keeps only a reference to the generator's DataParam, so the data outlives the controller and a
// test can read or change it directly. The generator must therefore outlive each box. Apart from
// the byte functions, the answers are fixed.
class DataController : public IParameterController {
public:
    DataController(uint32_t id, DataParam& param) : IParameterController(id), mParam(param) {}
    float GetValue() const override { return 0.0f; }
    std::string GetValueBytes() const override { return mParam.bytes; }
    bool HasName() const override { return true; }
    bool HasItems() const override { return false; }
    int32_t GetItemCount() const override { return 0; }
    bool IsResetable() const override { return false; }
    float GetResetValue() const override { return 0.0f; }
    std::string GetName() const override { return "Data"; }
    std::string GetValueText() const override { return {}; }
    std::string GetUnitText() const override { return {}; }
    std::vector<std::string> GetItemTexts() const override { return {}; }
    Tessoly::MappingTools::Mapping GetMapping() const override { return {}; }
    bool IsDataParam() const override { return true; }
    int32_t GetDataSize() const override { return static_cast<int32_t>(mParam.bytes.size()); }
    bool BeginEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool SelectForMidiLearn(bool) override { return true; }
    bool PaintMidiOverlay(juce::Graphics&) override { return false; }
    void SetValueFromGui(float, bool) override {}
    // Stores the block before recording it, so a box that reads the parameter back after a commit
    // sees its own bytes. The flag is ignored and no widget is told of the change.
    void SetDataFromGui(const std::string& bytes, bool) override
    {
        mParam.bytes = bytes;
        mParam.sent.push_back(bytes);
    }

private:
    DataParam& mParam;
};

// Ignores the id and the widget and hands each controller the same `param`, so two boxes built
// from one generator share their data.
class DataGenerator : public Tessoly::JuceTessolyLib::DeclarativeUI::IParameterControllerGenerator {
public:
    std::unique_ptr<IParameterController> CreateParameterController(
        uint32_t id, Tessoly::JuceTessolyLib::DeclarativeUI::SmartComponent*,
        Tessoly::JuceTessolyLib::DeclarativeUI::IViewControlled*) override
    {
        return std::make_unique<DataController>(id, param);
    }
    DataParam param;
};

class DataMessageTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    DataGenerator generator;
};

// A box in a window with the keyboard focus in its entry; the signals are journalled in
// `sent` beside the data blocks.
struct Stage {
    // Members are built in the order they are declared: the window needs the box, and the key
    // driver needs the window. The slots capture `this`, so a Stage must stay where it was built.
    Stage(DataGenerator& generator, DataMessageType type, char password = 0)
        : box("Box", kParam, &generator, type, password), window(box), keys(window), param(generator.param)
    {
        box.setSize(200, 24);
        box.InitAfterChildrenBuilt();
        window.toFront(true);
        // Comes after the window is up, because JUCE gives keyboard focus only to a component that
        // is showing.
        box.GetEditor().grabKeyboardFocus();
        // Notes how many blocks had been sent when the signal fired. "return after 1" thus proves
        // that the commit came before the signal; a signal sent too early would read "return after
        // 0".
        box.GetReturnSignal().connect(
            [this] { events.push_back("return after " + std::to_string(param.sent.size())); });
        box.GetEscapeSignal().connect([this] { events.push_back("escape"); });
    }
    // The entry tells its listeners through posted messages.
    void Press(int keyCode)
    {
        keys.Key(juce::KeyPress(keyCode));
        PumpMessages();
    }
    // Selects the old text first so that typing replaces it. Nothing is committed until a key such
    // as Return is pressed or the focus is lost.
    void Enter(const juce::String& text)
    {
        box.GetEditor().selectAll();
        keys.Type(text);
    }
    DataMessageTextBox box;
    TestWindow window;
    InputDriver keys;
    DataParam& param;
    std::vector<std::string> events;
};
} // namespace

TEST_F(DataMessageTextBoxTest, EncodesAndDecodesEachType)
{
    using namespace DataMessage;
    // Numbers are stored as four bytes, lowest first: nine hex digits "123456789" are cut to the
    // first eight, 0x12345678, and become 78 56 34 12. Decimal entries are judged by value and not
    // by length: "004294967295" is accepted as 2^32 - 1, while the shorter "4294967296" is
    // refused. `shown` is the text decoded from the bytes, so leading zeros are gone. A null `log`
    // means that no "datamessagebox" line may appear.
    const struct {
        DataMessageType type;
        const char* text;
        bool accepted;
        std::string bytes;
        const char* shown;
        const char* log;
    } cases[] = {
        {kHex, "0x00ff", true, Bytes({0xff, 0, 0, 0}), "0xff", nullptr},
        {kHex, "FF", true, Bytes({0xff, 0, 0, 0}), "0xff", nullptr},
        {kHex, "123456789", true, Bytes({0x78, 0x56, 0x34, 0x12}), "0x12345678",
         "is too long : 123456789it will be truncated"},
        {kHex, "0000000000", true, Bytes({0, 0, 0, 0}), "0x0", "is too long : 0000000000"},
        {kHex, "", true, Bytes({0, 0, 0, 0}), "0x0", nullptr},
        {kHex, "0x", true, Bytes({0, 0, 0, 0}), "0x0", nullptr},
        {kHex, "1x2", false, "", nullptr, "encode is non hexadecimal : 1x2"},
        {kDec, "255", true, Bytes({0xff, 0, 0, 0}), "255", nullptr},
        {kDec, "99999999", true, Bytes({0xff, 0xe0, 0xf5, 0x05}), "99999999", nullptr},
        {kDec, "4294967295", true, Bytes({0xff, 0xff, 0xff, 0xff}), "4294967295", nullptr},
        {kDec, "004294967295", true, Bytes({0xff, 0xff, 0xff, 0xff}), "4294967295", nullptr},
        {kDec, "4294967296", false, "", nullptr, "4294967296 does not fit 32 bits, entry refused"},
        {kDec, "123456789012", false, "", nullptr, "does not fit 32 bits"},
        {kString, "abc", true, "abc", "abc", nullptr},
        {kFilename, "take 1.wav", true, "take 1.wav", "take 1.wav", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each row, so a message from one entry can't satisfy or spoil the check
        // of the next.
        LogCapture log;
        const auto bytes = DataMessageTextBox::Encode(c.text, c.type);
        // An ASSERT and not an EXPECT, because the optional is dereferenced below and must hold a
        // value when the row says so.
        ASSERT_EQ(bytes.has_value(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(*bytes, c.bytes);
            EXPECT_EQ(DataMessageTextBox::Decode(*bytes, c.type), c.shown);
        }
        if (c.log != nullptr)
            EXPECT_TRUE(log.Contains(c.log));
        else
            EXPECT_EQ(log.Count("datamessagebox"), 0u);
    }
    EXPECT_EQ(DataMessageTextBox::Decode(Bytes({0x34, 0x12}), kHex), "0x1234") << "missing high bytes are 0";
    EXPECT_EQ(DataMessageTextBox::Decode(Bytes({1, 0, 0, 0, 9, 9}), kDec), "1") << "bytes past 4 are ignored";
}

TEST_F(DataMessageTextBoxTest, ReturnCommitsThenSignals)
{
    // A caret blinks on a timer of its own: only the focused entry has one.
    DataMessageTextBox unfocused("Other", kParam, &generator, DataMessage::kHex, 0);
    EXPECT_FALSE(unfocused.GetEditor().isCaretVisible());
    Stage stage(generator, DataMessage::kHex);
    stage.Enter("00ff");
    EXPECT_TRUE(stage.box.GetEditor().isCaretVisible());
    stage.Press(juce::KeyPress::returnKey);
    EXPECT_EQ(generator.param.sent, (std::vector<std::string>{Bytes({0xff, 0, 0, 0})}));
    // The typed "00ff" has been replaced by the decoded form, so the entry shows what was sent and
    // not what was typed.
    EXPECT_EQ(stage.box.GetEditorText(), "0xff");
    EXPECT_EQ(stage.events, (std::vector<std::string>{"return after 1"}));
    // Focus loss commits again, the same text included.
    stage.box.GetEditor().giveAwayKeyboardFocus();
    PumpMessages();
    // The rewritten text "0xff" encodes to the same four bytes, and they are still sent as a
    // second block.
    EXPECT_EQ(generator.param.sent.size(), 2u);
    EXPECT_FALSE(stage.box.GetEditor().isCaretVisible());
}

TEST_F(DataMessageTextBoxTest, RefusedEntrySendsNothingAndShowsTheParameter)
{
    generator.param.bytes = Bytes({42, 0, 0, 0});
    Stage stage(generator, DataMessage::kDec);
    LogCapture log;
    // Eleven nines are above the 32-bit limit of 4294967295, so Encode gives no bytes and there is
    // nothing to send.
    stage.Enter("99999999999");
    stage.Press(juce::KeyPress::returnKey);
    EXPECT_TRUE(generator.param.sent.empty()) << "never truncated into another number";
    EXPECT_EQ(stage.box.GetEditorText(), "42");
    EXPECT_TRUE(log.Contains("does not fit 32 bits"));
}

TEST_F(DataMessageTextBoxTest, EscapeShowsTheParametersCurrentValue)
{
    generator.param.bytes = Bytes({0x10, 0, 0, 0});
    Stage stage(generator, DataMessage::kHex);
    // Called by hand because the fake controller tells no widget about its data.
    stage.box.UpdateFromParameter(kParam);
    EXPECT_EQ(stage.box.GetEditorText(), "0x10");
    stage.Enter("abc");
    stage.Press(juce::KeyPress::escapeKey);
    EXPECT_EQ(stage.box.GetEditorText(), "0x10") << "before any commit";

    stage.Enter("20");
    stage.Press(juce::KeyPress::returnKey);
    // Set behind the box's back, so three candidates differ: the last commit 0x20, the typed 777
    // and the parameter's 0x33. Only reading the parameter again on Escape gives the expected
    // text.
    generator.param.bytes = Bytes({0x33, 0, 0, 0}); // changed from elsewhere, not yet shown
    stage.Enter("777");
    stage.Press(juce::KeyPress::escapeKey);
    EXPECT_EQ(stage.box.GetEditorText(), "0x33") << "the parameter's value, not the last commit";
    EXPECT_EQ(generator.param.sent.size(), 1u) << "Escape sends nothing";
    // The count in the middle entry also shows that the first Escape had sent nothing.
    EXPECT_EQ(stage.events, (std::vector<std::string>{"escape", "return after 1", "escape"}));
}

TEST_F(DataMessageTextBoxTest, TypingIsFilteredByType)
{
    // The hex filter lets "x" through for the "0x" prefix but drops "G", "-" and "z". It looks at
    // characters and not at the whole entry, so something like "1x2" can still be typed and is
    // left for Encode to refuse.
    const struct {
        DataMessageType type;
        const char* typed;
        const char* kept;
    } cases[] = {
        {DataMessage::kFilename, "a:b?.wav", "ab.wav"}, {DataMessage::kFilename, "x\\y/z*<>|\"q", "xyzq"},
        {DataMessage::kString, "a:b?.wav", "a:b?.wav"}, {DataMessage::kHex, "0x1fG-z", "0x1f"},
        {DataMessage::kDec, "12a3.4", "1234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Stage stage(generator, c.type);
        stage.Enter(c.typed);
        EXPECT_EQ(stage.box.GetEditorText(), c.kept);
        stage.box.GetEditor().selectAll();
        // Inserts the text without any key presses, so a filter that only watched the keyboard
        // would miss it. The selection made just before is replaced, which is why the result is
        // the kept text once and not twice.
        stage.box.GetEditor().insertTextAtCaret(c.typed);
        EXPECT_EQ(stage.box.GetEditorText(), c.kept) << "pasted text too";
    }
}

TEST_F(DataMessageTextBoxTest, SecretTextNeverReachesTheLog)
{
    Stage stage(generator, DataMessage::kHex, '*');
    LogCapture log;
    // The two entries take different logging paths: "1x2" is refused as non-hexadecimal, and the
    // ten digits of "123456789a" are reported as too long. Both messages normally quote the entry.
    stage.Enter("1x2");
    stage.Press(juce::KeyPress::returnKey);
    stage.Enter("123456789a");
    stage.Press(juce::KeyPress::returnKey);
    // These two checks also make sure that the messages were logged at all; without them the loop
    // below would pass on an empty log.
    EXPECT_TRUE(log.Contains("encode is non hexadecimal : (hidden)"));
    EXPECT_TRUE(log.Contains("is too long : (hidden)"));
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find("1x2"), std::string::npos) << line;
        EXPECT_EQ(line.find("123456789a"), std::string::npos) << line;
    }
    EXPECT_EQ(stage.box.GetEditor().getPasswordCharacter(), static_cast<juce::juce_wchar>('*'));
}

TEST_F(DataMessageTextBoxTest, LayoutAttributes)
{
    // A null value, meaning the attribute is absent, gives the defaults: hex data and no password
    // character.
    EXPECT_EQ(DataMessageTextBox::ReadDataType(nullptr, "B"), DataMessage::kHex);
    EXPECT_EQ(DataMessageTextBox::ReadDataType("filename", "B"), DataMessage::kFilename);
    EXPECT_EQ(DataMessageTextBox::ReadPasswordChar(nullptr, "B"), 0);
    EXPECT_EQ(DataMessageTextBox::ReadPasswordChar("#", "B"), '#');
    // Type names are case-sensitive, so "HEX" is an error. An empty password attribute is an error
    // too, unlike an absent one. The last row is a single character that takes two bytes in UTF-8,
    // so the limit of one counts bytes.
    const struct {
        bool dataType;
        const char* value;
        const char* message;
    } errors[] = {
        {true, "HEX", "data_message_textbox B: unknown data type 'HEX'"},
        {false, "", "data_message_textbox B: password-char: must be only one character."},
        {false, "**", "data_message_textbox B: password-char: must be only one character."},
        {false, "\xc3\xa9", "data_message_textbox B: password-char: must be only one character."},
    };
    for (const auto& e : errors) {
        SCOPED_TRACE(e.value);
        try {
            if (e.dataType)
                DataMessageTextBox::ReadDataType(e.value, "B");
            else
                DataMessageTextBox::ReadPasswordChar(e.value, "B");
            // Reached only when neither call threw, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Tessoly::CException& ex) {
            // Searches for the message inside what(), so any text the exception adds around it
            // doesn't matter.
            EXPECT_NE(std::string(ex.what()).find(e.message), std::string::npos) << ex.what();
        }
    }
}
