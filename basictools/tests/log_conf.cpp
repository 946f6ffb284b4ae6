/*
 * Checks how CLog turns a configuration file into thresholds and an output file, and what it
 * reports while doing so. Load writes the given text to a file, has the singleton read it and
 * returns what went to stdout; the tests then ask for thresholds or compare the reports. Stdout
 * shows the reports only until a load opens an output file, after which they have to be read from
 * that file. Two plain tests at the end cover the Tokenize and FormatCTime helpers.
 */
#include "basictools/CLog.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class LogConf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creating the instance without a log.conf may print reports. They are captured and thrown
        // away to keep them out of the test output.
        testing::internal::CaptureStdout();
        mLog = CLog::GetInstance(); // no log.conf in the data folder yet
        testing::internal::GetCapturedStdout();
    }
    // Destroying the singleton keeps thresholds and an open output file from carrying over into
    // the next test.
    void TearDown() override { CLog::DestroyInstance(); }

    // Loads `text` as the configuration and returns what the load printed.
    std::string Load(const std::string& text)
    {
        // Repeated calls reuse the same path, so each load reads only the latest text.
        logtest::WriteFile(mConf, text);
        testing::internal::CaptureStdout();
        mLog->LoadConf(mConf);
        return testing::internal::GetCapturedStdout();
    }

    logtest::TempDir mDir;
    // Must follow mDir, whose path it uses, and must be in place before SetUp creates the
    // instance.
    logtest::ScopedEnv mData{"TESSOLY_DATA_DIR", mDir.Path()};
    std::string mConf = mDir.File("test.conf");
    CLog* mLog = nullptr;
};

struct ConfCase {
    const char* name;
    std::string text;
    std::map<std::string, int> thresholds; // kNoThreshold: not in the table
    std::vector<std::string> printed;      // lines the load must print
    // Matched as plain fragments anywhere in the output, while the entries of printed must also be
    // followed by a line end.
    std::vector<std::string> notPrinted;
};

TEST_F(LogConf, EntriesCommentsAndMalformedLines)
{
    const int none = CLog::kNoThreshold;
    // The load repeats the offending line after this prefix, so the cases append the line as
    // written in the file.
    const std::string illFormed = "## WARNING : this line is ignored as not well-formed ";
    // An entry is exactly two tokens, a category and a level word; one, three or four tokens make
    // the line ill-formed. Level words are case-sensitive, so "Debug" is unknown and falls back to
    // error (4). "//" marks a comment only in the first column: after blanks it is an ordinary
    // category name, and behind an entry it adds tokens that spoil the line. DebugAllFlag works on
    // the entries after it: a keeps 4, b and c get 0 while it is on, and d gets 3 once it is off.
    // "on" and "-3" leave it off, 7 turns it on.
    const std::vector<ConfCase> cases = {
        {"two categories",
         "gui debug\npreset warning\n",
         {{"gui", 0}, {"preset", 3}, {"midi", none}},
         {"## Category : gui          level : debug", "## Category : preset       level : warning"},
         {}},
        {"first entry wins, both reported",
         "dup error\ndup debug\n",
         {{"dup", 4}},
         {"## Category : dup          level : error", "## Category : dup          level : debug"},
         {}},
        {"unknown level word",
         "gui Debug\n",
         {{"gui", 4}},
         {"## Category : gui          level : Debug\nLog level Debug not existing."},
         {}},
        {"every level word",
         "a debug\nb info\nc notice\nd warning\ne error\nf except\ng assert\n",
         {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 5}, {"g", 6}},
         {},
         {"not existing"}},
        {"comments and blank lines",
         "// gui debug\n\n \t \n//x\ngui info\n",
         {{"gui", 1}, {"//", none}},
         {},
         {"WARNING"}},
        {"comment marker after blanks is a token",
         "  // info\n",
         {{"//", 1}},
         {"## Category : //           level : info"},
         {}},
        {"comment behind an entry",
         "gui debug // all\nx\na b c\n",
         {{"gui", none}, {"x", none}, {"a", none}},
         {illFormed + "gui debug // all", illFormed + "x", illFormed + "a b c"},
         {}},
        {"blanks around and between tokens", " \tmidi\t\t notice  \n", {{"midi", 2}}, {}, {}},
        {"CRLF line ends and a last line without one",
         "gui debug\r\npreset info\r\nmidi notice",
         {{"gui", 0}, {"preset", 1}, {"midi", 2}},
         {},
         {"WARNING"}},
        {"case-sensitive names", "GUI debug\n", {{"GUI", 0}, {"gui", none}}, {}, {}},
        {"DebugAllFlag",
         "a error\nDebugAllFlag 1\nb error\nc bogus\nDebugAllFlag 0\nd warning\n",
         {{"a", 4}, {"b", 0}, {"c", 0}, {"d", 3}, {"DebugAllFlag", none}},
         {"## DebugAllFlag : 1", "## DebugAllFlag : 0"},
         {"Log level bogus"}},
        {"DebugAllFlag without digits",
         "DebugAllFlag on\ne info\nDebugAllFlag -3\nf info\n",
         {{"e", 1}, {"f", 1}},
         {},
         {}},
        {"DebugAllFlag above one", "DebugAllFlag 7\ne error\n", {{"e", 0}}, {}, {}},
        {"a 255-character line is read whole",
         std::string(249, 'k') + " debug\n",
         {{std::string(249, 'k'), 0}},
         {},
         {"WARNING"}},
        {"a longer line is read whole too",
         std::string(600, 'k') + " info\n",
         {{std::string(600, 'k'), 1}},
         {},
         {"WARNING"}},
    };
    // All cases share one instance, so a load must replace the old table instead of adding to it.
    // For example, gui is 1 after the comment case and has to be gone after the case that only
    // holds ill-formed lines.
    for (const auto& c : cases) {
        const std::string printed = Load(c.text);
        for (const auto& [category, threshold] : c.thresholds)
            EXPECT_EQ(mLog->GetThreshold(category), threshold) << c.name << ": " << category.substr(0, 20);
        // The added newline ties the text to the end of a line, so "level : debug" can't match a
        // longer level word. The text for the unknown level spans two lines and so also checks
        // that the complaint directly follows its entry.
        for (const auto& text : c.printed)
            EXPECT_NE(printed.find(text + "\n"), std::string::npos) << c.name << ": missing [" << text << "] in\n"
                                                                    << printed;
        for (const auto& text : c.notPrinted)
            EXPECT_EQ(printed.find(text), std::string::npos) << c.name << ": unexpected [" << text << "] in\n"
                                                             << printed;
    }
}

