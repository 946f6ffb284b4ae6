/*
 * Works out where the program keeps its state, claims that folder against a second copy of the
 * program, and searches the install locations for the plug-in bundle. GetStateFolder returns a
 * path that ends in a slash and LockStateFolder appends its file name directly, so the folder
 * passed there must end in one too.
 */
#include "standalonevst3/src/HostPaths.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "platform/vst3/host/ModuleLoader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace Tessoly::Standalone {

const char* const kProductName = "Zem V";
const char* const kModuleFileName = "Zem V.vst3";
const char* const kPreferencesName = "standalone.pref";
const char* const kComponentStateName = "lastpresetp.pref";
const char* const kControllerStateName = "lastpresetc.pref";

std::string GetStateFolder()
{
    const std::string data = GetDataFolder();
    if (data.empty())
        return std::string();
    const std::string folder = data + kProductName + "/tmp/";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A failed creation is only logged. The path is still returned, so a non-empty result does not
    // prove that the folder exists.
    if (error)
        CLog::GetInstance()->Error("init", "Cannot create the state folder ", folder, ": ", error.message());
    return folder;
}

int LockStateFolder(const std::string& folder)
{
    const std::string path = folder + "instance.lock";
    // O_CLOEXEC keeps the lock from passing to a program started with exec, and O_NOFOLLOW refuses
    // a symbolic link in the file's place.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        CLog::GetInstance()->Error("init", "Cannot open the lock ", path, ": ", std::strerror(errno));
        return kStateFolderUnlockable;
    }
    // The kernel lets the lock go with the process, however it ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? kStateFolderTaken : kStateFolderUnlockable;
}

std::vector<std::string> GetModuleSearchFolders()
{
    std::vector<std::string> folders;
    // An empty or relative HOME is skipped, since it would make the search depend on the working
    // folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folders.push_back(std::string(home) + "/.vst3");
    const std::string exe = GetModulePath();
    if (!exe.empty())
        folders.push_back(GetParentFolder(GetParentFolder(exe)) + "/lib/vst3");
#ifdef ZEM_VST3_INSTALL_DIR
    folders.push_back(ZEM_VST3_INSTALL_DIR);
#endif
    folders.push_back("/usr/local/lib/vst3");
    folders.push_back("/usr/lib/vst3");
    return folders;
}

std::string FindInstalledModule()
{
    for (const std::string& folder : GetModuleSearchFolders()) {
        const std::string bundle = folder + "/" + kModuleFileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(Vst3::Host::ModuleLoader::ResolveBinaryPath(bundle), error))
            return bundle;
    }
    return std::string();
}

} // namespace Tessoly::Standalone
