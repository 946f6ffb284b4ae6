#include "basictools/CLogSink.h"

#include "basictools/RegularFile.h"

#include <new>

CLogSink& CLogSink::Get()
{
    // Never destroyed: the log engine may be destroyed by a static owner at unload, after other
    // statics of the module are gone. Built in static storage, so nothing stays on the heap
    // when a host unloads the module.
    alignas(CLogSink) static unsigned char storage[sizeof(CLogSink)];
    static CLogSink* sink = new (storage) CLogSink();
    return *sink;
}

void CLogSink::WriteLocked(const char* text, std::size_t length)
{
    std::FILE* target = mFile != nullptr ? mFile : stdout;
    if (length > 0)
        std::fwrite(text, 1, length, target);
    std::fflush(target);
}

void CLogSink::Write(const char* text, std::size_t length)
{
    std::lock_guard<std::mutex> lock(mMutex);
    WriteLocked(text, length);
}

void CLogSink::WriteLines(const std::string& first, const char* second, std::size_t secondLength)
{
    std::lock_guard<std::mutex> lock(mMutex);
    std::FILE* target = mFile != nullptr ? mFile : stdout;
    std::fwrite(first.data(), 1, first.size(), target);
    std::fputc('\n', target);
    if (secondLength > 0)
        std::fwrite(second, 1, secondLength, target);
    std::fputc('\n', target);
    std::fflush(target);
}

bool CLogSink::Open(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile != nullptr)
        return false;
    if (path.empty())
        return false;
    const bool again = mOpenedBefore.count(path) != 0;
    // Only a regular file: a FIFO named here would block the module's load.
    mFile = Tessoly::OpenRegularFileStream(path, again ? Tessoly::FileAccess::kAppend : Tessoly::FileAccess::kWrite,
                                           &mOpenError);
    if (mFile == nullptr)
        return false;
    mOpenedBefore.insert(path);
    return true;
}

std::string CLogSink::LastOpenError() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpenError;
}

bool CLogSink::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFile != nullptr;
}

void CLogSink::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mFile != nullptr) {
        std::fclose(mFile);
        mFile = nullptr;
    }
}
