// The fixed-capacity UTF-16 text: limits, appending and formatting.
#include "wrapperlib/src/Strings/UnicodeString.h"
#include "wrapperlib/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tessoly::WrapperLib;

namespace {

// Uses the recorded length, so a stray or missing terminator does not affect the comparison.
std::u16string Of(const BaseUnicodeString& s) { return std::u16string(s.GetText(), s.GetLength()); }

TEST(UnicodeStringTest, SetRespectsTheCapacity)
{
    TestSupport::LogCapture log("internale error\n");
    UnicodeString<8> s;
    const std::u16string eight = u"abcdefgh";
    // Set accepts a text that fills all eight units, whereas SetFromAscii and FormatAscii below
    // stop one unit short of the capacity.
    EXPECT_TRUE(s.Set(eight.c_str(), 8));
    EXPECT_EQ(Of(s), eight);
    const std::u16string nine = u"abcdefghi";
    EXPECT_FALSE(s.Set(nine.c_str(), 9));
    EXPECT_TRUE(log.Contains("out of range"));
    EXPECT_EQ(Of(s), eight); // unchanged

    // The count of 5 is only an upper bound: the zero at index 2 ends the text, so "cd" is
    // dropped.
    EXPECT_TRUE(s.SetUntilZero(u"ab\0cd", 5));
    EXPECT_EQ(Of(s), u"ab");
    EXPECT_EQ(s.GetBuffer()[2], 0);
}

TEST(UnicodeStringTest, AsciiKeepsRoomForTheTerminator)
{
    UnicodeString<4> s;
    // The limit of 10 is beyond the text, so the capacity decides: 4 units less the terminator
    // leave 3, and cutting the text still returns true.
    EXPECT_TRUE(s.SetFromAscii("\xE9tude", 10));
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(Of(s), u"\u00E9tu"); // bytes map to the units of the same value
    EXPECT_EQ(s.GetText()[3], 0);
}

TEST(UnicodeStringTest, AppendFailsWithoutRoom)
{
    UnicodeString<256> a, b;
    const std::u16string t(200, u'x');
    ASSERT_TRUE(a.Set(t.c_str(), 200));
    ASSERT_TRUE(b.Set(t.c_str(), 200));
    // 200 + 200 units exceed 256, and the append is refused whole instead of filling the 56 free
    // units.
    EXPECT_FALSE(a.Append(b));
    EXPECT_EQ(a.GetLength(), 200);
    UnicodeString<256> c;
    c.SetFromAscii("CC# ", 10);
    b.SetFromAscii("7", 10);
    EXPECT_TRUE(c.Append(b));
    EXPECT_EQ(Of(c), u"CC# 7");
}

TEST(UnicodeStringTest, FormattingNeverWritesPastTheStorage)
{
    UnicodeString<256> s;
    EXPECT_TRUE(s.Format(u"CC# %d, Ch %d", 7, 1));
    EXPECT_EQ(std::u16string(s.GetText()), u"CC# 7, Ch 1");
    EXPECT_TRUE(s.FormatAscii("CC# %d, Ch %d", 12, 16));
    EXPECT_EQ(Of(s), u"CC# 12, Ch 16");

    // A result longer than the storage fails and leaves the guard units after it untouched.
    struct Guarded {
        // Members lie in declaration order, so a write past the end of mText runs towards mGuard.
        UnicodeString<8> mText;
        char16_t mGuard[8];
    } g;
    for (auto& u : g.mGuard)
        u = u'#';
    // Nine digits cannot fit eight units; the seven digits of the next call plus the terminator
    // fill them exactly.
    EXPECT_FALSE(g.mText.Format(u"%d", 123456789));
    EXPECT_TRUE(g.mText.Format(u"%d", 1234567));
    EXPECT_EQ(std::u16string(g.mText.GetText()), u"1234567");
    // Unlike Format, FormatAscii cuts the text to seven units and reports success.
    EXPECT_TRUE(g.mText.FormatAscii("%s", "far too long for eight"));
    EXPECT_EQ(g.mText.GetLength(), 7);
    for (auto u : g.mGuard)
        EXPECT_EQ(u, u'#');
    // Characters beyond the basic plane become surrogate pairs.
    EXPECT_TRUE(s.Format(u"\U0001F3B9 %d", 3));
    EXPECT_EQ(std::u16string(s.GetText()), u"\U0001F3B9 3");
}

} // namespace
