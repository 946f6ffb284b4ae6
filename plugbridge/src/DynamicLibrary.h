#pragma once
// Holder of one loaded module: library handle, flag and path. Deleting it unloads the library.
#include <string>

namespace Tessoly::Plugbridge {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Keeps the flag and the path; loads with local binding. Only absolute paths are loaded:
    // a bare name would let the loader search the working folder. A file that is no loadable
    // module (cut short, not ELF) never reaches dlopen. False with the reason in GetError().
    bool Load(const std::string& path, int flag = 0);
    const std::string& GetError() const { return mError; }
    // The exported function's address, null when there is none or nothing is loaded.
    void* GetFunction(const char* name) const;
    const std::string& GetPath() const { return mPath; }
    bool IsLoaded() const { return mHandle != nullptr; }

private:
    void* mHandle = nullptr;
    int mFlag = 0;
    std::string mPath;
    std::string mError;
};

} // namespace Tessoly::Plugbridge
