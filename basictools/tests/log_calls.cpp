/*
 * Checks the text that CLog's calls produce, from joined values and level names to assertion
 * reports and source locations, and what an assertion does to the reader thread. The fixture
 * writes a log.conf with one category per interesting threshold, creates the singleton from it and
 * attaches a Collector as listener. A test makes a call and takes the collected text straight
 * afterwards without flushing, so it relies on the listener being fed before the call returns. The
 * location test at the end needs no log instance and calls the static helpers directly.
 */
#include "basictools/CLog.h"

#include "log_test_support.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <locale>
#include <mutex>
#include <thread>

namespace Tessoly {
// The struct sits in a named namespace because the location test expects the full qualifier, as in
// "Tessoly::Where::Location". An unnamed namespace would change the function name the compiler
// reports.
struct Where {
    static std::string Location()
    {
        std::ostringstream s;
        CLog::StreamArgs(s, ZEM_LOG_LOCATION);
        return s.str();
    }
    // A call operator has two pairs of parentheses in its signature. Cutting the name at the first
    // "(" would leave "operator" instead of "operator()".
    std::string operator()(int) const
    {
        std::ostringstream s;
        CLog::StreamArgs(s, ZEM_LOG_IN);
        return s.str();
    }
};
} // namespace Tessoly

namespace {

// Listener that gathers lines in memory. The mutex lets a line arrive from one thread while the
// test takes the text on another.
class Collector : public CLog::Output {
public:
    void Append(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mText += line;
    }
    std::string Take()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string text;
        // The swap empties mText in the same locked step, so a line is returned by exactly one
        // Take and none is lost in between.
        text.swap(mText);
        return text;
    }

private:
    std::mutex mMutex;
    std::string mText;
};

class LogCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file has to exist before GetInstance. The four thresholds lie at debug (0), error
        // (4), except (5) and assert (6); any other category name is unconfigured.
        logtest::WriteFile(mDir.File("log.conf"), "OutputFile " + mDir.File("out.log") +
                                                      "\nc_debug debug\nc_error error\nc_except except\n"
                                                      "c_assert assert\n");
        mLog = CLog::GetInstance();
        mLog->SetOutput(&mCollector);
    }
    void TearDown() override
    {
        // Detached first, so the log holds no pointer into the fixture while it shuts down.
        mLog->SetOutput(nullptr);
        CLog::DestroyInstance();
    }
    // The message text of the one line the listener got.
    std::string Message()
    {
        const std::string line = mCollector.Take();
        // The innermost find runs first, so this is the position of the fourth " | ", and later
        // separators stay part of the message. With no line collected, npos + 3 wraps round to 2,
        // which is past the end of the empty string, and the result is still npos.
        const size_t at = line.find(" | ", line.find(" | ", line.find(" | ", line.find(" | ") + 3) + 3) + 3);
        return at == std::string::npos ? "<no line>" : line.substr(at + 3);
    }

    logtest::TempDir mDir;
    // Declared after mDir because its initializer uses mDir's path. Members are initialized in
    // declaration order.
    logtest::ScopedEnv mData{"TESSOLY_DATA_DIR", mDir.Path()};
    Collector mCollector;
    CLog* mLog = nullptr;
};

TEST_F(LogCalls, ValuesAreJoinedWithNothingBetweenThem)
{
    // The address is only printed, never dereferenced.
    const int* pointer = reinterpret_cast<const int*>(0x1234);
    struct Case {
        std::string expected;
        std::function<void()> call;
    };
    // Each expected text ends in the newline the call adds itself, so the case that logs '\n' as
    // its last value ends in two. Booleans print as 1 and 0, and doubles with six significant
    // digits. Paths come out in quotes with & as the escape character: a&b becomes "a&&b" and x"y
    // becomes "x&"y". The last case passes 24 values in one call.
    const std::vector<Case> cases = {
        {"a1b\n", [&] { mLog->Debug("c_debug", "a", 1, "b"); }},
        {"x  y\n", [&] { mLog->Debug("c_debug", "x ", std::string(), " y"); }},
        {"10:\n\n", [&] { mLog->Debug("c_debug", true, false, ':', '\n'); }},
        {"0.5 0.333333 1e+20\n", [&] { mLog->Debug("c_debug", 0.5f, ' ', 1.0 / 3, ' ', 1e20); }},
        {"-5 4294967295 18446744073709551615\n",
         [&] { mLog->Debug("c_debug", -5, ' ', 4294967295u, ' ', UINT64_C(18446744073709551615)); }},
        {"0x1234\n", [&] { mLog->Debug("c_debug", pointer); }},
        {"\"a&&b\" \"x&\"y\"\n",
         [&] { mLog->Debug("c_debug", boost::filesystem::path("a&b"), ' ', boost::filesystem::path("x\"y")); }},
        {"\n[LOG] ## count = 3\n",
         [&] {
             // ZEM_LOG_VALUE prints the variable's name as well as its value and starts with a
             // newline of its own, hence the leading "\n" in the expected text.
             const int count = 3;
             mLog->Debug("c_debug", ZEM_LOG_VALUE(count));
         }},
        {"abcdefghijklmnopqrstuvwx\n",
         [&] {
             mLog->Debug("c_debug", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q",
                         "r", "s", "t", "u", "v", "w", "x");
         }},
    };
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(Message(), c.expected);
    }
}

