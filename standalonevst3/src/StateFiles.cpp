/*
 * Files are replaced in phases: staging writes and flushes each new file under a temporary name,
 * and Commit links the old files to backup names, renames the new ones in and drops the backups. A
 * rename that fails makes RollBack undo those before it. The failed and done flags make a saver
 * good for one save only. Reading goes the other way and hands out a payload only after its header
 * has passed every check.
 */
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

const char* const kStateBackupSuffix = ".bak";

namespace {

const char* const kTempSuffix = ".new";
const char kMagic[8] = {'Z', 'e', 'm', 'V', 'H', 'o', 's', 't'};
constexpr uint32_t kVersion = 1;

// The fields take 8 + 4 + 4 + 8 + 8 = 32 bytes without padding. Numbers are stored in the
// machine's own byte order, and any change of the layout changes the file format.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t kind;
    uint64_t pairTag;
    uint64_t payloadSize;
};
static_assert(sizeof(Header) == kStateHeaderSize, "the header is written as it is laid out");

// write may take less than asked: if 60 of 100 bytes go first, p moves on by 60 and 40 remain. An
// interrupted call is repeated, and 0 counts as failure so that the loop cannot spin.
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

// Here 0 means the file ended early, which is a failure too; the buffer may then be partly filled.
bool ReadAll(int fd, void* data, int64_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, static_cast<size_t>(size));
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
bool WriteDurable(const std::string& path, const std::vector<StateBytes>& parts)
{
    std::string error;
    const int fd = OpenRegularFile(path, FileAccess::kWrite, &error);
    if (fd < 0) {
        CLog::GetInstance()->Error("state", "Cannot write ", error);
        return false;
    }
    // Carries the first failure past the remaining parts, so that the close is reached in every
    // case.
    bool ok = true;
    for (const StateBytes& part : parts)
        ok = ok && (part.size == 0 || WriteAll(fd, part.data, part.size));
    ok = ok && ::fsync(fd) == 0;
    // The result of close counts as well, because some file systems report a write error only
    // there.
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        CLog::GetInstance()->Error("state", "Error when writing file to stream ", path);
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// A new name survives a power cut only once its folder is flushed as well. "/a/b" gives the folder
// "/a/", and a bare name gives ".".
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

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

StateRead ReadStateFile(const std::string& path, StateKind kind, void* buffer, int64_t capacity, int64_t& size,
                        uint64_t& pairTag)
{
    size = 0;
    pairTag = 0;
    std::string error;
    const int fd = OpenRegularFile(path, FileAccess::kRead, &error);
    if (fd < 0) {
        // A second look tells why the open failed: no entry is kMissing, a regular file that would
        // not open is kUnreadable, and another kind of entry, such as a folder, is kForeign.
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0)
            return errno == ENOENT ? StateRead::kMissing : StateRead::kUnreadable;
        CLog::GetInstance()->Error("state", "Cannot read ", error);
        return S_ISREG(entry.st_mode) ? StateRead::kUnreadable : StateRead::kForeign;
    }
    CLog* log = CLog::GetInstance();
    struct stat info {};
    Header header{};
    StateRead result = StateRead::kRead;
    // The order of the tests matters. A file under 32 bytes is refused before the subtraction
    // could go negative, and the capacity is compared before the payload is read, so the buffer is
    // not overrun. A file of 132 bytes must declare a payload of exactly 100; with a capacity of
    // 99 it is kUnreadable and the buffer stays untouched.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        log->Error("state", "The state file ", path, " is not a regular file");
        result = StateRead::kForeign;
    } else if (info.st_size < kStateHeaderSize || !ReadAll(fd, &header, kStateHeaderSize) ||
               std::memcmp(header.magic, kMagic, sizeof(kMagic)) != 0 || header.version != kVersion ||
               header.kind != static_cast<uint32_t>(kind) ||
               header.payloadSize != static_cast<uint64_t>(info.st_size - kStateHeaderSize)) {
        log->Error("state", "The state file ", path, " is not this program's ",
                   kind == StateKind::kComponent ? "sound" : "editor", " state (foreign or swapped header): refused");
        result = StateRead::kForeign;
    } else if (static_cast<int64_t>(header.payloadSize) > capacity ||
               !ReadAll(fd, buffer, static_cast<int64_t>(header.payloadSize))) {
        log->Error("state", "Cannot read the state file ", path);
        result = StateRead::kUnreadable;
    }
    ::close(fd);
    if (result == StateRead::kRead) {
        size = static_cast<int64_t>(header.payloadSize);
        pairTag = header.pairTag;
    }
    return result;
}

