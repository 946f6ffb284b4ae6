/*
 * Checks how a pair of state files is written, read back and saved in the background, with real
 * files in fresh temporary folders. The tests go from staging and committing single files, through
 * whole pairs and renames made to fail, to the reader's verdict on damaged or foreign files and
 * the background writer. Payload reads through the header that WriteStatePair puts before the
 * data, while ReadAll and WriteAll handle raw bytes. The rename counters are globals, so they are
 * set anew before each save that uses them.
 */
#include "standalonevst3/src/StateAutosaver.h"
#include "standalonevst3/src/StateFiles.h"

#include "standalone_test_support.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace Tessoly::Standalone;
namespace fs = std::filesystem;

namespace {
// A missing file reads as an empty string, so a match with some text also shows that the file
// exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

StatePair Pair(const std::string& component, const std::string& controller)
{
    return {{component.begin(), component.end()}, {controller.begin(), controller.end()}};
}

// The payload of a state file, or what went wrong reading it.
std::string Payload(const std::string& path, StateKind kind, StateRead* result = nullptr, uint64_t* tag = nullptr)
{
    std::vector<char> buffer(1024);
    int64_t size = -1;
    uint64_t pairTag = 0;
    const StateRead r = ReadStateFile(path, kind, buffer.data(), static_cast<int64_t>(buffer.size()), size, pairTag);
    if (result != nullptr)
        *result = r;
    if (tag != nullptr)
        *tag = pairTag;
    // An empty payload and a failed read both give an empty string; result tells them apart.
    return r == StateRead::kRead ? std::string(buffer.data(), static_cast<size_t>(size)) : std::string();
}

// A rename that fails on its n-th call (1-based) and works otherwise.
int gRenameCalls = 0;
int gFailingRename = 0;
// The rename is passed as a plain function, so its counters live outside it. With gFailingRename
// at 2 the first call renames, the second touches nothing and reports EIO, and a third would
// rename again.
int FailingRename(const char* from, const char* to)
{
    if (++gRenameCalls == gFailingRename) {
        errno = EIO;
        return -1;
    }
    return std::rename(from, to);
}

struct Files {
    std::string dir, p, c;
};
// Makes the folder but neither file, so a test can also start from a first save.
Files MakeFiles()
{
    const std::string dir = StandaloneTest::MakeTempFolder("state");
    return {dir, dir + "/lastpresetp.pref", dir + "/lastpresetc.pref"};
}
} // namespace

TEST(StateFiles, PairIsReplacedTogether)
{
    const Files f = MakeFiles();
    WriteAll(f.p, "old p");
    WriteAll(f.c, "old c");
    {
        StateFileSaver saver;
        // The length leaves out the closing zero: 5 for "new p", 14 for "new controller".
        ASSERT_TRUE(saver.Stage(f.p, {"new p", 5}));
        ASSERT_TRUE(saver.Stage(f.c, {"new controller", 14}));
        EXPECT_EQ(ReadAll(f.p), "old p") << "nothing replaced before the commit";
        ASSERT_TRUE(saver.Commit());
    }
    EXPECT_EQ(ReadAll(f.p), "new p");
    EXPECT_EQ(ReadAll(f.c), "new controller");
    for (const std::string& leftover : {f.p + ".new", f.c + ".new", f.p + ".bak", f.c + ".bak"})
        EXPECT_FALSE(fs::exists(leftover)) << leftover;
}

TEST(StateFiles, FailedSaveKeepsTheLastGoodPair)
{
    const Files f = MakeFiles();
    WriteAll(f.p, "good p");
    WriteAll(f.c, "good c");
    {
        // The second file cannot be written (its folder is missing).
        StateFileSaver saver;
        EXPECT_TRUE(saver.Stage(f.p, {"new p", 5}));
        EXPECT_FALSE(saver.Stage(f.dir + "/missing/lastpresetc.pref", {"x", 1}));
        // One failed stage fails the whole commit, though the first file was staged without error.
        EXPECT_FALSE(saver.Commit());
    }
    {
        // A state that could not be taken.
        StateFileSaver saver;
        EXPECT_TRUE(saver.Stage(f.p, {"new p", 5}));
        saver.Fail();
        EXPECT_FALSE(saver.Commit());
    }
    EXPECT_EQ(ReadAll(f.p), "good p");
    EXPECT_EQ(ReadAll(f.c), "good c");
    EXPECT_FALSE(fs::exists(f.p + ".new")) << "temporary files are removed";
}

TEST(StateFiles, ARenameThatFailsDuringTheCommitPutsTheLastGoodPairBack)
{
    // Each rename of the commit in turn fails: the first file is already replaced when the
    // second one fails, and goes back.
    struct Case {
        int failingRename;
        bool oldPairExists;
    };
    // The first rename puts the component file in place, the second the controller file. The last
    // case has no old pair to return to, so the component file already in place must be removed.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{2, false}}) {
        SCOPED_TRACE(testing::Message() << "rename " << c.failingRename
                                        << (c.oldPairExists ? " over a pair" : " of a first save"));
        const Files f = MakeFiles();
        if (c.oldPairExists) {
            ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("good p", "good c")));
        }
        gRenameCalls = 0;
        gFailingRename = c.failingRename;
        EXPECT_FALSE(WriteStatePair(f.p, f.c, Pair("new p", "new c"), &FailingRename));
        // Putting the old files back must not go through the passed rename either, or the count
        // would be 3 when the second one fails.
        EXPECT_EQ(gRenameCalls, c.failingRename) << "nothing renamed after the failure";
        if (c.oldPairExists) {
            EXPECT_EQ(Payload(f.p, StateKind::kComponent), "good p");
            EXPECT_EQ(Payload(f.c, StateKind::kController), "good c");
        } else {
            EXPECT_FALSE(fs::exists(f.p)) << "half a first pair is no pair";
            EXPECT_FALSE(fs::exists(f.c));
        }
        for (const std::string& leftover : {f.p + ".new", f.c + ".new", f.p + ".bak", f.c + ".bak"})
            EXPECT_FALSE(fs::exists(leftover)) << leftover;
        // The next save goes through.
        ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("next p", "next c")));
        EXPECT_EQ(Payload(f.p, StateKind::kComponent), "next p");
    }
}

