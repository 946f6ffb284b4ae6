// ZipFile against the system's zip and unzip: what we write they accept, what `zip -0` writes we read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ziptool/src/ZipFile.h"

using Tessoly::zip::ZipFile;

namespace {

// GoogleTest builds a new fixture for each test, so every test works in its own temporary
// directory.
class ZipInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zem-zip-interop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mDir = pattern;
        setenv("TESSOLY_DATA_DIR", mDir.c_str(), 1);
    }
    void TearDown() override { Run("rm -rf '" + mDir + "'"); }

    // Gives the command's exit code, for instance 127 when the shell can't find the program, or -1
    // when the shell did not exit normally.
    static int Run(const std::string& command)
    {
        const int status = std::system((command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Appends by the count that fread returns, so NUL bytes in binary entries survive. The
    // command's exit code is not reported, and a failed popen gives an empty string.
    static std::string Output(const std::string& command)
    {
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[4096];
            std::size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
                text.append(chunk, n);
            pclose(pipe);
        }
        return text;
    }
    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before a later command reads them.
        std::ofstream(mDir + "/" + name, std::ios::binary) << bytes;
    }

    std::string mDir;
};

// The same size and seed always give the same bytes, so a test can rebuild the expected data
// instead of keeping it.
std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

} // namespace

TEST_F(ZipInterop, UnzipAcceptsWhatWeWrite)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"Bank_Preset One", "22 serialization::archive 18 0 0 1.500000"},
        {"empty", ""},
        {"binary", RandomBytes(70000, 3)},
    };
    ZipFile zip;
    for (const auto& e : entries) {
        std::istringstream in(e.second, std::ios::binary);
        ASSERT_TRUE(zip.AddFile(e.first, in));
    }
    const std::string path = mDir + "/ours.zip";
    {
        // The inner block closes the stream, and so flushes it, before unzip opens the file.
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(zip.Write(out).good());
    }
    EXPECT_EQ(Run("unzip -t '" + path + "'"), 0);
    for (const auto& e : entries)
        EXPECT_EQ(Output("unzip -p '" + path + "' '" + e.first + "'"), e.second) << e.first;
}

TEST_F(ZipInterop, WeReadWhatZipStores)
{
    WriteFile("text.txt", "a preset text\n");
    WriteFile("noise.bin", RandomBytes(5000, 9));
    WriteFile("empty", "");
    ASSERT_EQ(Run("mkdir '" + mDir + "/sub'"), 0);
    WriteFile("sub/inner", "inner");
    // With and without the extra fields that zip adds by default.
    for (const std::string flags : {"-0", "-0 -X"}) {
        const std::string path = mDir + "/theirs.zip";
        // zip updates an archive that already exists, so the second pass would otherwise start
        // from the entries of the first.
        Run("rm -f '" + path + "'");
        // The cd makes the entry names relative, such as sub/inner, and affects only the child
        // shell.
        ASSERT_EQ(Run("cd '" + mDir + "' && zip -q " + flags + " -r theirs.zip text.txt noise.bin empty sub"), 0);
        std::ifstream in(path, std::ios::binary);
        ZipFile zip;
        ASSERT_NO_THROW(zip.Read(in)) << flags;
        EXPECT_EQ(zip.mDatas.at("text.txt"), "a preset text\n") << flags;
        EXPECT_EQ(zip.mDatas.at("noise.bin"), RandomBytes(5000, 9)) << flags;
        EXPECT_EQ(zip.mDatas.at("empty"), "") << flags;
        EXPECT_EQ(zip.mDatas.at("sub/"), "") << flags;
        EXPECT_EQ(zip.mDatas.at("sub/inner"), "inner") << flags;
        // Three files, the directory entry sub/ that -r adds, and sub/inner.
        EXPECT_EQ(zip.mDirectoryEntries.size(), 5u) << flags;
    }
}

TEST_F(ZipInterop, CompressedArchivesAreRefused)
{
    // 4000 equal bytes shrink well, so zip deflates them; data that does not shrink would be
    // stored instead.
    WriteFile("text.txt", std::string(4000, 'a'));
    ASSERT_EQ(Run("cd '" + mDir + "' && zip -q -9 deflated.zip text.txt"), 0);
    std::ifstream in(mDir + "/deflated.zip", std::ios::binary);
    ZipFile zip;
    try {
        zip.Read(in);
        ADD_FAILURE() << "a deflated entry was read";
    } catch (const std::exception& e) {
        // rfind with position 0 can match only at the start, so this is a prefix test and the
        // message may go on after the name.
        EXPECT_EQ(std::string(e.what()).rfind("unsupported compression method 8 for zip entry text.txt", 0), 0u)
            << e.what();
    }
    EXPECT_TRUE(zip.mDatas.empty());
}
