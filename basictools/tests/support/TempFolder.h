// Temporary folders for tests: one removed with its contents at the end of its scope, one that
// is also the program's data folder (TESSOLY_DATA_DIR), so that no installed "log.conf" decides
// what the log engine does, and folders that last until the test program ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace Tessoly {
namespace Testing {

class TempFolder {
public:
    // A new folder in the system's temporary folder, named `tag` and six random characters.
    explicit TempFolder(const std::string& tag = "zem")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (tag + "XXXXXX")).string();
        const char* made = ::mkdtemp(pattern.data());
        mPath = made != nullptr ? made : pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

class TempDataFolder : public TempFolder {
public:
    explicit TempDataFolder(const std::string& tag) : TempFolder(tag) { setenv("TESSOLY_DATA_DIR", Path().c_str(), 1); }
};

// The folders of MakeProgramTempFolder, removed when the program that made them ends. A forked
// child that exits leaves them to its parent.
class ProgramTempFolders {
public:
    static ProgramTempFolders& Instance()
    {
        static ProgramTempFolders folders;
        return folders;
    }
    ~ProgramTempFolders()
    {
        if (::getpid() != mOwner)
            return;
        for (const std::string& folder : mFolders) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    }
    void Add(const std::string& folder)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mFolders.push_back(folder);
    }

private:
    ProgramTempFolders() : mOwner(::getpid()) {}
    const pid_t mOwner;
    std::mutex mMutex;
    std::vector<std::string> mFolders;
};

// A new folder in the system's temporary folder, named `prefix` and six random characters, that
// lasts until the program ends (for data folders and bundles that statics hold). Empty when no
// folder could be made.
inline std::string MakeProgramTempFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return std::string();
    ProgramTempFolders::Instance().Add(pattern);
    return pattern;
}

} // namespace Testing
} // namespace Tessoly
