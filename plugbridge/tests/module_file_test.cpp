// Damaged module files: a library cut short maps segments past its end and faults inside dlopen
// (SIGBUS). Every loader of the bridge checks the file first and refuses it with a reason.
#include "BridgeTestSupport.h"

#include "plugbridge/src/DynamicLibrary.h"
#include "plugbridge/src/vst2/CFakeHostVST2.h"

#include "platform/vst3/host/ModuleFile.h"
#include "platform/vst3/host/ModuleLoader.h"

#include <csignal>
#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace BridgeTest;
using Tessoly::Plugbridge::DynamicLibrary;
using Tessoly::Vst3::Host::CheckModuleFile;
using Tessoly::Vst3::Host::ModuleLoader;

namespace {

// Writes shortened or altered copies of a working ELF library to temporary folders and hands each
// to the file check and to the loaders, expecting a refusal whose text gives the cause. The cut
// points are computed from the library's own program headers, so the cases hold whatever size the
// fixture has. Further tests cover a bundle folder, paths that are no regular file, and a child
// process that shows what dlopen itself does with a cut file.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    // The temporary stream flushes and closes the file at the end of this statement, so the bytes
    // are on disk before the path is returned. An existing file is truncated, which lets one name
    // serve for every damaged copy.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Where the last loadable segment of a library ends in its file.
size_t EndOfLoadedSegments(const std::string& image)
{
    Elf64_Ehdr header;
    // Copied out because the string's buffer promises no alignment for ELF structures. The image
    // must hold a whole 64-bit header and its program header table.
    std::memcpy(&header, image.data(), sizeof(header));
    size_t end = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof(segment), sizeof(segment));
        // The size in the file counts, not the size in memory, since zero-filled data has no bytes
        // in the file. A segment at 0x2000 with 0x500 file bytes ends at 0x2500.
        if (segment.p_type == PT_LOAD)
            end = std::max<size_t>(end, segment.p_offset + segment.p_filesz);
    }
    return end;
}

struct Damaged {
    const char* name;
    std::string bytes;
    const char* reason;
};

std::vector<Damaged> DamagedCopiesOf(const std::string& image)
{
    // Cuts are measured from here and not from the file's end: section headers or symbols may
    // follow, and losing only those would leave every segment whole.
    const size_t loaded = EndOfLoadedSegments(image);
    std::string otherMachine = image;
    otherMachine[EI_CLASS] = ELFCLASS32;
    std::string executable = image;
    // Byte 16 follows the identification bytes and is the low byte of e_type, so ET_DYN (3)
    // becomes ET_EXEC (2).
    executable[16] = ET_EXEC;
    std::string hugeTable = image;
    const uint64_t farAway = 1ull << 62;
    // At 2^62 the offset plus the table's size still fits in 64 bits, so the refusal has to come
    // from comparing with the file's size, not from a wrapped sum.
    std::memcpy(&hugeTable[offsetof(Elf64_Ehdr, e_phoff)], &farAway, sizeof(farAway));
    // Each reason belongs to the check that the copy reaches. Sixteen bytes are less than the
    // 64-byte header; the text is padded to 129 bytes so that it gets past the length check to the
    // magic number.
    return {
        {"empty", "", "too short"},
        {"a few bytes", image.substr(0, 16), "too short"},
        {"the header only", image.substr(0, sizeof(Elf64_Ehdr)), "program headers end past"},
        {"cut in the middle", image.substr(0, loaded / 2), "cut short: a segment ends"},
        {"one byte short", image.substr(0, loaded - 1), "cut short: a segment ends"},
        {"text", "#!/bin/sh\necho not a library\n" + std::string(100, ' '), "not an ELF file"},
        {"another class", otherMachine, "another machine"},
        {"an executable", executable, "not a shared library"},
        {"a table offset past any file", hugeTable, "program headers end past"},
    };
}

} // namespace

