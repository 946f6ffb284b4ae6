#pragma once
// The resource search: turns a relative file name into the first readable file among the folders
// beside the running module and in the product's data folder, keeps the resources folder of the
// running instrument, and names the product's folder in the data folder, the one place where
// what users write is kept. One instance per module, shared by every thread.
#include "basictools/CSingleton.h"

#include <mutex>
#include <string>
#include <vector>

namespace Tessoly {

class Resources : public CSingleton<Resources> {
public:
    // Use GetInstance(); a separate instance only serves tests.
    Resources() = default;
    ~Resources() override = default;

    // True and the path of the first candidate that is a regular, readable file; the output is
    // written only on success. The working folder is never a candidate: a file planted in the
    // folder a host was started from is not read. An absolute name is its own only candidate.
    bool FindFile(const std::string& fileName, std::string& path);

    // Code (engine libraries) is only ever looked for in the module's own folder, never in the
    // working folder or the user-writable data folder. The result is an absolute path.
    bool FindLibrary(const std::string& fileName, std::string& path);

    // Builds the folder list from the module's path and the data folder; false (list left empty)
    // when either is unknown. Does nothing on a list that is already built.
    bool InitSearchFolders();
    // The same from given inputs: the module file's full path and the data folder ("…/Tessoly/").
    bool InitSearchFolders(const std::string& modulePath, const std::string& dataFolder);

    // The product's folder in the data folder ("…/Tessoly/Zem V/", "/" at the end), where user
    // presets, saved MIDI configurations and states go; empty when the data folder is unknown.
    // Never created here: each writer makes the folders it needs on its first write.
    std::string GetUserFolder();

    // Copies, never references: other threads may set the folder meanwhile.
    std::vector<std::string> GetSearchFolders() const;
    std::string GetResourcesFolder() const;
    void SetResourcesFolder(const std::string& folder);

private:
    bool BuildLocked(const std::string& modulePath, const std::string& dataFolder);
    bool EnsureFoldersLocked();

    mutable std::mutex mMutex;
    // Each entry ends with "/".
    std::vector<std::string> mSearchFolders;
    std::string mResourcesFolder;
    // The module's own folder and the product's data folder ("/" at the end), empty until the
    // list is built.
    std::string mModuleFolder;
    std::string mUserFolder;
};

} // namespace Tessoly