TEST_F(LogCalls, NumbersIgnoreTheProcessLocale)
{
    std::locale previous;
    try {
        // The locale constructor throws runtime_error when the system lacks the locale. That
        // happens before the global locale is touched, so the skip has nothing to restore.
        std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    }
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // German formatting would give "1,5 1.234.567" here.
    mLog->Info("c_debug", 1.5, ' ', 1234567);
    // Both locales are put back before the check, so a failure can't leave later tests running
    // with German formatting.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Message(), "1.5 1234567\n");
}

TEST_F(LogCalls, LevelCallsFixTheirLevel)
{
    // Level names are padded to six characters; "warning" has seven and stands unpadded.
    const char* names[] = {"debug ", "info  ", "notice", "warning", "error "};
    mLog->Debug("c_debug", "m");
    mLog->Info("c_debug", "m");
    mLog->Notice("c_debug", "m");
    mLog->Warning("c_debug", "m");
    mLog->Error("c_debug", "m");
    mLog->LogArgs("c_debug", 2, "m");
    const std::string text = mCollector.Take();
    size_t at = 0;
    for (const char* name : names) {
        // Each search starts at the previous hit, which checks the order of the lines too. Once
        // one name is missing, at stays npos and the remaining names fail as well.
        at = text.find(std::string(" | ") + name + " | m\n", at);
        EXPECT_NE(at, std::string::npos) << name;
    }
    // One line comes from Notice, the other from LogArgs with level 2.
    EXPECT_EQ(logtest::Count(text, " | notice | m\n"), 2u);
    // Only the categories' thresholds decide.
    mLog->Warning("c_error", "no");
    // A category without an entry has no threshold, so even an error is not printed.
    mLog->Error("silent_category", "no");
    EXPECT_EQ(mCollector.Take(), "");
}

TEST_F(LogCalls, AssertionMessageText)
{
    mLog->AssertLogOnly(false, "div!=0", 12, "f.cpp", "c_error", "math error");
    EXPECT_EQ(Message(), "assert fail  => div!=0\nat file : f.cpp +12\nmath error\n");
    // Without values the message part is empty, but its newline is still written.
    mLog->AssertLogOnly(false, "ptr", 7, "g.cpp", "c_error");
    EXPECT_EQ(Message(), "assert fail  => ptr\nat file : g.cpp +7\n\n");
    const int value = 4;
    ZEM_ASSERT_LOG_ONLY(value == 5, "c_error", "\n", ZEM_LOG_VALUE(value));
    const std::string message = Message();
    // Only the start is compared, because the line number after the + moves with every edit of
    // this file.
    EXPECT_EQ(message.rfind("assert fail  => value == 5\nat file : log_calls.cpp +", 0), 0u) << message;
    // Three newlines meet here: the one ending the "at file" line, the "\n" passed as a value, and
    // the one ZEM_LOG_VALUE starts with.
    EXPECT_NE(message.find("\n\n\n[LOG] ## value = 4\n"), std::string::npos) << message;
}

