// Opening only regular files: every kind of file system entry for each access, the size limit
// of the whole-file reader, and that nothing blocks on a FIFO whoever holds its other end.
#include "basictools/RegularFile.h"

#include "services_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tessoly;
using servicestest::ReadAll;
using servicestest::TempTree;

namespace {

// A hang is the fault these tests look for: end the program instead of waiting for ever.
class HangGuard {
public:
    // The default action of SIGALRM ends the process after 20 seconds. A process has only one
    // alarm, so a nested guard would replace the outer one and cancel it on leaving.
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

// Uses EXPECT because the ASSERT macros return without a value, which a function returning a
// string cannot do. A failure is recorded and the path is still returned.
std::string MakeFifo(const TempTree& tree, const std::string& name)
{
    const std::string path = tree.Path(name);
    EXPECT_EQ(0, ::mkfifo(path.c_str(), 0666));
    return path;
}

// Follows the order of the table columns below: read, write, append.
const char* AccessName(FileAccess access)
{
    return access == FileAccess::kRead ? "read" : access == FileAccess::kWrite ? "write" : "append";
}

} // namespace

TEST(RegularFile, OnlyRegularFilesOpenForAnyAccess)
{
    HangGuard guard;
    TempTree tree;
    const std::string regular = tree.Write("file.txt", "content");
    ::symlink(regular.c_str(), tree.Path("link").c_str());
    std::filesystem::create_directories(tree.Path("folder"));
    // Nobody holds the other end of this one, so an ordinary blocking open would wait for a
    // partner.
    const std::string fifo = MakeFifo(tree, "fifo");
    // The other end held open for reading, so a writer's open would succeed on the FIFO itself.
    const std::string heldFifo = MakeFifo(tree, "held");
    // O_NONBLOCK lets the reading end open at once although there is no writer yet.
    const int reader = ::open(heldFifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    struct Case {
        std::string path;
        // Indexed by the numeric value of FileAccess, so the enum has to keep these three as 0, 1
        // and 2.
        bool opens[3];       // read, write, append
        const char* refusal; // part of the reason when refused
    };
    // An empty refusal text is found in any message, so the folder row checks only that the path
    // is named. The missing file is refused for reading but created by write and append.
    const Case cases[] = {
        {regular, {true, true, true}, ""},
        {tree.Path("link"), {true, true, true}, ""},
        {tree.Path("folder"), {false, false, false}, ""},
        {fifo, {false, false, false}, "FIFO"},
        {heldFifo, {false, false, false}, "FIFO"},
        {"/dev/null", {false, false, false}, "device"},
        {tree.Path("missing"), {false, true, true}, "No such file"},
        {"", {false, false, false}, "no file name"},
    };
    for (const Case& c : cases) {
        for (int a = 0; a < 3; ++a) {
            const FileAccess access = static_cast<FileAccess>(a);
            SCOPED_TRACE(c.path + " for " + AccessName(access));
            std::string error;
            const int fd = OpenRegularFile(c.path, access, &error);
            EXPECT_EQ(fd >= 0, c.opens[a]) << error;
            if (fd >= 0) {
                // The caller must get a descriptor with ordinary blocking behaviour, and one that
                // is closed on exec so that child programs do not inherit it.
                EXPECT_EQ(0, ::fcntl(fd, F_GETFL) & O_NONBLOCK) << "left non-blocking";
                EXPECT_NE(0, ::fcntl(fd, F_GETFD) & FD_CLOEXEC);
                ::close(fd);
                // The write pass has just created "missing". Removing it makes the append pass
                // start without the file again; for the other rows there is nothing to remove.
                std::filesystem::remove(tree.Path("missing"));
            } else {
                EXPECT_NE(std::string::npos, error.find(c.refusal)) << error;
                // Searching for an empty path would match any message and prove nothing.
                if (!c.path.empty())
                    EXPECT_NE(std::string::npos, error.find(c.path)) << error;
            }
        }
    }
    ::close(reader);
}

TEST(RegularFile, WriteEmptiesOnlyARegularFileAndAppendKeepsIt)
{
    TempTree tree;
    const std::string path = tree.Write("f", "old");
    ASSERT_TRUE(WriteRegularFile(path, "new text"));
    EXPECT_EQ("new text", ReadAll(path));
    std::FILE* file = OpenRegularFileStream(path, FileAccess::kAppend);
    ASSERT_NE(nullptr, file);
    std::fputs(" more", file);
    // Closing flushes the buffered text, so the file has to be closed before it is read back.
    std::fclose(file);
    EXPECT_EQ("new text more", ReadAll(path));

    std::string error;
    EXPECT_FALSE(WriteRegularFile("/dev/null", "x", &error));
    EXPECT_NE(std::string::npos, error.find("device")) << error;
    EXPECT_EQ(nullptr, OpenRegularFileStream(tree.Root(), FileAccess::kRead, &error));
    EXPECT_NE(std::string::npos, error.find("folder")) << error;
}

TEST(RegularFile, WholeFileReaderKeepsToItsLimit)
{
    HangGuard guard;
    TempTree tree;
    struct Case {
        std::string path;
        std::uint64_t limit;
        bool read;
        std::string content;
    };
    const std::string text(1000, 'x');
    // The limit is inclusive: 1000 bytes pass with a limit of 1000 and fail with 999. An empty
    // file passes even with 0, so success cannot be judged by the content being non-empty.
    const Case cases[] = {
        {tree.Write("exact", text), 1000, true, text}, {tree.Write("over", text), 999, false, ""},
        {tree.Write("empty", ""), 0, true, ""},        {MakeFifo(tree, "fifo"), 1000, false, ""},
        {tree.Path("missing"), 1000, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Old content must not survive a refusal: the failing rows expect an empty string here,
        // not "stale".
        std::string content = "stale";
        std::string error;
        EXPECT_EQ(c.read, ReadRegularFile(c.path, content, c.limit, &error)) << error;
        EXPECT_EQ(c.content, content);
        EXPECT_EQ(c.read, error.empty()) << error;
    }

    // A huge sparse file is refused from its size alone, before anything is read.
    const std::string sparse = tree.Path("sparse");
    std::FILE* file = std::fopen(sparse.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    // Extends the file without writing data. 8 << 30 is 8589934592, too large for a 32-bit int,
    // hence the ll suffix.
    ASSERT_EQ(0, ::truncate(sparse.c_str(), 8ll << 30));
    std::string content;
    std::string error;
    // The limit is 64 << 20, or 67108864 bytes, far below the file's size. The reason must give
    // the actual size in bytes.
    EXPECT_FALSE(ReadRegularFile(sparse, content, 64 << 20, &error));
    EXPECT_NE(std::string::npos, error.find("8589934592 bytes")) << error;
    EXPECT_TRUE(content.empty());
    EXPECT_TRUE(IsReadableRegularFile(sparse));
    // This FIFO was made by the case table above and has no writer, so the check must not block on
    // it either.
    EXPECT_FALSE(IsReadableRegularFile(tree.Path("fifo")));
}
