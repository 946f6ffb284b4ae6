/*
 * Opens a file and compares its ELF header and program headers with this build and with the file's
 * real length, without loading anything. CheckModuleFile owns the descriptor, while CheckOpened
 * runs the tests and returns the reason for the first that fails, or an empty string. The order of
 * the tests matters: the header's count and table offset are checked before the table is allocated
 * and read.
 */
#include "platform/vst3/host/ModuleFile.h"

#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tessoly::Vst3::Host {

namespace {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int kMachine = EM_386;
#else
constexpr int kMachine = EM_NONE;
#endif

#if defined(__LP64__)
using Header = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
constexpr unsigned char kClass = ELFCLASS64;
#else
using Header = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kByteOrder = ELFDATA2MSB;
#endif

// More program headers than any real shared object has.
constexpr unsigned kMaxProgramHeaders = 256;

// Fills the whole buffer or fails. pread may deliver less than asked, so the loop moves on by n;
// end of file (0) counts as failure, and a call interrupted by a signal is repeated.
bool ReadAt(int fd, void* buffer, size_t size, off_t offset)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// Whether [offset, offset + length) lies inside a file of `size` bytes, without overflow.
bool Inside(unsigned long long offset, unsigned long long length, unsigned long long size)
{
    // Subtracting avoids a sum that could wrap. For size 100, offset 90 and length 20, 20 exceeds
    // 100 - 90, so it fails; the first test keeps the subtraction from going below zero.
    return offset <= size && length <= size - offset;
}

std::string CheckOpened(int fd, const std::string& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return path + " is not a regular file";
    const auto size = static_cast<unsigned long long>(info.st_size);
    Header header{};
    if (size < sizeof(header) || !ReadAt(fd, &header, sizeof(header), 0))
        return path + " is too short for a shared library (" + std::to_string(size) + " bytes)";
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return path + " is not an ELF file";
    // Class and byte order are single bytes, readable in any ELF file; they are compared first
    // because e_machine can only be read correctly once both match.
    if (header.e_ident[EI_CLASS] != kClass || header.e_ident[EI_DATA] != kByteOrder || header.e_machine != kMachine)
        return path + " is built for another machine";
    if (header.e_type != ET_DYN)
        return path + " is not a shared library";
    if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0 || header.e_phnum > kMaxProgramHeaders)
        return path + " has a damaged program header table";
    // The check above allows at most 256 entries, so the table stays small: 256 * 56 = 14336 bytes
    // for 64-bit headers.
    const unsigned long long tableSize = static_cast<unsigned long long>(header.e_phnum) * sizeof(ProgramHeader);
    if (!Inside(header.e_phoff, tableSize, size))
        return path + " is cut short: its program headers end past the file's " + std::to_string(size) + " bytes";
    std::vector<ProgramHeader> table(header.e_phnum);
    if (!ReadAt(fd, table.data(), static_cast<size_t>(tableSize), static_cast<off_t>(header.e_phoff)))
        return path + ": cannot read its program headers";
    for (const ProgramHeader& segment : table) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC)
            continue;
        if (!Inside(segment.p_offset, segment.p_filesz, size))
            return path + " is cut short: a segment ends at byte " +
                   std::to_string(segment.p_offset + segment.p_filesz) + " of a file of " + std::to_string(size) +
                   " bytes";
        // The loader fills memory beyond p_filesz with zeros, so p_memsz may be larger but not
        // smaller.
        if (segment.p_filesz > segment.p_memsz)
            return path + " has a damaged segment";
    }
    return std::string();
}

} // namespace

bool CheckModuleFile(const std::string& path, std::string& error)
{
    // Non-blocking: a FIFO in place of the module must not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    // On success this also clears an old message in error.
    error = CheckOpened(fd, path);
    ::close(fd);
    return error.empty();
}

} // namespace Tessoly::Vst3::Host