TEST_F(LogCalls, AssertionMatrix)
{
    struct Row {
        const char* category;
        bool logged;
        bool throws;
    };
    // A failed assertion is logged when the threshold is error or lower, so c_except and c_assert
    // print nothing. It throws only for the category set to except.
    const Row rows[] = {
        {"c_debug", true, false},   {"c_error", true, false},         {"c_except", false, true},
        {"c_assert", false, false}, {"not_configured", false, false},
    };
    for (const auto& row : rows) {
        // The assertion of the previous row stopped the reader. This write starts it again,
        // otherwise the check for a stopped reader below would prove nothing.
        mLog->Info("c_debug", "restart the reader");
        mCollector.Take();
        ASSERT_TRUE(mLog->IsReaderRunning());

        bool threw = false;
        try {
            mLog->Assert(false, "a > b", 3, "h.cpp", row.category, "values");
        } catch (const std::logic_error& e) {
            threw = true;
            EXPECT_STREQ(e.what(), "a > b");
        }
        EXPECT_EQ(threw, row.throws) << row.category;
        EXPECT_EQ(!mCollector.Take().empty(), row.logged) << row.category;
        // The flush stops the reader in every row, even where the assertion neither logs nor
        // throws.
        EXPECT_FALSE(mLog->IsReaderRunning()) << row.category << ": the log was not flushed";

        // The log-only form never flushes and never throws.
        mLog->Info("c_debug", "restart");
        mCollector.Take();
        EXPECT_NO_THROW(mLog->AssertLogOnly(false, "a > b", 3, "h.cpp", row.category));
        EXPECT_EQ(!mCollector.Take().empty(), row.logged) << row.category;
        EXPECT_TRUE(mLog->IsReaderRunning()) << row.category;

        // A passing assertion does nothing at all.
        EXPECT_NO_THROW(mLog->Assert(true, "a > b", 3, "h.cpp", row.category));
        EXPECT_TRUE(mLog->IsReaderRunning());
        EXPECT_EQ(mCollector.Take(), "");
    }
}

TEST_F(LogCalls, FailedAssertionFlushesOtherThreadsLines)
{
    // The writing thread has ended by the time the assertion runs, so its line must be printed on
    // behalf of a thread that no longer exists.
    std::thread([&] { mLog->Info("c_debug", "from another thread"); }).join();
    EXPECT_THROW(mLog->Assert(false, "x", 1, "f.cpp", "c_except"), std::logic_error);
    EXPECT_NE(logtest::ReadFile(mDir.File("out.log")).find("from another thread"), std::string::npos);
}

TEST_F(LogCalls, AssertOnARealtimeThreadDoesNotWaitForTheReader)
{
    // Started from this thread, since a real-time thread does not start the reader itself. Without
    // it, running would be false whatever Assert did.
    mLog->Info("c_debug", "reader on");
    bool threw = false;
    bool running = false;
    std::thread([&] {
        CLogBuffers::SetRealtimeThread(true);
        try {
            mLog->Assert(false, "rt", 1, "f.cpp", "c_except");
        } catch (const std::logic_error&) {
            threw = true;
        }
        running = mLog->IsReaderRunning();
        // The registration goes by thread id, and the system may give the id of an ended thread to
        // a new one, so it is removed before the thread ends.
        CLogBuffers::SetRealtimeThread(false);
    }).join();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(running);
}

TEST(LogLocation, FileAndFunctionNames)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case files[] = {
        {"no_separator.cpp", "no_separator.cpp"},
        {"/src/basictools/CLog.cpp", "CLog.cpp"},
        {"C:\\src\\wrapper\\Base.cpp", "Base.cpp"},
        {"C:\\src\\dir/file.cpp", "file.cpp"},
        {"", ""},
    };
    for (const auto& c : files)
        EXPECT_STREQ(CLog::FileName(c.in), c.out) << c.in;
    // Return type, parameters and trailing qualifiers are cut off. The blank inside "std::map<int,
    // int>" must not be taken for the end of the return type, and text without parentheses comes
    // back whole.
    const Case functions[] = {
        {"void Tessoly::WrapperLib::BaseController::initialize(FUnknown*)",
         "Tessoly::WrapperLib::BaseController::initialize"},
        {"int main()", "main"},
        {"const char* ns::C::name() const", "ns::C::name"},
        {"std::map<int, int> ns::f(int)", "ns::f"},
        {"void ns::g(T) [with T = int]", "ns::g"},
        {"std::string ns::C::operator()(int) const", "ns::C::operator()"},
        {"no_parentheses", "no_parentheses"},
    };
    for (const auto& c : functions)
        EXPECT_EQ(CLog::FunctionName(c.in), c.out) << c.in;

    const std::string location = Tessoly::Where::Location();
    EXPECT_EQ(location.rfind("log_calls.cpp:", 0), 0u) << location;
    EXPECT_NE(location.find(" [ Tessoly::Where::Location ] "), std::string::npos) << location;
    const std::string in = Tessoly::Where()(1);
    EXPECT_EQ(in.rfind("In : log_calls.cpp:", 0), 0u) << in;
    EXPECT_NE(in.find(" [ Tessoly::Where::operator() ] "), std::string::npos) << in;
}

} // namespace