TEST(ModuleFile, ALibraryCutShortIsRefusedBeforeDlopenByEveryLoader)
{
    const std::string image = ReadAll(ZEM_FAKE_VST2_PATH);
    // ReadAll gives an empty string for a file it can't open, so this stops the test before the
    // headers are read.
    ASSERT_GT(image.size(), 4096u);
    std::string error;
    EXPECT_TRUE(CheckModuleFile(ZEM_FAKE_VST2_PATH, error)) << error;
    const std::string folder = MakeTempFolder("modules");
    for (const Damaged& d : DamagedCopiesOf(image)) {
        SCOPED_TRACE(d.name);
        const std::string path = WriteFile(folder, "damaged.so", d.bytes);
        // Without clearing, the text of the previous case could satisfy the searches below.
        error.clear();
        EXPECT_FALSE(CheckModuleFile(path, error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << "the reason names the file: " << error;

        DynamicLibrary library;
        EXPECT_FALSE(library.Load(path));
        EXPECT_NE(library.GetError().find(d.reason), std::string::npos) << library.GetError();

        ModuleLoader loader;
        error.clear();
        EXPECT_FALSE(loader.Load(path, error));
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;

        std::unique_ptr<DynamicLibrary> holder;
        EXPECT_EQ(Tessoly::Plugbridge::LoadVst2Module(holder, path), nullptr);
    }
}

TEST(ModuleFile, ABundleWithACutBinaryIsRefusedWithItsPath)
{
    const std::string image = ReadAll(ZEM_FAKE_VST2_PATH);
    const fs::path binaries = fs::path(MakeTempFolder("bundle")) / "Cut.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(binaries);
    WriteFile(binaries.string(), "Cut.so", image.substr(0, EndOfLoadedSegments(image) / 3));
    ModuleLoader loader;
    std::string error;
    // Two steps up from the binaries folder is "Cut.vst3": the loader gets the bundle and must
    // find the binary itself, yet its error names the inner file.
    EXPECT_FALSE(loader.Load(binaries.parent_path().parent_path().string(), error));
    EXPECT_NE(error.find((binaries / "Cut.so").string()), std::string::npos) << error;
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

TEST(ModuleFile, WhatIsNoFileIsRefusedWithoutBlocking)
{
    const std::string folder = MakeTempFolder("nofile");
    const std::string fifo = folder + "/fifo.so";
    // A plain open of a FIFO for reading waits for a writer, and none comes here, so a check that
    // opened it that way would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{fifo, "not a regular file"}, Case{folder, "not a regular file"},
                          Case{folder + "/missing.so", "No such file"}}) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(CheckModuleFile(c.path, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    DynamicLibrary library;
    EXPECT_FALSE(library.Load("relative/lib.so"));
    EXPECT_NE(library.GetError().find("not an absolute path"), std::string::npos);
}

// The fixture shows the fault: the same cut file handed to dlopen directly ends the process
// (SIGBUS, or the sanitizer's report of it) instead of failing.
TEST(ModuleFile, TheCutFixtureCrashesAPlainDlopen)
{
    const std::string image = ReadAll(ZEM_FAKE_VST2_PATH);
    const std::string path =
        WriteFile(MakeTempFolder("plain"), "cut.so", image.substr(0, EndOfLoadedSegments(image) / 2));
    constexpr int kRefused = 3;
    const pid_t child = ::fork();
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test process.
    if (child == 0) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ::_exit(handle == nullptr ? kRefused : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit codes 3 and 0 mean that dlopen returned, with or without a handle. Another exit code
    // still counts as a crash, as a sanitizer may end the process that way.
    const bool cleanEnd = WIFEXITED(status) && (WEXITSTATUS(status) == kRefused || WEXITSTATUS(status) == 0);
    EXPECT_FALSE(cleanEnd) << "status " << status;
    if (WIFSIGNALED(status)) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizer catches the bus error, reports it and aborts.
        EXPECT_TRUE(WTERMSIG(status) == SIGBUS || WTERMSIG(status) == SIGABRT) << "signal " << WTERMSIG(status);
#else
        EXPECT_EQ(WTERMSIG(status), SIGBUS);
#endif
    }
}
