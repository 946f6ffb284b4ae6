/*
 * Checks how the program's command line becomes options, without starting the program. Splitting
 * is tested first, because ParseCommandLine takes one whole string and the option table relies on
 * quoted values staying together. The table then compares each parsed field for one line at a
 * time, and the last test covers the integer reader at and beyond the int range.
 */
#include "standalonevst3/src/CommandLine.h"

#include <gtest/gtest.h>

using namespace Tessoly::Standalone;

TEST(CommandLine, QuotedSectionsStayOneTokenWithoutTheirQuotes)
{
    EXPECT_EQ(SplitCommandLine("--plugin-path \"/a b/Zem V.vst3\" --dead-line 2"),
              (std::vector<std::string>{"--plugin-path", "/a b/Zem V.vst3", "--dead-line", "2"}));
    EXPECT_EQ(SplitCommandLine("  a   b  "), (std::vector<std::string>{"a", "b"}));
    // Quotes may open in the middle of a token and only join its parts, while an empty pair still
    // yields a token. That lets the table below tell an empty deadline value from a missing one.
    EXPECT_EQ(SplitCommandLine("x\"y z\"w \"\""), (std::vector<std::string>{"xy zw", ""}));
    EXPECT_TRUE(SplitCommandLine("").empty());
}

TEST(CommandLine, OptionsTable)
{
    struct Case {
        const char* line;
        int deadline;
        bool valgrind;
        bool pathGiven;
        const char* path;
        bool error;
    };
    const Case cases[] = {
        {"", 0, false, false, "", false},
        {"--dead-line 5", 5, false, false, "", false},
        {"--dead-line 0", 0, false, false, "", false},
        {"--dead-line 007", 7, false, false, "", false},
        // Only whole seconds in digits: anything else is an error, never "no deadline".
        {"--dead-line", 0, false, false, "", true},
        {"--dead-line abc", 0, false, false, "", true},
        {"--dead-line -3", 0, false, false, "", true},
        {"--dead-line +3", 0, false, false, "", true},
        {"--dead-line 12xyz", 0, false, false, "", true},
        {"--dead-line 1e1", 0, false, false, "", true},
        {"--dead-line 1.5", 0, false, false, "", true},
        {"--dead-line \"\"", 0, false, false, "", true},
        // The next token is the deadline's value even when it looks like an option.
        {"--dead-line --valgrind-test", 0, false, false, "", true},
        // Seconds × 1000 must fit a timer interval.
        {"--dead-line 99999999999", kMaxDeadlineSeconds, false, false, "", false},
        {"--dead-line 2147484", kMaxDeadlineSeconds, false, false, "", false},
        {"--valgrind-test", 0, true, false, "", false},
        {"--plugin-path /a --plugin-path /b", 0, false, true, "/b", false},
        {"--plugin-path \"/x y/Zem V.vst3\"", 0, false, true, "/x y/Zem V.vst3", false},
        {"--plugin-path", 0, false, true, "", false},
        {"junk --dead-line 1 more", 1, false, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLineOptions o = ParseCommandLine(c.line);
        EXPECT_EQ(o.deadlineSeconds, c.deadline);
        EXPECT_EQ(o.valgrindTest, c.valgrind);
        EXPECT_EQ(o.pluginPathGiven, c.pathGiven);
        EXPECT_EQ(o.pluginPath, c.path);
        EXPECT_EQ(!o.error.empty(), c.error) << o.error;
        if (c.error) {
            EXPECT_NE(o.error.find("--dead-line"), std::string::npos) << o.error;
        }
    }
    // 2147483 seconds give 2147483000 ms, which fits a 32-bit int; 2147484 would not, hence its
    // clamped row above.
    EXPECT_LE(static_cast<long long>(kMaxDeadlineSeconds) * 1000, 2147483647LL);
}

TEST(CommandLine, LeadingIntegerIsClampedNotWrapped)
{
    EXPECT_EQ(ParseLeadingInteger("+42"), 42);
    EXPECT_EQ(ParseLeadingInteger("-7s"), -7);
    EXPECT_EQ(ParseLeadingInteger("x1"), 0);
    // 4294967297 is 2^32 + 1, so plain 32-bit wrapping would give 1 here.
    EXPECT_EQ(ParseLeadingInteger("4294967297"), 2147483647);
    EXPECT_EQ(ParseLeadingInteger("-4294967297"), -2147483648LL);
}