TEST_F(LogConf, ThresholdMatrix)
{
    Load("d debug\ni info\nn notice\nw warning\ne error\nx except\na assert\n");
    struct Row {
        const char* category;
        bool enabled[7]; // at levels 0..6
    };
    // A level is enabled when it is at or above the category's threshold: "n" has threshold 2, so
    // 0 and 1 are off and 2 to 6 are on. "silent" has no entry and stays off at every level.
    const Row rows[] = {
        {"d", {true, true, true, true, true, true, true}},
        {"n", {false, false, true, true, true, true, true}},
        {"e", {false, false, false, false, true, true, true}},
        {"x", {false, false, false, false, false, true, true}},
        {"a", {false, false, false, false, false, false, true}},
        {"silent", {false, false, false, false, false, false, false}},
    };
    for (const auto& row : rows)
        for (int level = 0; level <= 6; ++level)
            EXPECT_EQ(mLog->IsEnabled(row.category, level), row.enabled[level]) << row.category << " at " << level;
}

TEST_F(LogConf, LoadReportsAndOutputFileEntries)
{
    const std::string out1 = mDir.File("one.log");
    const std::string out2 = mDir.File("two.log");
    const std::string printed = Load("OutputFile " + out1 + "\nOutputFile " + out2 + "\ngui info\n");
    // Both OutputFile entries are echoed but the last one wins. The file is opened only after
    // parsing, which is why everything up to the "Final Output File" line still reaches stdout.
    const std::string expected = "## Config File : " + mConf + "\n" +
                                 "###################### \n## Log Conf parsing ## \n###################### \n" +
                                 "## OutputFile : " + out1 + "\n## OutputFile : " + out2 + "\n" +
                                 "## Category : gui          level : info\n" + "###################### \n" +
                                 "## Final Output File : " + out2 + "\n";
    EXPECT_EQ(printed, expected); // the "redirected" report already goes into the file
    EXPECT_EQ(mLog->GetOutputFile(), out2);
    // The whole content is compared, so none of the parsing reports may end up in the file as
    // well.
    EXPECT_EQ(logtest::ReadFile(out2), "#### Stdout redirected to file " + out2 + "\n");

    // Missing and empty paths leave the table empty and the open file open.
    const std::string missing = mDir.File("nope.conf");
    testing::internal::CaptureStdout();
    mLog->LoadConf(missing);
    mLog->LoadConf("");
    // Both loads did report something, but two.log is open by now and takes the reports, so stdout
    // stays empty.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(mLog->GetThreshold("gui"), CLog::kNoThreshold);
    const std::string inFile = logtest::ReadFile(out2);
    EXPECT_NE(inFile.find("## Config File : " + missing + "\nConf file " + missing + " not found.\n"),
              std::string::npos)
        << inFile;
    EXPECT_NE(inFile.find("#### Log conf file empty.\n"), std::string::npos) << inFile;
}

