#include "standalonevst3/src/StateFiles.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tessoly::Standalone {

namespace {

const char* const kTempSuffix = ".new";

bool WriteAll(int fd, const void* data, int64_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

// The file written in full and flushed to the disk, or removed.
bool WriteDurable(const std::string& path, const StateBytes& bytes)
{
    std::string error;
    const int fd = OpenRegularFile(path, FileAccess::kWrite, &error);
    if (fd < 0) {
        CLog::GetInstance()->Error("state", "Cannot write ", error);
        return false;
    }
    const bool ok = (bytes.size == 0 || WriteAll(fd, bytes.data, bytes.size)) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        CLog::GetInstance()->Error("state", "Error when writing file to stream ", path);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

void SyncFolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool ReadStateFile(const std::string& path, void* buffer, int64_t capacity, int64_t& size)
{
    size = 0;
    std::string error;
    const int fd = OpenRegularFile(path, FileAccess::kRead, &error);
    if (fd < 0) {
        if (::access(path.c_str(), F_OK) == 0) // a missing state is no error
            CLog::GetInstance()->Error("state", "Cannot read ", error);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= capacity;
    int64_t done = 0;
    while (ok && done < info.st_size) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, static_cast<size_t>(info.st_size - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? n : 0;
    }
    ::close(fd);
    if (!ok) {
        CLog::GetInstance()->Error("state", "Cannot read the state file ", path);
        return false;
    }
    size = done;
    return true;
}

StateFileSaver::~StateFileSaver()
{
    if (mDone)
        return;
    for (int i = 0; i < mCount; ++i)
        ::unlink((mTargets[i] + kTempSuffix).c_str());
}

bool StateFileSaver::Stage(const std::string& path, const StateBytes& bytes)
{
    if (mFailed || mDone || mCount >= kMaxFiles || !WriteDurable(path + kTempSuffix, bytes)) {
        mFailed = true;
        return false;
    }
    mTargets[mCount++] = path;
    return true;
}

bool StateFileSaver::Commit()
{
    if (mFailed || mDone || mCount == 0)
        return false;
    // Every new file is complete: the renames only swap names within one folder.
    for (int i = 0; i < mCount; ++i) {
        if (std::rename((mTargets[i] + kTempSuffix).c_str(), mTargets[i].c_str()) != 0) {
            CLog::GetInstance()->Error("state", "Cannot replace ", mTargets[i], ": ", std::strerror(errno));
            mFailed = true;
            return false;
        }
    }
    mDone = true;
    SyncFolderOf(mTargets[0]);
    return true;
}

} // namespace Tessoly::Standalone
