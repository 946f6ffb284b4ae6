#pragma once
// Where the log's text goes: the output file once one is open, the process's stdout before.
// One per module, never destroyed; every write takes its lock. The process's std::cout is
// never redirected: it is shared with the host and every other module.
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

class CLogSink {
public:
    static CLogSink& Get();

    // Writes the bytes and flushes.
    void Write(const char* text, std::size_t length);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Writes the two texts as one piece, each followed by a line end.
    void WriteLines(const std::string& first, const char* second, std::size_t secondLength);

    // Opens the file unless one is open already. A path opened before in this module is
    // re-opened for appending, so lines of an earlier engine survive; a new one is truncated.
    // Only a regular file is opened (never blocking on a FIFO); LastOpenError says why not.
    bool Open(const std::string& path);
    std::string LastOpenError() const;
    bool IsOpen() const;
    void Close();

private:
    CLogSink() = default;
    void WriteLocked(const char* text, std::size_t length);

    mutable std::mutex mMutex;
    std::FILE* mFile = nullptr;
    std::set<std::string> mOpenedBefore;
    std::string mOpenError;
};