uint64_t PairTagOf(const StateBytes& component, const StateBytes& controller)
{
    // FNV-1a over both payloads and their sizes.
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](const void* data, int64_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (int64_t i = 0; i < size; ++i)
            hash = (hash ^ p[i]) * 1099511628211ull;
    };
    // Each size is hashed ahead of its bytes, so the boundary counts: "ab" with "c" feeds other
    // input than "a" with "bc", though the joined bytes are equal.
    for (const StateBytes& part : {component, controller}) {
        add(&part.size, sizeof(part.size));
        add(part.data, part.size);
    }
    return hash;
}

StateFileSaver::StateFileSaver(RenameFunction rename) : mRename(rename != nullptr ? rename : &std::rename) {}

StateFileSaver::~StateFileSaver()
{
    if (mDone)
        return;
    // Covers the files staged in full; a stage that failed has already removed its own in
    // WriteDurable.
    for (int i = 0; i < mCount; ++i)
        ::unlink((mTargets[i] + kTempSuffix).c_str());
}

bool StateFileSaver::StageBytes(const std::string& path, const std::vector<StateBytes>& parts)
{
    // The tests before WriteDurable keep a refused stage from touching the disk. One refusal fails
    // the whole save, so Commit cannot replace only part of the set.
    if (mFailed || mDone || mCount >= kMaxFiles || !WriteDurable(path + kTempSuffix, parts)) {
        mFailed = true;
        return false;
    }
    mTargets[mCount++] = path;
    return true;
}

bool StateFileSaver::Stage(const std::string& path, const StateBytes& bytes) { return StageBytes(path, {bytes}); }

bool StateFileSaver::StageState(const std::string& path, StateKind kind, uint64_t pairTag, const StateBytes& payload)
{
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof(kMagic));
    header.version = kVersion;
    header.kind = static_cast<uint32_t>(kind);
    header.pairTag = pairTag;
    header.payloadSize = static_cast<uint64_t>(payload.size);
    // The list points at the local header, which works because StageBytes writes it before
    // returning.
    return StageBytes(path, {{&header, kStateHeaderSize}, payload});
}

void StateFileSaver::RollBack(int renamed)
{
    // A rename that failed at index 2 has 0 and 1 to undo. A target with an old file gets it back
    // from the backup name; one without is deleted, so it is absent again. An error is logged and
    // the loop goes on.
    for (int i = 0; i < renamed; ++i) {
        const std::string backup = mTargets[i] + kStateBackupSuffix;
        if (mHadOld[i] ? ::rename(backup.c_str(), mTargets[i].c_str()) != 0 : ::unlink(mTargets[i].c_str()) != 0)
            CLog::GetInstance()->Error("state", "Cannot put back the last good ", mTargets[i], ": ",
                                       std::strerror(errno));
    }
}

bool StateFileSaver::Commit()
{
    if (mFailed || mDone || mCount == 0)
        return false;
    CLog* log = CLog::GetInstance();
    // The old files stay reachable under a second name until every new one is in place.
    for (int i = 0; i < mCount; ++i) {
        // A leftover backup has to go first, since link fails on a name that exists.
        const std::string backup = mTargets[i] + kStateBackupSuffix;
        ::unlink(backup.c_str());
        mHadOld[i] = Exists(mTargets[i]);
        // A hard link copies no data and leaves the target in place; the later rename swaps only
        // the target's entry, so the old bytes stay under the backup name.
        if (mHadOld[i] && ::link(mTargets[i].c_str(), backup.c_str()) != 0) {
            log->Error("state", "Cannot keep the last good ", mTargets[i], ": ", std::strerror(errno));
            for (int j = 0; j < i; ++j)
                ::unlink((mTargets[j] + kStateBackupSuffix).c_str());
            mFailed = true;
            return false;
        }
    }
    // Flushes the backup names before the first rename; otherwise a power cut could keep a rename
    // and lose the link to the old file. One call serves the whole set, so the targets must share
    // a folder.
    SyncFolderOf(mTargets[0]);
    // Every new file is complete: the renames only swap names within one folder.
    for (int i = 0; i < mCount; ++i) {
        if (mRename((mTargets[i] + kTempSuffix).c_str(), mTargets[i].c_str()) != 0) {
            log->Error("state", "Cannot replace ", mTargets[i], ": ", std::strerror(errno),
                       "; the last good files are kept");
            RollBack(i);
            for (int j = 0; j < mCount; ++j)
                ::unlink((mTargets[j] + kStateBackupSuffix).c_str());
            mFailed = true;
            return false;
        }
    }
    // The new names are flushed before the backups go, so that the old files are not given up
    // first.
    SyncFolderOf(mTargets[0]);
    for (int i = 0; i < mCount; ++i)
        ::unlink((mTargets[i] + kStateBackupSuffix).c_str());
    mDone = true;
    SyncFolderOf(mTargets[0]);
    return true;
}

} // namespace Tessoly::Standalone
