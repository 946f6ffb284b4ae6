/*
 * Opens files by descriptor and refuses anything that is not a regular file. The stream, read,
 * write and probe functions all go through OpenRegularFile, which opens without blocking, checks
 * the type on the descriptor, and only then empties the file or restores blocking mode. A result
 * of -1, null or false leaves the caller nothing to close. The functions share no state, and the
 * error text is written only on failure.
 */
#include "basictools/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessoly {

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the umask
constexpr std::size_t kReadChunkBytes = 64 * 1024;

void SetError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

const char* TypeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

int OpenFlags(FileAccess access)
{
    // The type is known only after the open, so the open itself must have no side effects:
    // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
    // descriptor out of programs another thread starts meanwhile.
    const int common = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    switch (access) {
    case FileAccess::kRead: return O_RDONLY | common;
    // O_TRUNC is left out on purpose: OpenRegularFile empties the file with ftruncate once fstat
    // has shown it to be regular.
    case FileAccess::kWrite: return O_WRONLY | O_CREAT | common;
    case FileAccess::kAppend: return O_WRONLY | O_CREAT | O_APPEND | common;
    }
    return O_RDONLY | common;
}

// Returns -1 so that OpenRegularFile can pass it straight on. Callers build the text,
// strerror(errno) included, before the call, so the close here cannot change the reason reported.
// A negative fd means there is nothing to close.
int Fail(int fd, std::string* error, const std::string& text)
{
    if (fd >= 0)
        ::close(fd);
    SetError(error, text);
    return -1;
}

} // namespace

int OpenRegularFile(const std::string& path, FileAccess access, std::string* error)
{
    if (path.empty())
        return Fail(-1, error, "no file name given");
    int fd = -1;
    do {
        fd = ::open(path.c_str(), OpenFlags(access), kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO) // a FIFO nobody reads, or a device that is not there
        return Fail(-1, error, path + " is a FIFO or a device, not a regular file");
    if (fd < 0)
        return Fail(-1, error, path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Fail(fd, error, path + ": " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return Fail(fd, error, path + " is " + TypeName(info.st_mode) + ", not a regular file");
    if (access == FileAccess::kWrite && ::ftruncate(fd, 0) != 0)
        return Fail(fd, error, path + ": " + std::strerror(errno));
    // Regular files never block; later reads and writes behave as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    // Only O_NONBLOCK is removed and the other flags are written back, so O_APPEND survives for
    // kAppend.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Fail(fd, error, path + ": " + std::strerror(errno));
    return fd;
}

std::FILE* OpenRegularFileStream(const std::string& path, FileAccess access, std::string* error)
{
    const int fd = OpenRegularFile(path, access, error);
    if (fd < 0)
        return nullptr;
    const char* mode = access == FileAccess::kRead ? "rb" : access == FileAccess::kWrite ? "wb" : "ab";
    std::FILE* file = ::fdopen(fd, mode);
    // On success the stream owns the descriptor and fclose closes it; when fdopen fails the
    // descriptor is still open, so Fail closes it.
    if (file == nullptr)
        Fail(fd, error, path + ": " + std::strerror(errno));
    return file;
}

bool ReadRegularFile(const std::string& path, std::string& content, std::uint64_t maxBytes, std::string* error)
{
    content.clear();
    const int fd = OpenRegularFile(path, FileAccess::kRead, error);
    if (fd < 0)
        return false;
    struct stat info {};
    // Refuses a large file before reading a byte. The limit itself is allowed: with maxBytes 10, a
    // file of 10 bytes passes and one of 11 fails.
    if (::fstat(fd, &info) == 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        Fail(fd, error,
             path + " holds " + std::to_string(info.st_size) + " bytes, more than the " + std::to_string(maxBytes) +
                 " allowed");
        return false;
    }
    if (info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[kReadChunkBytes];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof(chunk));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail(fd, error, path + ": " + std::strerror(errno));
            content.clear();
            return false;
        }
        if (got == 0)
            break;
        // The file may grow while it is read.
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) {
            Fail(fd, error, path + " holds more than the " + std::to_string(maxBytes) + " bytes allowed");
            content.clear();
            return false;
        }
        content.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}

bool WriteRegularFile(const std::string& path, const std::string& content, std::string* error)
{
    const int fd = OpenRegularFile(path, FileAccess::kWrite, error);
    if (fd < 0)
        return false;
    const char* data = content.data();
    std::size_t left = content.size();
    // A write may take fewer bytes than asked: with 10 left and 4 written, data moves on by 4 and
    // 6 remain. Empty content skips the loop, leaving the file as the open emptied it.
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail(fd, error, path + ": " + std::strerror(errno));
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // close can report a delayed write error, so its result decides success. SetError is used
    // instead of Fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        SetError(error, path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool IsReadableRegularFile(const std::string& path)
{
    const int fd = OpenRegularFile(path, FileAccess::kRead);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace Tessoly
