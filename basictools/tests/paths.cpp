/*
 * Runs the text helpers over tables of inputs and expected results, then checks the folder lookups
 * that depend on environment variables, and last the module path. The folder tests share a fixture
 * that points HOME and XDG_CONFIG_HOME into a temporary folder, and each test sets or unsets
 * further variables on top of that. The module path test loads a small shared library, so that the
 * same function is asked from two different binaries in one process.
 */
#include "basictools/PathTools.h"

#include "basictools/SharedConstants.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace {

struct PathCase {
    const char* in;
    const char* out;
};

TEST(PathTools, GetParentFolder)
{
    // The rows fit one rule: drop all trailing separators, cut from the last remaining one, and
    // turn "\" into "/". "/a//b//" becomes "/a//b" and then "/a/", while "C:\" becomes "C:", which
    // has no separator left and gives "".
    const PathCase cases[] = {
        {"", ""},
        {"\\", ""},
        {"//", ""},
        {"file.xml", ""},
        {"C:", ""},
        {"C:\\", ""},
        {"\\x", ""},
        {"/x", ""},
        {"C:/a/b/", "C:/a"},
        {"C:\\a\\b\\", "C:/a"},
        {"C:\\a\\b", "C:/a"},
        {"C:\\a\\b\\file.xml", "C:/a/b"},
        {"a/b\\c", "a/b"},
        {"/usr/lib/vst3/Zem V.so", "/usr/lib/vst3"},
        {"/a//b//", "/a/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetParentFolder(c.in), c.out) << "path [" << c.in << "]";
}

TEST(PathTools, GetFileName)
{
    // Either separator ends the folder part, whichever comes last: "/a/b\c.xml" gives "c.xml". A
    // trailing separator leaves an empty name.
    const PathCase cases[] = {
        {"C:\\a\\b.xml", "b.xml"}, {"b.xml", "b.xml"}, {"C:\\a\\", ""}, {"C:/a/b.xml", "b.xml"},
        {"/a/b\\c.xml", "c.xml"},  {"/a/b/", ""},      {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileName(c.in), c.out) << "path [" << c.in << "]";
}

TEST(PathTools, RemoveExtension)
{
    // Only the last dot counts, and only behind the last separator, so the dot in "C:\a.d\b"
    // stays. A leading dot counts too: ".conf" becomes "". Separators keep their spelling here,
    // unlike in GetParentFolder.
    const PathCase cases[] = {
        {"C:\\a\\b.c.xml", "C:\\a\\b.c"},
        {"C:\\a.d\\b", "C:\\a.d\\b"},
        {"b.xml", "b"},
        {".conf", ""},
        {"C:\\a\\.conf", "C:\\a\\"},
        {"C:/a.d/b", "C:/a.d/b"},
        {"/x/Zem V.vst3/Contents/x86_64-linux/Zem V.so", "/x/Zem V.vst3/Contents/x86_64-linux/Zem V"},
        {"noext", "noext"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveExtension(c.in), c.out) << "path [" << c.in << "]";
    // The module's name without folder and extension, as the resource search builds it.
    EXPECT_EQ(RemoveExtension(GetFileName("/p/a.b.so")), "a.b");
}

TEST(PathTools, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        const char* out;
    };
    // An empty search text must return the input unchanged, since it would match at every
    // position.
    const Case cases[] = {
        {"a/b/c", "/", "\\", "a\\b\\c"}, {"aa", "a", "aa", "aaaa"}, // inserted text is not searched again
        {"abc", "", "x", "abc"},         {"abcabc", "bc", "", "aa"}, {"", "a", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.out) << c.text << " " << c.from << " " << c.to;
    EXPECT_EQ(GetPathSeparator(), "/");
}

TEST(PathTools, RandomAlphanumericCharFollowsRand)
{
    std::srand(7);
    std::string drawn;
    for (int i = 0; i < 200; ++i)
        drawn += RandomAlphanumericChar();
    // The same seed replays the same sequence. All 200 characters are drawn before this, because
    // both loops share the one state of rand() and would otherwise take each other's numbers. It
    // also fixes one rand() call per character.
    std::srand(7);
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(drawn[static_cast<size_t>(i)], alphabet[static_cast<size_t>(std::rand() % 62)]);
}

class KnownFolders : public ::testing::Test {
protected:
    logtest::TempDir mHome;
    // Both variables are built from mHome, so mHome has to be declared before them. The "config"
    // folder is only named here, not created.
    logtest::ScopedEnv mHomeEnv{"HOME", mHome.Path()};
    logtest::ScopedEnv mConfigEnv{"XDG_CONFIG_HOME", mHome.File("config")};
};

TEST_F(KnownFolders, UserFoldersFollowXdgRulesWithFallbacks)
{
    ::unsetenv("XDG_DESKTOP_DIR");
    ::unsetenv("XDG_DOWNLOAD_DIR");
    std::string path;
    // No user-dirs.dirs exists yet and the two variables are unset, so the lookups fall back to
    // fixed names below HOME.
    ASSERT_TRUE(GetKnownFolderPath(FOLDERID_Desktop, path));
    EXPECT_EQ(path, mHome.File("Desktop"));
    ASSERT_TRUE(GetSystemFolder(4, path));
    EXPECT_EQ(path, mHome.File("Downloads"));
    ASSERT_TRUE(GetSystemFolder(5, path));
    EXPECT_EQ(path, mHome.Path());

    // The file appears after the first lookups, so the same calls must now give new answers. The
    // value "$HOME/Bureau" has its variable expanded, and the escaped quote in the second value is
    // read as a plain one.
    std::filesystem::create_directories(mHome.File("config"));
    logtest::WriteFile(mHome.File("config/user-dirs.dirs"), "# written by xdg-user-dirs-update\n"
                                                            "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                                                            "XDG_DOWNLOAD_DIR=\"/srv/T\\\"l\"\n");
    ASSERT_TRUE(GetSystemFolder(3, path));
    EXPECT_EQ(path, mHome.File("Bureau"));
    ASSERT_TRUE(GetSystemFolder(4, path));
    EXPECT_EQ(path, "/srv/T\"l");
}

TEST_F(KnownFolders, DataFoldersAndUnknownKinds)
{
    // A marker text shows that a refused kind leaves the output alone.
    std::string path = "unchanged";
    EXPECT_FALSE(GetSystemFolder(6, path));
    EXPECT_FALSE(GetSystemFolder(-1, path));
    EXPECT_EQ(path, "unchanged");

    {
        logtest::ScopedEnv data("XDG_DATA_HOME", "/data/home/");
        ASSERT_TRUE(GetSystemFolder(0, path));
        EXPECT_EQ(path, "/data/home");
        ::unsetenv("TESSOLY_DATA_DIR");
        // "/data/home/" loses its trailing separator before "/Tessoly/" is added. TESSOLY_DATA_DIR
        // has to be unset for this, because it replaces the whole result, including the "Tessoly"
        // part.
        EXPECT_EQ(GetDataFolder(), "/data/home/Tessoly/");
    }
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetDataFolder(), mHome.Path() + "/.local/share/Tessoly/");
    // No, one or two trailing separators must all end up as exactly one.
    for (const char* dir : {"/opt/zem", "/opt/zem/", "/opt/zem//"}) {
        logtest::ScopedEnv data("TESSOLY_DATA_DIR", dir);
        EXPECT_EQ(GetDataFolder(), "/opt/zem/") << dir;
        // The folder ends with its separator, so the file name goes straight behind it.
        EXPECT_EQ(GetDataFolder() + Tessoly::kLogConfFileName, "/opt/zem/log.conf");
    }
}

TEST_F(KnownFolders, FolderThatIsNotUtf8FailsAndReports)
{
    // The byte 0xff cannot occur in valid UTF-8, so the conversion of this folder has to fail.
    logtest::ScopedEnv badHome("HOME", "/tmp/bad\xff"
                                       "home");
    std::string path = "unchanged";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(GetKnownFolderPath(FOLDERID_Profile, path));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(path, "unchanged");
    EXPECT_NE(printed.find("GetLastError after WideCharToMultiByte returned "), std::string::npos) << printed;
}

// Resolves links and relative parts so that two spellings of one file compare equal. A path that
// cannot be resolved comes back unchanged.
std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

TEST(GetModulePath, ProgramAndSharedLibraryEachGetTheirOwnFile)
{
    EXPECT_EQ(Canonical(GetModulePath()), Canonical("/proc/self/exe"));

    // RTLD_NOW binds all symbols at once, so an unresolved one fails here with a message and not
    // later in the call.
    void* library = ::dlopen(ZEM_MODULEPATH_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    using PathFunction = const char* (*)();
    auto function = reinterpret_cast<PathFunction>(::dlsym(library, "ZemTestModulePath"));
    ASSERT_NE(function, nullptr);
    // Copied into a string before dlclose, because the returned pointer leads into a static object
    // of the library.
    const std::string fromLibrary = function();
    EXPECT_EQ(fromLibrary.front(), '/');
    EXPECT_EQ(Canonical(fromLibrary), Canonical(ZEM_MODULEPATH_LIB));
    EXPECT_NE(Canonical(fromLibrary), Canonical(GetModulePath()));
    ::dlclose(library);
}

} // namespace
