#pragma once
// Owns one loaded shared library; destroying the holder unloads it.
#include <string>

namespace Tessoly {
namespace WrapperLib {

class LibraryHolder {
public:
    LibraryHolder() = default;
    ~LibraryHolder();
    LibraryHolder(const LibraryHolder&) = delete;
    LibraryHolder& operator=(const LibraryHolder&) = delete;

    // Loads with local symbol binding; false and the loader's error text on failure.
    bool Load(const std::string& path);
    // The address of an export, or null with the error text set.
    void* Find(const char* name);
    bool IsLoaded() const { return mHandle != nullptr; }
    const std::string& GetError() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mError;
};

} // namespace WrapperLib
} // namespace Tessoly
