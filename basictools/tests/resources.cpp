// The resource search over a temporary bundle tree: folder order, precedence, what counts as a
// file, the working folder never searched, the module-only search for code, the resources folder
// and building the list once.
#include "basictools/Resources.h"

#include "services_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using servicestest::LogCapture;
using servicestest::TempTree;
using Tessoly::Resources;

namespace {

// <root>/vst3/Zem V.vst3/Contents/x86_64-linux/Zem V.so, the data folder <root>/data/, and the
// working folder <root>/cwd while the fixture lives.
class ResourcesTree : public ::testing::Test {
protected:
    // Builds the module and data paths and moves the process into <root>/cwd, so that a search
    // relative to the working folder would hit the files tests place there. The module file itself
    // is not created: only its path is used.
    void SetUp() override
    {
        mModule = mTree.Path("vst3/Zem V.vst3/Contents/x86_64-linux/Zem V.so");
        // The trailing separator is needed because Folders() and the expected log lines append
        // names directly.
        mData = mTree.Path("data") + "/";
        std::filesystem::create_directories(mTree.Path("cwd"));
        char saved[4096];
        ASSERT_NE(nullptr, ::getcwd(saved, sizeof(saved)));
        mSavedCwd = saved;
        ASSERT_EQ(0, ::chdir(mTree.Path("cwd").c_str()));
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary tree
    // by the time mTree goes.
    void TearDown() override { ASSERT_EQ(0, ::chdir(mSavedCwd.c_str())); }

    // The five folders, in search order, as the search itself spells them.
    std::vector<std::string> Folders() const
    {
        const std::string bundle = mTree.Path("vst3/Zem V.vst3/Contents/");
        return {bundle + "x86_64-linux/", bundle + "x86_64-linux/resources/", bundle + "resources/", mData + "Zem V/",
                mData + "Zem V/resources/"};
    }
    // Stands for the working folder among the folders of a case.
    static constexpr size_t kWorkingFolder = 99;
    // Writes a file into one of the five folders, given by its index in Folders(), and returns its
    // absolute path. kWorkingFolder is no index and has to be handled first.
    std::string Put(size_t folder, const std::string& name, const std::string& text = "x") const
    {
        if (folder == kWorkingFolder)
            return mTree.Write("cwd/" + name, text);
        // Write() wants a path relative to the root, so the root and the separator behind it are
        // cut off. Folder 2 becomes "vst3/Zem V.vst3/Contents/resources/".
        return mTree.Write(Folders()[folder].substr(mTree.Root().size() + 1) + name, text);
    }

    LogCapture mLog;
    TempTree mTree;
    std::string mModule;
    std::string mData;
    std::string mSavedCwd;
};

} // namespace

TEST_F(ResourcesTree, FoldersInSearchOrder)
{
    Resources search;
    ASSERT_TRUE(search.InitSearchFolders(mModule, mData));
    EXPECT_EQ(Folders(), search.GetSearchFolders());
    // The product name is the module's file name without its extension, and it also names the
    // folders below the data folder.
    EXPECT_EQ(1u, mLog.Count("[CONF] productname:Zem V\n"));
    EXPECT_EQ(1u, mLog.Count("[CONF] ProgramData Path : " + mData + "\n"));
    EXPECT_EQ(1u, mLog.Count("[CONF] Get Current Binary Folder absolute path:" + Folders()[0] + "\n"));
    EXPECT_EQ(1u, mLog.Count("[CONF] Get Program Data Product Absolute path:" + Folders()[3] + "\n"));
}

TEST_F(ResourcesTree, FirstFolderThatHoldsTheFileWins)
{
    // Indexes into Folders(), plus kWorkingFolder. The order in the list is only the order in
    // which the files are created.
    struct Case {
        std::vector<size_t> present;
        size_t winner;
    };
    // A file in whatever folder a host was started from is never read, not even as a last resort.
    constexpr size_t kNone = 100;
    // The winner is the lowest folder index present. In {kWorkingFolder, 3, 4} folder 3 wins
    // although the working folder holds the file too, and with the working folder alone nothing is
    // found.
    const Case cases[] = {{{0, 4}, 0},
                          {{1, 2, 4}, 1},
                          {{2, 3, kWorkingFolder}, 2},
                          {{kWorkingFolder, 3, 4}, 3},
                          {{4, kWorkingFolder}, 4},
                          {{kWorkingFolder}, kNone}};
    int n = 0;
    for (const Case& c : cases) {
        // Files of earlier cases stay in the tree, so each case needs its own name. Otherwise the
        // copy left in folder 0 by the first case would win every later one.
        const std::string name = "file" + std::to_string(n++) + ".xml";
        for (size_t folder : c.present)
            Put(folder, name);
        Resources search;
        search.InitSearchFolders(mModule, mData);
        // Drops the lines written while the list was built, so that the counts below concern this
        // search alone.
        mLog.Clear();
        std::string found = "unchanged";
        if (c.winner == kNone) {
            EXPECT_FALSE(search.FindFile(name, found)) << name;
            EXPECT_EQ("unchanged", found);
            EXPECT_EQ(0u, mLog.Count("[CONF] File found on "));
            continue;
        }
        ASSERT_TRUE(search.FindFile(name, found)) << name;
        EXPECT_EQ(Folders()[c.winner] + name, found);
        // The first count rules out a second hit being reported, and the next one checks that the
        // reported path is the returned one.
        EXPECT_EQ(1u, mLog.Count("[CONF] File found on "));
        EXPECT_EQ(1u, mLog.Count("[CONF] File found on " + found + "\n"));
    }
}

TEST_F(ResourcesTree, MissingFileListsEveryCandidateAndLeavesTheOutput)
{
    Resources search;
    search.InitSearchFolders(mModule, mData);
    mLog.Clear();
    std::string found = "unchanged";
    EXPECT_FALSE(search.FindFile("fonts/none.ttf", found));
    EXPECT_EQ("unchanged", found);
    // All candidates go into a single message: the prefix once, then the five paths in search
    // order, each with its own newline. Message() strips just one final newline, so the one behind
    // the last path stays in the expected text.
    std::string expected = "[CONF] File not found on ";
    for (const std::string& folder : Folders())
        expected += folder + "fonts/none.ttf\n";
    const auto lines = mLog.Matching("[CONF] File not found on ");
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(expected, LogCapture::Message(lines[0]));
    EXPECT_NE(std::string::npos, lines[0].find("| warning | "));
}

TEST_F(ResourcesTree, AnAbsoluteNameIsItsOwnOnlyCandidate)
{
    const std::string real = Put(4, "layout.xml");
    // A decoy: the same path without its leading "/" is laid out below folder 0. If the search
    // joined the absolute name to its folders, it would find this copy first and not return the
    // real file.
    Put(0, real.substr(1));
    Resources search;
    search.InitSearchFolders(mModule, mData);
    std::string found;
    ASSERT_TRUE(search.FindFile(real, found));
    EXPECT_EQ(real, found);
    mLog.Clear();
    EXPECT_FALSE(search.FindFile(real + ".missing", found));
    const auto lines = mLog.Matching("[CONF] File not found on ");
    ASSERT_EQ(1u, lines.size());
    // Only the name itself may be listed, not five joined paths.
    EXPECT_EQ("[CONF] File not found on " + real + ".missing\n", LogCapture::Message(lines[0]));
}

TEST_F(ResourcesTree, OnlyRegularReadableFilesCount)
{
    // A folder and a FIFO of that name come first; the FIFO must not block the search.
    std::filesystem::create_directories(Folders()[0] + "item.xml");
    // mkfifo does not create parent folders, so this one has to exist first.
    std::filesystem::create_directories(Folders()[1]);
    ASSERT_EQ(0, ::mkfifo((Folders()[1] + "item.xml").c_str(), 0644)) << Folders()[1];
    const std::string real = Put(3, "item.xml");
    Resources search;
    search.InitSearchFolders(mModule, mData);
    std::string found;
    ASSERT_TRUE(search.FindFile("item.xml", found));
    EXPECT_EQ(real, found);

    // Names from description files may use "\" between folders.
    const std::string font = Put(4, "fonts/a.ttf");
    // The name is given with "\" but the path comes back with "/", exactly as Put() returned it.
    ASSERT_TRUE(search.FindFile("fonts\\a.ttf", found));
    EXPECT_EQ(font, found);

    // Permission bits do not stop root from reading, so the locked file would be found and the
    // check would fail.
    if (::geteuid() != 0) {
        const std::string locked = Put(0, "locked.xml");
        const std::string open = Put(4, "locked.xml");
        ASSERT_EQ(0, ::chmod(locked.c_str(), 0));
        // An unreadable file in folder 0 must not end the search; it goes on to the copy in folder
        // 4.
        ASSERT_TRUE(search.FindFile("locked.xml", found));
        EXPECT_EQ(open, found);
    }
}

TEST_F(ResourcesTree, CodeIsFoundBesideTheModuleOnly)
{
    Resources search;
    // A module loaded through a relative path still gives absolute folders.
    ASSERT_EQ(0, ::chdir(mTree.Root().c_str()));
    // The relative module path is valid only while the process stands in the root. The folders are
    // compared after moving away again, so they must have been made absolute while the list was
    // built.
    search.InitSearchFolders("vst3/Zem V.vst3/Contents/x86_64-linux/Zem V.so", mData);
    ASSERT_EQ(0, ::chdir(mTree.Path("cwd").c_str()));
    EXPECT_EQ(Folders(), search.GetSearchFolders());

    // Copies in the working folder and in both data folders, but none beside the module: the
    // library search must refuse all three, while FindFile accepts the one in folder 3.
    Put(kWorkingFolder, "ZemProcessor.so");
    Put(3, "ZemProcessor.so");
    Put(4, "ZemProcessor.so");
    std::string found = "unchanged";
    EXPECT_FALSE(search.FindLibrary("ZemProcessor.so", found));
    EXPECT_EQ("unchanged", found);
    EXPECT_TRUE(search.FindFile("ZemProcessor.so", found)) << "a data file may come from the data folder";

    const std::string beside = Put(0, "ZemProcessor.so");
    ASSERT_TRUE(search.FindLibrary("ZemProcessor.so", found));
    EXPECT_EQ(beside, found);
    EXPECT_EQ('/', found[0]);
}

TEST_F(ResourcesTree, ProductNameAndFoldersFromTheModulePath)
{
    struct Case {
        std::string module;
        std::string product;
        std::vector<std::string> firstThree;
    };
    // The third folder is "resources/" beside the module's folder, so "/opt/a/" leads to
    // "/opt/resources/". Only the last extension goes, so "a.b.vst3" gives the product "a.b".
    const Case cases[] = {
        {"/opt/a/Zem V.so", "Zem V", {"/opt/a/", "/opt/a/resources/", "/opt/resources/"}},
        {"/opt/a/noext", "noext", {"/opt/a/", "/opt/a/resources/", "/opt/resources/"}},
        {"/opt/a/a.b.vst3", "a.b", {"/opt/a/", "/opt/a/resources/", "/opt/resources/"}},
        // A module in the root folder: the folder above the root is the root again.
        {"/Zem V.so", "Zem V", {"/", "/resources/", "/resources/"}},
    };
    for (const Case& c : cases) {
        Resources search;
        ASSERT_TRUE(search.InitSearchFolders(c.module, mData));
        const std::vector<std::string> folders = search.GetSearchFolders();
        // Has to stop the test on failure, because the lines below take the first three entries
        // and index the fourth.
        ASSERT_EQ(5u, folders.size());
        EXPECT_EQ(c.firstThree, std::vector<std::string>(folders.begin(), folders.begin() + 3)) << c.module;
        EXPECT_EQ(mData + c.product + "/", folders[3]) << c.module;
        EXPECT_EQ(mData + c.product + "/", search.GetUserFolder()) << c.module;
    }
}

TEST_F(ResourcesTree, FolderListIsBuiltOnceAndRetriedAfterAFailure)
{
    Resources failing;
    // Each call lacks one of the two paths. Both must fail, leave the list empty and log their own
    // message once.
    EXPECT_FALSE(failing.InitSearchFolders(mModule, ""));
    EXPECT_FALSE(failing.InitSearchFolders("", mData));
    EXPECT_TRUE(failing.GetSearchFolders().empty());
    EXPECT_EQ(1u, mLog.Count("[CONF] ProgramData not found - Path : \n"));
    EXPECT_EQ(1u, mLog.Count("[CONF] DyLibFullPath not found - Path : \n"));
    // Still empty: the next attempt builds it.
    EXPECT_TRUE(failing.InitSearchFolders(mModule, mData));
    EXPECT_EQ(Folders(), failing.GetSearchFolders());

    // The module's own search, from many threads at once: built once, logged once.
    const std::string dataDir = mTree.Path("envdata");
    ::setenv("TESSOLY_DATA_DIR", dataDir.c_str(), 1);
    mLog.Clear();
    // InitSearchFolders is not called on this object, so the first FindFile has to build the list
    // itself, taking the data folder from TESSOLY_DATA_DIR.
    Resources shared;
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            std::string path;
            found += shared.FindFile("nothing-here.xml", path) ? 1 : 0;
        });
    // All threads have to finish before the variable is unset, since changing the environment
    // while another thread reads it is a data race.
    for (auto& t : threads)
        t.join();
    ::unsetenv("TESSOLY_DATA_DIR");
    EXPECT_EQ(0, found.load());
    // Sixteen searches give sixteen "not found" messages but only one line from building the list.
    EXPECT_EQ(1u, mLog.Count("[CONF] ProgramData Path : "));
    EXPECT_EQ(16u, mLog.Count("[CONF] File not found on "));
    std::string path;
    // The variable is gone by now. The list from before must be reused, which shows in the
    // unchanged count here and in the old data folder below.
    shared.FindFile("nothing-here.xml", path);
    EXPECT_EQ(1u, mLog.Count("[CONF] ProgramData Path : "));
    ASSERT_EQ(5u, shared.GetSearchFolders().size());
    // The module is the test program itself here, so its file name gives the product name instead
    // of "Zem V".
    EXPECT_EQ(dataDir + "/" + "basictools_resources/", shared.GetSearchFolders()[3]);
}

TEST_F(ResourcesTree, ResourcesFolder)
{
    Resources search;
    // Reading the folder before it is set gives an empty string and one error line.
    EXPECT_EQ("", search.GetResourcesFolder());
    const auto lines = mLog.Matching("Resources Folder not yet defined");
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("| error  | "));
    search.SetResourcesFolder("/a/b");
    search.SetResourcesFolder("/c/d");
    // The later value replaces the earlier one, and a successful read adds no further error line.
    EXPECT_EQ("/c/d", search.GetResourcesFolder());
    EXPECT_EQ(1u, mLog.Count("Resources Folder not yet defined"));
    EXPECT_EQ(Resources::GetInstance(), Resources::GetInstance());
}
