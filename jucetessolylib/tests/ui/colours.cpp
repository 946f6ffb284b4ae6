// The colour table's names and defaults, its read and write failures, and the colour reader of
// layout attributes.
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/tests/ui/UiTestLog.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>

using Tessoly::CException;
using Tessoly::JuceTessolyLib::TColour;
using Tessoly::JuceTessolyLib::Testing::UiTestLog;

namespace {

// The colour table is one shared instance, so it is destroyed both before and after a test. The
// first GetInstance in a test body therefore builds a fresh table, and a colour written by one
// test cannot reach the next.
class ColourTable : public ::testing::Test {
protected:
    void SetUp() override { TColour::DestroyInstance(); }
    void TearDown() override { TColour::DestroyInstance(); }
};

TEST_F(ColourTable, HoldsExactlyTheLooksNamesWithTheirDefaults)
{
    // Values are whole ARGB words with alpha in the top byte, so "sc-hover" is white at alpha 0.
    // None of them is 0xffff0000, the red given for an unknown name, so a missing entry cannot
    // match by accident.
    const std::pair<const char*, juce::uint32> defaults[] = {
        {"combobox-text", 0xffffffff},   {"combobox-bg", 0xff050505},       {"popupmenu-bg", 0xff2a2f39},
        {"label-passive", 0xff7aacde},   {"label-active-blue", 0xffbfdfff}, {"label-active-orange", 0xffff9900},
        {"bg-darkblue", 0xff0f1d2a},     {"tavel-darkgrey", 0xff1a1a1a},    {"tavel-grey", 0xffd1d1d1},
        {"tavel-blue", 0xff008ff7},      {"sc-default-text", 0xff000000},   {"sc-hover", 0x00ffffff},
        {"window-bg", 0xe6808080},       {"window-title-text", 0xff000000}, {"window-title-text-inactive", 0xff000000},
        {"window-title-bg", 0x01005700},
    };
    TColour* table = TColour::GetInstance();
    // The equal count rules out extra names, and the loop below rules out missing ones; a new
    // default colour must be added to this array too.
    EXPECT_EQ(table->GetNames().size(), std::size(defaults));
    for (const auto& [name, argb] : defaults)
        EXPECT_EQ(table->GetColour(name).getARGB(), argb) << name;
    // The alpha of "window-bg" is the colour library's own conversion of 0.9.
    EXPECT_EQ(table->GetColour("window-bg"), juce::Colour(0xff808080).withAlpha(0.9f));
}

TEST_F(ColourTable, AnUnknownNameReadsRedAndAddsNothing)
{
    // The log has to exist before the lookup so that it can catch the message.
    UiTestLog log;
    TColour* table = TColour::GetInstance();
    // The name differs from "window-bg" only in its capital, which shows that lookups are
    // case-sensitive.
    EXPECT_EQ(table->GetColour("Window-bg").getARGB(), 0xffff0000u);
    EXPECT_EQ(log.Count("Colour Window-bg not found."), 1u);
    // Reading must not insert the name it failed to find, so the count stays at the 16 defaults.
    EXPECT_EQ(table->GetNames().size(), 16u);
}

TEST_F(ColourTable, WritesReplaceKnownNamesOnly)
{
    TColour* table = TColour::GetInstance();
    table->SetColour("window-bg", juce::Colours::red);
    EXPECT_EQ(table->GetColour("window-bg"), juce::Colours::red);
    try {
        table->SetColour("window-background", juce::Colours::blue);
        FAIL() << "no exception";
    } catch (const CException& e) {
        // Finding the text at position 0 makes this a starts-with test: the message up to the
        // method name is fixed, and whatever follows it is left open.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Colour window-background not defined.(Tessoly::JuceTessolyLib::TColour::SetColour", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(table->GetNames().size(), 16u);
}

TEST_F(ColourTable, ANewTableStartsFromTheDefaults)
{
    TColour* first = TColour::GetInstance();
    EXPECT_EQ(TColour::GetInstance(), first);
    first->SetColour("tavel-blue", juce::Colours::green);
    // After this call the pointer in first must not be used any more, so the next line asks for
    // the instance again.
    TColour::DestroyInstance();
    EXPECT_EQ(TColour::GetInstance()->GetColour("tavel-blue").getARGB(), 0xff008ff7u);
}

struct ParsedColour {
    const char* text;
    juce::uint32 argb;
};

TEST(ParseColour, ReadsColourNamesAndHexadecimalArgb)
{
    // Text that is no colour name is read as hexadecimal up to the first character that is no
    // digit: "12abzz" gives 0x12ab. No alpha is filled in, so the six digits of "00ff00" give a
    // green with alpha 0, not an opaque one.
    const ParsedColour cases[] =
        {
            {"red", 0xffff0000},       {"  RED ", 0xffff0000},      {"white", 0xffffffff},
            {"ff00ff00", 0xff00ff00},  {"0xff00ff00", 0xff00ff00},  {"0X80112233", 0x80112233},
            {"00ff00", 0x0000ff00},    {"ffffffff", 0xffffffff},    {"12abzz", 0x000012ab},
            {" 7f000000", 0x7f000000}, {"000000000ff", 0x000000ff}, // leading zeros are not significant
        };
    for (const ParsedColour& c : cases)
        EXPECT_EQ(TColour::ParseColourText(c.text).getARGB(), c.argb) << '"' << c.text << '"';
}

TEST(ParseColour, RefusesTextThatIsNoColour)
{
    // "White" is found by the name lookup, but only the exact lower-case name counts as white.
    // Malformed UTF-8 never reaches JUCE's name lookup, which would read past its end.
    for (const char* text : {"White", "#ff0000", "", "zz", "window-bg", "ff\xc3", "\xe2\x82red", "\xff\xfe"})
        EXPECT_THROW(TColour::ParseColourText(text), std::invalid_argument) << '"' << text << '"';
    // Beyond 32 bits: nine significant digits, more than an unsigned long holds, negative values.
    for (const char* text : {"1ffffffff", "0x123456789", "ffffffffffffffffffff", "-1"})
        EXPECT_THROW(TColour::ParseColourText(text), std::out_of_range) << '"' << text << '"';
}

TEST(ParseColour, ReadsTheAttributeAndRefusesAMissingOne)
{
    // The parser works in place: it writes into this buffer and its nodes point into it. The
    // string must therefore be modifiable and outlive the document, which its earlier declaration
    // ensures.
    std::string xml = "<node a=\"0x40ff8000\" empty=\"\"/>";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    const Tessoly::XmlNode* node = document.first_node();
    EXPECT_EQ(TColour::ParseColour(node->first_attribute("a")).getARGB(), 0x40ff8000u);
    // An attribute that is present but empty fails like empty text, with invalid_argument; only
    // the null pointer below gives a CException.
    EXPECT_THROW(TColour::ParseColour(node->first_attribute("empty")), std::invalid_argument);
    try {
        TColour::ParseColour(nullptr);
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Attribute color empty - should be tested before calling function", 0),
                  0u);
    }
}

// Random texts, bounded here; ZEM_FUZZ_ROUNDS=100000 runs the long version by hand. Every text
// gives a colour or one of the two standard conversion errors, and a text of hexadecimal digits
// alone is accepted exactly when it has at most 8 significant digits.
TEST(ParseColour, RandomTextGivesAColourOrAStandardConversionError)
{
    // A value that atoi cannot read gives 0 rounds, and the test then passes without trying any
    // text.
    const char* env = std::getenv("ZEM_FUZZ_ROUNDS");
    const int rounds = env != nullptr ? std::atoi(env) : 3000;
    // A fixed seed, and plain remainders instead of a library distribution, give the same texts on
    // each run, so a failing round can be repeated.
    std::mt19937 random(15);
    const std::string alphabet = "0123456789abcdefABCDEF0000xX #-+ \tredwhitGYlu";
    const std::string hexDigits = "0123456789abcdefABCDEF";
    for (int round = 0; round < rounds; ++round) {
        // Even rounds draw only hexadecimal digits and can be checked exactly; odd rounds mix in
        // signs, blanks, "x" and letters of colour names, and only the kind of outcome is checked.
        const bool hexOnly = round % 2 == 0;
        const std::string& pool = hexOnly ? hexDigits : alphabet;
        // Lengths run from 0 to 19, so empty texts and texts well beyond 8 digits both occur.
        std::string text(random() % 20, ' ');
        for (char& c : text)
            c = pool[random() % pool.size()];
        try {
            const juce::uint32 argb = TColour::ParseColourText(text).getARGB();
            // White is passed as the fallback, so getting white back means the text is no other
            // colour's name. A text that is such a name takes its value from the name, and the
            // number check would not apply.
            if (hexOnly && !text.empty() &&
                juce::Colours::findColourForName(text, juce::Colours::white) == juce::Colours::white) {
                const size_t first = text.find_first_not_of('0');
                // For "000ff" the first non-zero digit is at 3, which leaves 5 - 3 = 2 significant
                // digits; a text of zeros alone counts as 0.
                const size_t significant = first == std::string::npos ? 0 : text.size() - first;
                EXPECT_LE(significant, 8u) << text;
                EXPECT_EQ(argb, static_cast<juce::uint32>(std::stoull(text, nullptr, 16))) << text;
            }
        } catch (const std::invalid_argument&) {
            // A non-empty text of hexadecimal digits can be too large but never malformed, so only
            // an empty one may end here in a hexadecimal round.
            EXPECT_FALSE(hexOnly && !text.empty()) << '"' << text << '"';
        } catch (const std::out_of_range&) {
            if (hexOnly) {
                const size_t first = text.find_first_not_of('0');
                // Together with the limit of 8 on accepted texts, this covers both directions of
                // the "exactly when" rule.
                EXPECT_GT(text.size() - first, 8u) << text;
            }
        }
    }
}

} // namespace
