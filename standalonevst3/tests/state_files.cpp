#include "standalonevst3/src/StateFiles.h"

#include "standalone_test_support.h"

#include <filesystem>
#include <fstream>

using namespace Tessoly::Standalone;
namespace fs = std::filesystem;

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
} // namespace

TEST(StateFiles, PairIsReplacedTogether)
{
    const std::string dir = StandaloneTest::MakeTempFolder("state");
    const std::string p = dir + "/lastpresetp.pref", c = dir + "/lastpresetc.pref";
    WriteAll(p, "old p");
    WriteAll(c, "old c");
    {
        StateFileSaver saver;
        ASSERT_TRUE(saver.Stage(p, {"new p", 5}));
        ASSERT_TRUE(saver.Stage(c, {"new controller", 14}));
        EXPECT_EQ(ReadAll(p), "old p") << "nothing replaced before the commit";
        ASSERT_TRUE(saver.Commit());
    }
    EXPECT_EQ(ReadAll(p), "new p");
    EXPECT_EQ(ReadAll(c), "new controller");
    EXPECT_FALSE(fs::exists(p + ".new"));
    EXPECT_FALSE(fs::exists(c + ".new"));
}

TEST(StateFiles, FailedSaveKeepsTheLastGoodPair)
{
    const std::string dir = StandaloneTest::MakeTempFolder("state");
    const std::string p = dir + "/lastpresetp.pref", c = dir + "/lastpresetc.pref";
    WriteAll(p, "good p");
    WriteAll(c, "good c");
    {
        // The second file cannot be written (its folder is missing).
        StateFileSaver saver;
        EXPECT_TRUE(saver.Stage(p, {"new p", 5}));
        EXPECT_FALSE(saver.Stage(dir + "/missing/lastpresetc.pref", {"x", 1}));
        EXPECT_FALSE(saver.Commit());
    }
    {
        // A state that could not be taken.
        StateFileSaver saver;
        EXPECT_TRUE(saver.Stage(p, {"new p", 5}));
        saver.Fail();
        EXPECT_FALSE(saver.Commit());
    }
    EXPECT_EQ(ReadAll(p), "good p");
    EXPECT_EQ(ReadAll(c), "good c");
    EXPECT_FALSE(fs::exists(p + ".new")) << "temporary files are removed";
}

TEST(StateFiles, ReadIsBoundedByTheBuffer)
{
    const std::string dir = StandaloneTest::MakeTempFolder("state");
    std::vector<char> buffer(8, 'z');
    int64_t size = -1;
    WriteAll(dir + "/eight", "12345678");
    ASSERT_TRUE(ReadStateFile(dir + "/eight", buffer.data(), 8, size));
    EXPECT_EQ(size, 8);
    EXPECT_EQ(std::string(buffer.data(), 8), "12345678");
    WriteAll(dir + "/nine", "123456789");
    EXPECT_FALSE(ReadStateFile(dir + "/nine", buffer.data(), 8, size));
    EXPECT_EQ(size, 0);
    EXPECT_FALSE(ReadStateFile(dir + "/none", buffer.data(), 8, size));
    EXPECT_FALSE(ReadStateFile(dir, buffer.data(), 8, size)) << "a folder is no state file";
    WriteAll(dir + "/empty", "");
    EXPECT_TRUE(ReadStateFile(dir + "/empty", buffer.data(), 8, size));
    EXPECT_EQ(size, 0);
}
