// Temporary folders for tests: one removed with its contents at the end, and one that is also
// the program's data folder (TESSOLY_DATA_DIR), so that no installed "log.conf" decides what
// the log engine does.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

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

} // namespace Testing
} // namespace Tessoly
