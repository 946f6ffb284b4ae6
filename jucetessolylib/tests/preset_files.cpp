/*
 * Tests presets on disk: saving and deleting, scanning the folder tree, and exchanging banks as
 * zip archives. Each test works below a root folder that the fixture creates before it and removes
 * afterwards. Presets lie at root/origin/bank/name, and stored contents are compared with what
 * WritePresetToStream gives for the same preset. The permission test hands its scan to a child
 * process when it runs as super-user, because file modes would not stop that user.
 */
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "jucetessolylib/src/Preset/PresetImportExport.h"
#include "ziptool/src/ZipFile.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Tessoly::JuceTessolyLib;
namespace fs = boost::filesystem;

namespace {

PresetData Make(const std::string& bank, const std::string& name, bool factory = false)
{
    PresetData p;
    p.mId = PresetDataId(bank, name, "Lead");
    p.mId.mIsFactory = factory;
    p.mHostValues = {{"Drive", 0.5f}};
    return p;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class PresetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // unique_path replaces each percent sign with a random hexadecimal digit, so test programs
        // running side by side get different folders.
        root = (fs::temp_directory_path() / fs::unique_path("zem_presetfiles_%%%%%%")).string();
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    std::string root;
};

} // namespace

TEST_F(PresetFiles, SaveWritesTheArchiveBelowItsOriginAndRefusesEmptyNames)
{
    EXPECT_FALSE(Make("Jazz", "").Save(root));
    EXPECT_FALSE(fs::exists(root + "/User")) << "no folder for a refused save";

    PresetData warm;
    warm.mId = PresetDataId("Jazz", "Warm", "Lead");
    warm.mHostValues = {{"Drive", 0.5f}, {"Volume", 1.f}};
    warm.mInternalValues = {{"Label", "abc"}};
    ASSERT_TRUE(warm.Save(root));
    std::ostringstream expected;
    WritePresetToStream(expected, warm);
    EXPECT_EQ(ReadAll(root + "/User/Jazz/Warm"), expected.str());
    ASSERT_TRUE(warm.Save(root)) << "a second save replaces the file";
    EXPECT_EQ(fs::directory_iterator(root + "/User/Jazz")->path().filename(), "Warm") << "no temporary left";

    // Bank and name are the same as before, but the factory flag selects the other origin folder,
    // so both files exist side by side.
    ASSERT_TRUE(Make("Jazz", "Warm", true).Save(root));
    EXPECT_TRUE(fs::exists(root + "/Factory/Jazz/Warm"));

    EXPECT_FALSE(Make("Jazz", "Missing").Delete(root));
    EXPECT_TRUE(Make("Jazz", "Warm").Delete(root));
    EXPECT_FALSE(fs::exists(root + "/User/Jazz/Warm"));
    EXPECT_TRUE(fs::exists(root + "/User/Jazz")) << "the bank folder stays";
}

TEST_F(PresetFiles, ScanReadsThreeLevelsAndTakesNameAndBankFromThePath)
{
    // The copies below all hold this content, with bank "Other" and name "Old". Any other bank or
    // name in the list must therefore come from the path.
    PresetData stored = Make("Other", "Old", true);
    ASSERT_TRUE(stored.Save(root));
    fs::create_directories(root + "/User/Pads");
    fs::copy_file(root + "/Factory/Other/Old", root + "/User/Pads/Warm");
    // Listed as "Vol": the name ends at the dot, as if "2" were a file extension.
    fs::copy_file(root + "/Factory/Other/Old", root + "/User/Pads/Vol.2");
    // An origin folder needs no particular name; presets below "Third" are listed too.
    fs::create_directories(root + "/Third/Pads");
    fs::copy_file(root + "/Factory/Other/Old", root + "/Third/Pads/Extra");
    // A link to a preset file counts as a preset under the link's own name.
    fs::create_symlink(root + "/User/Pads/Warm", root + "/User/Pads/Linked");
    // Strays: files in the root and in an origin folder, a folder inside a bank, an empty
    // file, a hidden file.
    std::ofstream(root + "/stray") << "x";
    std::ofstream(root + "/User/stray") << "x";
    fs::create_directories(root + "/User/Pads/Deeper");
    fs::copy_file(root + "/Factory/Other/Old", root + "/User/Pads/Deeper/Hidden");
    std::ofstream(root + "/User/Pads/Empty").flush();
    fs::copy_file(root + "/Factory/Other/Old", root + "/User/Pads/.x");

    PresetList list;
    CollectPresetsFromFiles(root, list);
    std::set<std::string> found;
    for (const auto& p : list)
        found.insert(p.mId.mBank + "/" + p.mId.mName);
    EXPECT_EQ(found, (std::set<std::string>{"Other/Old", "Pads/Warm", "Pads/Vol", "Pads/Extra", "Pads/Linked"}));
    PresetData warm;
    ASSERT_TRUE(list.Find("Pads", "Warm", warm));
    EXPECT_TRUE(warm.mId.mIsFactory) << "the flag stored in the file, not the folder";

    PresetList none;
    CollectPresetsFromFiles(root + "/missing", none);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(GetPresetBanks(list, true).empty()) << "every file here holds a factory preset";
    EXPECT_EQ(GetPresetBanks(list, false), (std::set<std::string>{"Other", "Pads"}));
}