TEST_F(LogConf, FifosInPlaceOfTheConfigurationOrItsOutputAreRefusedWithoutBlocking)
{
    ::alarm(20); // the fault is a load that never returns
    // Opening a FIFO normally blocks until another process opens the other end. Nobody does here,
    // so a plain open for reading or writing would hang until the alarm ends the process.
    const std::string fifoConf = mDir.File("fifo.conf");
    const std::string fifoOut = mDir.File("fifo.log");
    ASSERT_EQ(0, ::mkfifo(fifoConf.c_str(), 0666));
    ASSERT_EQ(0, ::mkfifo(fifoOut.c_str(), 0666));

    testing::internal::CaptureStdout();
    mLog->LoadConf(fifoConf);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Conf file refused: " + fifoConf + " is a FIFO, not a regular file\n"), std::string::npos)
        << printed;
    // The refusal has to come before the parsing banner, so nothing is read from the FIFO.
    EXPECT_EQ(printed.find("Log Conf parsing"), std::string::npos) << printed;

    // Here the configuration is a regular file and only its output is a FIFO. The refusal is
    // therefore reported after parsing, and on stdout because no output file is open.
    printed = Load("OutputFile " + fifoOut + "\ngui info\n");
    EXPECT_NE(printed.find("#### Output file not open (" + fifoOut + ") : " + fifoOut + " is a FIFO"),
              std::string::npos)
        << printed;
    // The rest of the configuration still holds; lines go to stdout as before.
    EXPECT_EQ(mLog->GetThreshold("gui"), CLog::kInfo);
    ::alarm(0);
}

TEST(Tokenize, SplitsAtAnyDelimiterWithoutEmptyTokens)
{
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> tokens;
    };
    // Each character of the delimiter string separates on its own, and a run of them counts as one
    // break: "a,b;;c" gives three tokens. With no delimiters the whole text is a single token,
    // while text made only of delimiters gives none.
    const Case cases[] = {
        {"  a \t bb  c ", " \t", {"a", "bb", "c"}}, {"", " ", {}},        {" \t ", " \t", {}},
        {"a,b;;c", ",;", {"a", "b", "c"}},          {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        // Tokenize appends, so what the caller already has in the vector must survive in front of
        // the new tokens.
        std::vector<std::string> tokens = {"kept"};
        Tokenize(c.text, tokens, c.delimiters);
        std::vector<std::string> expected = {"kept"};
        expected.insert(expected.end(), c.tokens.begin(), c.tokens.end());
        EXPECT_EQ(tokens, expected) << "[" << c.text << "]";
    }
}

TEST(FormatCTime, CtimeTextInLocalTime)
{
    // Changing TZ is not enough by itself: the C library keeps its zone data until tzset reads the
    // variable again.
    logtest::ScopedEnv tz("TZ", "UTC");
    ::tzset();
    const int64_t t = 1388670310; // 2014-01-02 13:45:10 UTC, a Thursday
    // The day is padded with a zero, where the C library's ctime would pad it with a blank ("Jan
    // 2"). The newline at the end is part of the result, as with ctime.
    EXPECT_EQ(FormatCTime(t), "Thu Jan 02 13:45:10 2014\n");
    // Zero is a valid time and must not be treated as "no time given".
    const int64_t epoch = 0;
    EXPECT_EQ(FormatCTime(epoch), "Thu Jan 01 00:00:00 1970\n");
    // A time before the epoch gives an empty string, without even the newline.
    const int64_t negative = -1;
    EXPECT_EQ(FormatCTime(negative), "");
}

} // namespace