TEST(StateFiles, OnlyOurHeaderOfTheRightKindIsRead)
{
    const Files f = MakeFiles();
    ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("sound", "editor")));
    uint64_t tagP = 0, tagC = 0;
    StateRead r;
    EXPECT_EQ(Payload(f.p, StateKind::kComponent, &r, &tagP), "sound");
    EXPECT_EQ(Payload(f.c, StateKind::kController, &r, &tagC), "editor");
    EXPECT_EQ(tagP, tagC) << "one save, one tag";
    // Saving the same states again must give the same tag, so it cannot come from a clock or a
    // counter.
    ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("sound", "editor")));
    uint64_t again = 0;
    Payload(f.p, StateKind::kComponent, &r, &again);
    EXPECT_EQ(again, tagP) << "the same states, the same bytes";

    const std::string good = ReadAll(f.p);
    struct Case {
        const char* name;
        std::string bytes;
        StateKind kind;
        StateRead expected;
    };
    // A refused file gives no payload at all. The length must match exactly: one byte fewer and
    // one byte more are both foreign.
    const Case cases[] = {
        {"ours", good, StateKind::kComponent, StateRead::kRead},
        {"swapped: the editor's file read as the sound's", ReadAll(f.c), StateKind::kComponent, StateRead::kForeign},
        {"swapped: the sound's file read as the editor's", good, StateKind::kController, StateRead::kForeign},
        {"a raw chunk without our header", "VST3 chunk data that is long enough to hold a header",
         StateKind::kComponent, StateRead::kForeign},
        {"empty", "", StateKind::kComponent, StateRead::kForeign},
        {"cut in the header", good.substr(0, 20), StateKind::kComponent, StateRead::kForeign},
        {"cut in the payload", good.substr(0, good.size() - 1), StateKind::kComponent, StateRead::kForeign},
        {"longer than its header says", good + "x", StateKind::kComponent, StateRead::kForeign},
        {"another version", std::string(good).replace(8, 1, "\x07"), StateKind::kComponent, StateRead::kForeign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(f.dir + "/probe", c.bytes);
        const std::string payload = Payload(f.dir + "/probe", c.kind, &r);
        EXPECT_EQ(r, c.expected);
        if (c.expected != StateRead::kRead) {
            EXPECT_TRUE(payload.empty());
        }
    }
    EXPECT_EQ(Payload(f.dir + "/none", StateKind::kComponent, &r), "");
    EXPECT_EQ(r, StateRead::kMissing);
    Payload(f.dir, StateKind::kComponent, &r);
    EXPECT_EQ(r, StateRead::kForeign) << "a folder is no state file";
}

TEST(StateFiles, ReadIsBoundedByTheBuffer)
{
    const Files f = MakeFiles();
    std::vector<char> buffer(8, 'z');
    int64_t size = -1;
    uint64_t tag = 0;
    ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("12345678", "123456789")));
    // Eight bytes fill the buffer exactly and are read; nine are refused.
    ASSERT_EQ(ReadStateFile(f.p, StateKind::kComponent, buffer.data(), 8, size, tag), StateRead::kRead);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(std::string(buffer.data(), 8), "12345678");
    EXPECT_EQ(ReadStateFile(f.c, StateKind::kController, buffer.data(), 8, size, tag), StateRead::kUnreadable);
    // The size was 8 from the read before, so the failed read itself must set it to 0.
    EXPECT_EQ(size, 0);
    ASSERT_TRUE(WriteStatePair(f.p, f.c, Pair("", "")));
    // An empty payload behind a header is a valid state, unlike a file of no bytes at all, which
    // is foreign.
    EXPECT_EQ(ReadStateFile(f.p, StateKind::kComponent, buffer.data(), 8, size, tag), StateRead::kRead);
    EXPECT_EQ(size, 0);
}

TEST(StateFiles, TheBackgroundWriterWritesTheNewestPairAndFinishesBeforeItGoes)
{
    const Files f = MakeFiles();
    {
        StateAutosaver saver(f.p, f.c);
        EXPECT_EQ(saver.Writes(), 0u);
        saver.Submit(Pair("first p", "first c"));
        // The write happens in the background, so the count and the file can be checked only after
        // this.
        saver.WaitUntilIdle();
        EXPECT_EQ(saver.Writes(), 1u);
        EXPECT_EQ(Payload(f.p, StateKind::kComponent), "first p");
        // No wait between these, so a pair may be replaced before it is written. Leaving the block
        // destroys the saver, which must first write the last pair, p49 and c49.
        for (int i = 0; i < 50; ++i)
            saver.Submit(Pair("p" + std::to_string(i), "c" + std::to_string(i)));
    }
    // The newest pair is on disk once the writer is gone, whichever ones it skipped.
    EXPECT_EQ(Payload(f.p, StateKind::kComponent), "p49");
    EXPECT_EQ(Payload(f.c, StateKind::kController), "c49");
}