namespace {

// What the scan lists, as "bank/name", seen by a user who is refused what permissions refuse: the
// super-user reads any folder, so there the scan runs in a child process as "nobody".
std::set<std::string> ScanAsUnprivileged(const std::string& root)
{
    auto scan = [&] {
        PresetList list;
        CollectPresetsFromFiles(root, list);
        std::set<std::string> found;
        for (const auto& p : list)
            found.insert(p.mId.mBank + "/" + p.mId.mName);
        return found;
    };
    // File modes already apply to an ordinary user, so no child process is needed.
    if (::geteuid() != 0)
        return scan();
    // After fork the child has its own copy of the memory, so its result has to come back through
    // a pipe, one entry per line.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {"<no pipe>"};
    const pid_t child = ::fork();
    // fork does not pass on a pending alarm, so the child sets its own, shorter than the test's 30
    // seconds. A scan that hangs is then killed by the signal and reported as failed.
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(20);
        std::string text;
        // The group has to change first: once setuid has given up the super-user's rights, setgid
        // would be refused.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            for (const std::string& entry : scan())
                text += entry + "\n";
        else
            text = "<setuid failed>\n";
        // A short write ends in exit status 1, so a list that was cut off does not pass for a
        // complete one. _exit leaves without running the cleanup inherited from the parent, which
        // still needs its test state.
        const ssize_t written = ::write(pipeFds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only when no write end is open, which is why the parent closed its own above.
    // Reading to the end before waitpid keeps a child with more output than the pipe holds from
    // blocking forever.
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof(buffer))) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The texts in angle brackets contain no slash, so they cannot equal a "bank/name" entry; the
    // comparison in the test fails and shows the reason.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"<scan failed>"};
    std::set<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        found.insert(line);
    return found;
}

} // namespace

TEST_F(PresetFiles, AFolderThatCannotBeReadIsSkippedAndEveryOtherPresetStaysListed)
{
    ::alarm(30); // a FIFO among the presets must not block the scan
    for (const auto& [bank, name, factory] :
         {std::make_tuple("Jazz", "Warm", false), std::make_tuple("Rock", "Grit", false),
          std::make_tuple("Base", "Init", true), std::make_tuple("Locked", "Hidden", true)})
        ASSERT_TRUE(Make(bank, name, factory).Save(root));
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so the scan
    // has to pass it over without opening it that way.
    ASSERT_EQ(0, ::mkfifo((root + "/User/Jazz/Pipe").c_str(), 0666));
    // A preset file far larger than any archive is refused from its size, unread.
    std::ofstream(root + "/User/Rock/Huge").flush();
    // Extends the empty file to 4 GiB without writing data, so it takes hardly any space on file
    // systems with sparse files.
    ASSERT_EQ(0, ::truncate((root + "/User/Rock/Huge").c_str(), 1ll << 32));

    struct Case {
        const char* locked; // below the root, made unreadable
        std::set<std::string> listed;
    };
    // The first case locks nothing and gives the full list. Pipe and Huge are missing from every
    // list, since neither is a readable preset.
    const Case cases[] = {
        {"", {"Jazz/Warm", "Rock/Grit", "Base/Init", "Locked/Hidden"}},
        {"Factory/Locked", {"Jazz/Warm", "Rock/Grit", "Base/Init"}},
        {"User", {"Base/Init", "Locked/Hidden"}},
        {"Factory", {"Jazz/Warm", "Rock/Grit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locked);
        const std::string locked = root + "/" + c.locked;
        if (*c.locked)
            ASSERT_EQ(0, ::chmod(locked.c_str(), 0));
        // A mismatch must not end the test here: the mode is restored below, and a folder left
        // locked would spoil the next cases and the removal of the root.
        EXPECT_EQ(ScanAsUnprivileged(root), c.listed);
        if (*c.locked)
            ::chmod(locked.c_str(), 0755);
    }
    ::alarm(0);
}

TEST_F(PresetFiles, BankArchivesKeepTheListOrderAndImportSortsById)
{
    // Added against the sort order, Pads before Bass, so the order kept in the archive can be told
    // from the sorted order after import.
    PresetList list;
    list.Add(Make("Pads", "Warm"));
    list.Add(Make("Bass", "Deep"));
    const std::string archive = root + "/bank.zip";
    ASSERT_TRUE(ExportPresetsToZip(archive, list));
    EXPECT_FALSE(ExportPresetsToZip(archive, list)) << "an existing file is refused";
    fs::create_directories(root + "/folder.zip");
    EXPECT_FALSE(ExportPresetsToZip(root + "/folder.zip", list));

    Tessoly::zip::ZipFile zip;
    std::ifstream in(archive, std::ios::binary);
    zip.Read(in);
    ASSERT_EQ(zip.mDirectoryEntries.size(), 2u);
    EXPECT_EQ(zip.mDirectoryEntries[0].mName, "Pads/Warm");
    EXPECT_EQ(zip.mDirectoryEntries[1].mName, "Bass/Deep");
    std::ostringstream warmText;
    WritePresetToStream(warmText, list[0]);
    EXPECT_EQ(zip.mDatas.at("Pads/Warm"), warmText.str());

    const PresetList back = ImportPresetFile(archive);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].mId.mName, "Deep");
    EXPECT_EQ(back[1].mId.mName, "Warm");

    // Both presets would need the entry name "Pads/Warm". The export is refused as a whole and
    // leaves no file behind.
    PresetList twice;
    twice.Add(Make("Pads", "Warm"));
    twice.Add(Make("Pads", "Warm"));
    EXPECT_FALSE(ExportPresetsToZip(root + "/twice.zip", twice));
    EXPECT_FALSE(fs::exists(root + "/twice.zip"));

    // A file that is no archive, or a folder, gives an empty list instead of an exception.
    std::ofstream(root + "/plain.txt") << "not a zip";
    EXPECT_TRUE(ImportPresetFile(root + "/plain.txt").empty());
    EXPECT_TRUE(ImportPresetFile(root).empty());
}
