/*
 * Builds a list of folder prefixes once and tries them in order to turn a file name into a
 * readable path. The searches first call EnsureFoldersLocked, which keeps a filled list and
 * otherwise runs BuildLocked on the module path and the data folder. A non-empty mSearchFolders
 * marks a successful build, so a failed one is tried again on the next call. mMutex guards the
 * list and the folder strings; the searches copy what they need under it and check files after
 * releasing it.
 */
#include "basictools/Resources.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/RegularFile.h"

#include <unistd.h>

namespace Tessoly {

namespace {

const char* const kCategory = "description";

// Description files may spell folders with "\".
std::string NormalizedName(const std::string& fileName) { return ReplaceAll(fileName, "\\", "/"); }

// Joins a relative path to the working folder: "bin/a.so" in "/opt" gives "/opt/bin/a.so". An
// empty path stays empty, which BuildLocked relies on to notice an unknown module. When getcwd
// fails, the path comes back unchanged.
std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return path;
    char buffer[4096];
    if (::getcwd(buffer, sizeof(buffer)) == nullptr)
        return path;
    return std::string(buffer) + "/" + path;
}

} // namespace

bool Resources::FindFile(const std::string& fileName, std::string& path)
{
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The result can be ignored: without a list a relative name has no candidates and ends in
        // the warning, while an absolute name can still be found.
        EnsureFoldersLocked();
        folders = mSearchFolders;
    }
    const std::string name = NormalizedName(fileName);
    // An absolute name (a path the search gave earlier) is its own one candidate.
    if (!name.empty() && name[0] == '/')
        folders.assign(1, std::string());
    std::string tried;
    for (const std::string& folder : folders) {
        // Each folder ends with "/", so plain joining is enough. The first match wins, so a file
        // beside the module hides one of the same name in the data folder.
        const std::string candidate = folder + name;
        if (IsReadableRegularFile(candidate)) {
            path = candidate;
            CLog::GetInstance()->Notice(kCategory, "[CONF] File found on ", candidate);
            return true;
        }
        tried += candidate;
        tried += '\n';
    }
    CLog::GetInstance()->Warning(kCategory, "[CONF] File not found on ", tried);
    return false;
}

bool Resources::FindLibrary(const std::string& fileName, std::string& path)
{
    std::string moduleFolder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        EnsureFoldersLocked();
        moduleFolder = mModuleFolder;
    }
    if (!moduleFolder.empty()) {
        // Unlike in FindFile, an absolute name gets no special treatment: it is still appended to
        // the module's folder.
        const std::string candidate = moduleFolder + NormalizedName(fileName);
        if (IsReadableRegularFile(candidate)) {
            path = candidate;
            CLog::GetInstance()->Notice(kCategory, "[CONF] File found on ", candidate);
            return true;
        }
        CLog::GetInstance()->Warning(kCategory, "[CONF] File not found on ", candidate, '\n');
        return false;
    }
    CLog::GetInstance()->Warning(kCategory, "[CONF] File not found on ");
    return false;
}

bool Resources::InitSearchFolders()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return EnsureFoldersLocked();
}

bool Resources::InitSearchFolders(const std::string& modulePath, const std::string& dataFolder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The first successful build wins. True then means only that a list exists, not that it came
    // from these arguments.
    if (!mSearchFolders.empty())
        return true;
    return BuildLocked(modulePath, dataFolder);
}

// The caller must hold mMutex. std::mutex is not recursive, so neither this method nor BuildLocked
// may call the public methods that lock it.
bool Resources::EnsureFoldersLocked()
{
    if (!mSearchFolders.empty())
        return true;
    return BuildLocked(GetModulePath(), GetDataFolder());
}

bool Resources::BuildLocked(const std::string& modulePath, const std::string& dataFolder)
{
    CLog* log = CLog::GetInstance();
    log->Info(kCategory, "[CONF] ProgramData Path : ", dataFolder);
    if (dataFolder.empty()) {
        log->Error(kCategory, "[CONF] ProgramData not found - Path : ", dataFolder);
        return false;
    }
    // A module loaded through a relative path reports it so; the working folder may change later.
    const std::string module = AbsolutePath(modulePath);
    log->Notice(kCategory, "[CONF] GetDyLibFullPath filename:", module);
    if (module.empty()) {
        log->Notice(kCategory, "[CONF] DyLibFullPath not found - Path : ", module);
        return false;
    }
    const std::string product = RemoveExtension(GetFileName(module));
    log->Notice(kCategory, "[CONF] productname:", product);

    const std::string separator = "/";
    const std::string binaryFolder = GetParentFolder(module) + separator;
    log->Notice(kCategory, "[CONF] Get Current Binary Folder absolute path:", binaryFolder);
    std::string data = dataFolder;
    // back() needs a non-empty string, which the early return above guarantees. "/d/Tessoly" and
    // "/d/Tessoly/" both end up as "/d/Tessoly/".
    if (data.back() != '/')
        data += separator;
    const std::string productFolder = data + product + separator;

    // The order of these calls is the search priority. They come after both input checks, so a
    // failed build leaves no partial list that would pass for a finished one.
    mSearchFolders.push_back(binaryFolder);
    mSearchFolders.push_back(binaryFolder + "resources" + separator);
    mSearchFolders.push_back(GetParentFolder(binaryFolder) + separator + "resources" + separator);
    log->Notice(kCategory, "[CONF] Get Program Data Product Absolute path:", productFolder);
    mSearchFolders.push_back(productFolder);
    mSearchFolders.push_back(productFolder + "resources" + separator);
    mModuleFolder = binaryFolder;
    mUserFolder = productFolder;
    return true;
}

std::string Resources::GetUserFolder()
{
    std::lock_guard<std::mutex> lock(mMutex);
    EnsureFoldersLocked();
    return mUserFolder;
}

// Does not build the list, unlike GetUserFolder: the result is empty until another call has built
// it.
std::vector<std::string> Resources::GetSearchFolders() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSearchFolders;
}

std::string Resources::GetResourcesFolder() const
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        folder = mResourcesFolder;
    }
    // The error is only logged; the caller still receives the empty string and has to test for it.
    if (folder.empty())
        CLog::GetInstance()->Error(kCategory, "Resources Folder not yet defined");
    return folder;
}

void Resources::SetResourcesFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mResourcesFolder = folder;
}

} // namespace Tessoly
