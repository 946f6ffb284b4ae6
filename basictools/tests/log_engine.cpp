/*
 * Drives the log engine through its public calls and compares what reaches stdout, an installed
 * listener and the output file. The fixture points the environment at a temporary folder before an
 * engine exists, so a test writes log.conf first and only then asks for the instance. A listener
 * gets its line during the log call, while the file is filled by a reader thread, which is why
 * that thread is stopped before the file is read. The engine is shared by the whole process and is
 * destroyed after each test.
 */
#include "basictools/CLog.h"

#include "basictools/PathTools.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

class Collector : public CLog::Output {
public:
    void Append(const std::string& line) override
    {
        // Lines() copies under the same lock, so a test can index its copy while other lines still
        // come in.
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

class LogEngine : public ::testing::Test {
protected:
    void TearDown() override
    {
        // GetInstance builds an engine when there is none, so this check keeps the teardown from
        // creating one. The listener is cleared first because the tests keep their listeners on
        // the stack of the test body, which has already ended here.
        if (CLog::HasInstance())
            CLog::GetInstance()->SetOutput(nullptr);
        CLog::DestroyInstance();
    }
    // Writes log.conf into the data folder with the output file and the given entries.
    void Configure(const std::string& entries)
    {
        // The engine reads this text when it starts or when LoadConf is called, so a test has to
        // call Configure before either of them.
        logtest::WriteFile(mDir.File("log.conf"), "OutputFile " + mOut + "\n" + entries);
    }
    std::string Flushed()
    {
        // Lines may still wait in the buffers until the reader has stopped; reading the file
        // earlier could miss them. Logging can go on afterwards, and a second call then picks up
        // the newer lines.
        CLog::GetInstance()->StopThread();
        return logtest::ReadFile(mOut);
    }

    // Must stay the first member: the initialisers below use its path. Destruction runs in
    // reverse, so the environment is restored before the folder goes.
    logtest::TempDir mDir;
    logtest::ScopedEnv mData{"TESSOLY_DATA_DIR", mDir.Path()};
    logtest::ScopedEnv mHome{"HOME", mDir.Path()};
    // The fixture does not create this folder, so settings of the user who runs the tests cannot
    // be picked up from it.
    logtest::ScopedEnv mConfig{"XDG_CONFIG_HOME", mDir.File("config")};
    std::string mOut = mDir.File("out.log");
};

TEST_F(LogEngine, WithoutConfigurationEverythingIsSilent)
{
    // The capture has to start before GetInstance, because the engine prints its start-up report
    // while it is being built. The report ends in empty parentheses since no output file was
    // named.
    testing::internal::CaptureStdout();
    CLog* log = CLog::GetInstance();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string conf = mDir.Path() + "/log.conf";
    EXPECT_EQ(printed, "#### Log engine initialization.\n"
                       "LOG - START THREAD " +
                           GetModulePath() + "\n" + "## Config File : " + conf + "\n" + "Conf file " + conf +
                           " not found.\n" + "#### Output file not open ()\n");
    Collector collector;
    // A category without an entry in the configuration is off at every level, so even an error
    // must not reach the listener.
    log->SetOutput(&collector);
    log->Error("gui", "nobody hears this");
    EXPECT_FALSE(log->IsEnabled("gui", CLog::kError));
    EXPECT_TRUE(collector.Lines().empty());
}

TEST_F(LogEngine, OutputLineFormat)
{
    Configure("init debug\npreset warning\n");
    CLog* log = CLog::GetInstance();
    Collector collector;
    log->SetOutput(&collector);
    // A tick is 100 ns, so 1234 * 10000 ticks put the start 1234 ms in the past. The printed time
    // can only be that or more; the upper bound leaves 5 seconds for a slow machine.
    log->SetStartTime(CLog::NowTicks() - 1234 * 10000LL);
    log->Info("init", "ready ", 3, " voices");
    log->Info("preset", "filtered out");
    log->Error("preset", "two\nlines");

    const auto lines = collector.Lines();
    ASSERT_EQ(lines.size(), 2u);
    const std::string& line = lines[0];
    ASSERT_GE(line.size(), 12u);
    EXPECT_EQ(line.substr(0, 6), "[LOG] ");
    // Elapsed milliseconds, left-adjusted in six places.
    const int elapsed = std::stoi(line.substr(6, 6));
    EXPECT_GE(elapsed, 1234);
    EXPECT_LT(elapsed, 1234 + 5000);
    // The first blank must stand right behind the last digit: at index 4 for "1234  ".
    EXPECT_EQ(line.substr(6, 6).find_first_of(' '), std::to_string(elapsed).size());
    char tid[16];
    // The id is padded to five places but not cut, so a longer id widens the column. The offset
    // for the second line is therefore taken from this text: 12 for the prefix and time, 3 for " |
    // ", then the id.
    std::snprintf(tid, sizeof(tid), "%-5u", static_cast<unsigned>(CLogBuffers::CurrentThreadId()));
    EXPECT_EQ(line.substr(12), std::string(" | ") + tid + " | init            | info   | ready 3 voices\n");
    EXPECT_EQ(lines[1].substr(12 + 3 + std::string(tid).size()), " | preset          | error  | two\nlines\n");

    // The file gets the same lines.
    const std::string file = Flushed();
    EXPECT_NE(file.find(lines[0]), std::string::npos);
    EXPECT_NE(file.find(lines[1]), std::string::npos);
    EXPECT_EQ(file.find("filtered out"), std::string::npos);
}

TEST_F(LogEngine, LongCategoryAndElapsedBeyond32Bits)
{
    Configure("a_category_longer_than_fifteen debug\n");
    CLog* log = CLog::GetInstance();
    // 2^31 + 5000 ms ago: the elapsed time prints as the signed 32-bit remainder.
    log->SetStartTime(CLog::NowTicks() - (2147483648LL + 5000) * 10000LL);
    std::ostringstream message;
    message << "m";
    // FormatLine is called directly, so neither listener nor file takes part. The category is
    // longer than its 15-place column and must come out whole.
    const std::string line = log->FormatLine("a_category_longer_than_fifteen", CLog::kDebug, message);
    // 2147483648 + 5000 wraps to -2147478648 and counts upwards from there, so the lower bound is
    // exact and the upper one allows 5 seconds. The number is wider than six places, hence the
    // parse of the whole rest.
    const long long elapsed = std::stoll(line.substr(6));
    EXPECT_LE(elapsed, -2147483648LL + 5000 + 5000);
    EXPECT_GE(elapsed, -2147483648LL + 5000);
    EXPECT_NE(line.find(" | a_category_longer_than_fifteen | debug  | m\n"), std::string::npos) << line;
}

TEST_F(LogEngine, LinesAreCutTo9999BytesForTheFileButNotForTheListener)
{
    Configure("gui debug\n");
    CLog* log = CLog::GetInstance();
    Collector collector;
    log->SetOutput(&collector);
    const std::string big(12000, 'q');
    log->Debug("gui", big);
    const auto lines = collector.Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The prefix holds no 'q', so the first one marks its length; the 1 is the line end.
    EXPECT_EQ(lines[0].size(), lines[0].find('q') + 12000 + 1);
    const std::string file = Flushed();
    // The first 20 characters cover the prefix, the elapsed time and the start of the thread id,
    // enough to find this line in the file.
    const size_t start = file.find(lines[0].substr(0, 20));
    ASSERT_NE(start, std::string::npos);
    // The cut line has no line end: what follows goes on right behind it (the reader's own
    // reports may come first, depending on when the flush was asked).
    EXPECT_EQ(file.substr(start, 9999), lines[0].substr(0, 9999));
    ASSERT_GT(file.size(), start + 9999);
    EXPECT_NE(file[start + 9999], 'q');
    EXPECT_NE(file.find("LOG FLUSH DONE ", start + 9999), std::string::npos);
}

TEST_F(LogEngine, ListenerRemovedIsNotCalledAndNestedLogsDoNotRecurse)
{
    Configure("gui debug\n");
    CLog* log = CLog::GetInstance();
    struct Echo : CLog::Output {
        int calls = 0;
        void Append(const std::string&) override
        {
            ++calls;
            // If this line came back to the listener, Append would call itself without end; the
            // count of 1 below shows that it does not.
            CLog::GetInstance()->Debug("gui", "from the listener"); // goes to the file only
        }
    } echo;
    log->SetOutput(&echo);
    log->Debug("gui", "one");
    EXPECT_EQ(echo.calls, 1);
    log->SetOutput(nullptr);
    log->Debug("gui", "two");
    EXPECT_EQ(echo.calls, 1);
    EXPECT_NE(Flushed().find("from the listener"), std::string::npos);

    // A listener may remove itself while being called.
    struct SelfRemoving : CLog::Output {
        int calls = 0;
        void Append(const std::string&) override
        {
            ++calls;
            // Changing the listener from inside its own call must return normally; a lock held
            // during delivery and taken again here would hang the test.
            CLog::GetInstance()->SetOutput(nullptr);
        }
    } once;
    log->SetOutput(&once);
    log->Debug("gui", "a");
    log->Debug("gui", "b");
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(log->GetOutput(), nullptr);
}

TEST_F(LogEngine, ReloadKeepsTheFileOpenAndRebuildsTheTable)
{
    Configure("gui debug\n");
    CLog* log = CLog::GetInstance();
    log->Debug("gui", "before reload");
    // Brings the first line into the file before the reload, so that a truncation would show as
    // its loss.
    log->StopThread();
    Configure("midi info\n");
    log->LoadConf(mDir.File("log.conf"));
    EXPECT_FALSE(log->IsEnabled("gui", CLog::kError));
    EXPECT_TRUE(log->IsEnabled("midi", CLog::kInfo));
    log->Info("midi", "after reload");
    const std::string file = Flushed();
    EXPECT_NE(file.find("before reload"), std::string::npos) << "the reload truncated the file";
    EXPECT_LT(file.find("before reload"), file.find("after reload"));
    // One report from the start and one from the reload.
    EXPECT_EQ(logtest::Count(file, "#### Stdout redirected to file " + mOut + "\n"), 2u);
}

TEST_F(LogEngine, DatedOutputNameOnTheDesktop)
{
    // The file name carries local time, so the zone is fixed; otherwise 13-45-10 would depend on
    // the machine.
    logtest::ScopedEnv tz("TZ", "UTC");
    ::tzset();
    std::filesystem::create_directories(mDir.File("Desktop"));
    logtest::WriteFile(mDir.File("log.conf"), "gui debug\n"); // no output file at first
    testing::internal::CaptureStdout();
    CLog* log = CLog::GetInstance();
    // The start time goes into the file name and so has to be set before LoadConf. Ticks count
    // from 1970 here: seconds times 10000000.
    log->SetStartTime(1388670310LL * 10000000LL); // 2014-01-02 13:45:10 UTC
    // The later entry wins, so "first" must not appear. A name without a folder lands on the
    // desktop and gets the date appended.
    logtest::WriteFile(mDir.File("log.conf"), "OutputFile first\nOutputFile mylog\n");
    log->LoadConf(mDir.File("log.conf"));
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string expected = mDir.File("Desktop") + "/mylog_2014_Jan_02_13-45-10";
    EXPECT_EQ(log->GetOutputFile(), expected);
    EXPECT_NE(printed.find("## Final Output File : " + expected + "\n"), std::string::npos) << printed;
    EXPECT_TRUE(std::filesystem::exists(expected));
    // A reload from the same configuration builds the same name.
    log->LoadConf(mDir.File("log.conf"));
    EXPECT_EQ(log->GetOutputFile(), expected);
}

TEST_F(LogEngine, SixteenThreadsRacingTheFirstLogCallBuildOneEngine)
{
    Configure("race debug\n");
    // A starting gate: each thread counts down and spins until all 16 have arrived, so their first
    // GetInstance calls come as close together as possible.
    std::atomic<int> waiting{16};
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&, i] {
            --waiting;
            while (waiting.load() > 0) {}
            CLog::GetInstance()->Info("race", "thread ", i);
        });
    for (auto& t : threads)
        t.join();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(logtest::Count(printed, "#### Log engine initialization."), 1u) << printed;
    const std::string file = Flushed();
    // The line end in the searched text keeps "thread 1" from matching "thread 10".
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(file.find("| thread " + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST_F(LogEngine, LiveObjectCounterDestroysTheEngineAtZeroAndTheNextOneAppends)
{
    Configure("init debug\n");
    CLog::GetInstance(); // the counter prints into the engine's file once it is open
    // Two calls raise the counter to 2. The first LastDtor takes it to 1 and leaves the engine
    // alone; the second reaches 0, prints KILL and destroys it.
    FirstCtor();
    FirstCtor();
    CLog::GetInstance()->Debug("init", "first engine line");
    LastDtor("Last Destructor BaseController");
    EXPECT_TRUE(CLog::HasInstance());
    CLog::GetInstance()->Debug("init", "still buffered");
    testing::internal::CaptureStdout();
    LastDtor("Last Destructor BaseProcessor");
    const std::string afterClose = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(CLog::HasInstance());
    EXPECT_EQ(afterClose, "\n"); // the empty line goes to the process's stdout
    EXPECT_EQ(FirstCtorLastDtor::Id.load(), 0);

    const std::string file = logtest::ReadFile(mOut);
    EXPECT_NE(file.find("FirstCtor 1\nFirstCtor 2\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Last Destructor BaseController 1\n"), std::string::npos) << file;
    const size_t kill = file.find("Last Destructor BaseProcessor 0 KILL\n");
    ASSERT_NE(kill, std::string::npos) << file;
    // A line still in a ring when the engine goes is written by the final drain (or earlier,
    // when the reader's pass came first).
    EXPECT_NE(file.find("still buffered"), std::string::npos);
    // The destruction line is 29 characters with its line end and must be the very last text in
    // the file.
    EXPECT_EQ(file.substr(file.size() - 29), "#### Log engine destruction.\n");

    // The next log call creates a new engine, which appends to the same file.
    CLog::GetInstance()->Debug("init", "second engine line");
    const std::string again = Flushed();
    // rfind with position 0 can match only at the start, so this asks whether the old content is a
    // prefix of the new.
    EXPECT_EQ(again.rfind(file, 0), 0u) << "the earlier lines did not survive";
    EXPECT_NE(again.find("second engine line", file.size()), std::string::npos);
}

} // namespace
