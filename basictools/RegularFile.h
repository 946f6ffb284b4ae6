#pragma once
// The one way the system opens its own files (configurations, presets, states, logs): only a
// regular file is ever read or written. The open never blocks on a FIFO or a device (it is made
// non-blocking) and the type is checked on the opened descriptor, so a name swapped after a check
// cannot slip through. Nothing here logs: the callers say what the file was for.
#include <cstdint>
#include <cstdio>
#include <string>

namespace Tessoly {

enum class FileAccess {
    kRead,
    kWrite,  // created when missing, emptied when present
    kAppend, // created when missing, written at its end
};

// A blocking, close-on-exec descriptor of the regular file at `path`, or -1 with the reason
// (naming the path) in `error`. A folder, FIFO, device or socket is refused; so is a missing file
// for reading. Only a file found regular is ever emptied.
int OpenRegularFile(const std::string& path, FileAccess access, std::string* error = nullptr);

// The same as a stdio stream ("rb", "wb" or "ab"); null with the reason in `error`.
std::FILE* OpenRegularFileStream(const std::string& path, FileAccess access, std::string* error = nullptr);

// The whole content of the regular file at `path` when it holds at most `maxBytes`; otherwise
// false with the reason in `error` and `content` cleared.
bool ReadRegularFile(const std::string& path, std::string& content, std::uint64_t maxBytes,
                     std::string* error = nullptr);

// Replaces the content of the regular file at `path` (created when missing) by `content`.
bool WriteRegularFile(const std::string& path, const std::string& content, std::string* error = nullptr);

// True when `path` names a regular file that opens for reading (without blocking on anything).
bool IsReadableRegularFile(const std::string& path);

} // namespace Tessoly
