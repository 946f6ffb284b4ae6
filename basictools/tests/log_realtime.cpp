// What an audio thread may do with the log: a write into its ring, a call in a silent category
// and a passing assertion allocate nothing.
#include "basictools/CLog.h"
#include "basictools/tests/support/AllocationCounter.h"

#include "log_test_support.h"

#include <gtest/gtest.h>

namespace {

// The std::function is built from the caller's lambda before the counting scope opens, so an
// allocation for the captures is not counted.
long AllocationsDuring(const std::function<void()>& work)
{
    const Tessoly::Testing::ThreadAllocationScope counted;
    work();
    return counted.Calls();
}

class LogRealtime : public ::testing::Test {
protected:
    void SetUp() override
    {
        logtest::WriteFile(mDir.File("log.conf"),
                           "OutputFile " + mDir.File("out.log") + "\nshown debug\nquiet error\n");
        mLog = CLog::GetInstance();
        // The one-off costs of a thread's first log call fall here, outside the measured parts.
        mLog->Info("shown", "claims this thread's slot and starts the reader");
    }
    // Runs before the members are destroyed, so the folder still exists while the engine shuts
    // down.
    void TearDown() override { CLog::DestroyInstance(); }

    logtest::TempDir mDir;
    logtest::ScopedEnv mData{"TESSOLY_DATA_DIR", mDir.Path()};
    CLog* mLog = nullptr;
};

TEST_F(LogRealtime, RingWriteAllocatesNothing)
{
    // Longer than the small-string buffer, so a hidden copy into a std::string would show as an
    // allocation.
    const std::string line = "[LOG] a line that is well past the small-string size\n";
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 100; ++i)
                      mLog->Write(line.c_str(), static_cast<int>(line.size()));
              }),
              0);
    // Also on overrun, where lines are dropped and counted.
    EXPECT_EQ(AllocationsDuring([&] {
                  for (int i = 0; i < 500; ++i)
                      mLog->Write(line.c_str(), static_cast<int>(line.size()));
              }),
              0);
}

TEST_F(LogRealtime, SilentCallsAndPassingAssertionsAllocateNothing)
{
    const std::string longText(100, 'x');
    const int value = 7;
    EXPECT_EQ(AllocationsDuring([&] {
                  // "quiet" passes errors only, so this call must return before it formats or
                  // copies its 100-character argument.
                  mLog->Debug("quiet", ZEM_LOG_LOCATION, "a long text: ", longText, ZEM_LOG_VALUE(value));
                  // The category name has 40 characters: a lookup that first made a std::string of
                  // it would allocate.
                  mLog->Info("not_configured_category_with_a_long_name", longText, 1.5, value);
                  // The message arguments matter only on failure; a passing condition must not
                  // build the text.
                  ZEM_ASSERT(value == 7, "quiet", "never ", longText);
                  ZEM_ASSERT_LOG_ONLY(value == 7, "quiet");
                  (void)mLog->IsEnabled("quiet", CLog::kDebug);
              }),
              0);
}

} // namespace
