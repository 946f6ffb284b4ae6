/*
 * Composes the paths where a hosted module may lie and tests a single path for use.
 * ModuleCandidates does not check that a module exists; that is left to ModuleCandidateOpens. Both
 * hold to absolute paths: a base folder that is empty or relative adds no candidate.
 */
#include "plugbridge/src/ModuleLocations.h"

#include "basictools/PathTools.h"
#include "platform/vst3/host/ModuleLoader.h"

#include <fstream>
#include <sys/stat.h>

namespace Tessoly::Plugbridge {

namespace {
// The standard folders per plug-in standard below the home and the system library folders.
constexpr const char* kUserVst3Folder = "/.vst3/";
constexpr const char* kUserVst2Folder = "/.vst/";
constexpr const char* kSystemVst3Folder = "/vst3/";
constexpr const char* kSystemVst2Folder = "/vst/";

bool IsAbsoluteFolder(const std::string& folder) { return !folder.empty() && folder.front() == '/'; }
} // namespace

std::string ModuleFileExtension(const std::string& hostedExtension)
{
    return hostedExtension == "vst" ? std::string("so") : hostedExtension;
}

std::vector<std::string> ModuleCandidates(const std::string& name, const std::string& extension)
{
    const std::string file = name + "." + extension;
    // Any extension other than "vst3", "so" included, selects the VST2 folders.
    const bool vst3 = extension == "vst3";
    std::vector<std::string> candidates;
    const std::string bridgeFolder = GetParentFolder(GetModulePath());
    if (IsAbsoluteFolder(bridgeFolder))
        candidates.push_back(bridgeFolder + "/x64/" + file);
    std::string folder;
    if (GetKnownFolderPath(FOLDERID_Profile, folder) && IsAbsoluteFolder(folder))
        candidates.push_back(folder + (vst3 ? kUserVst3Folder : kUserVst2Folder) + file);
    // If both ids yield the same folder, its path is listed twice; duplicates are not removed.
    for (KnownFolderId system : {FOLDERID_ProgramFilesX86, FOLDERID_ProgramFilesX64}) {
        folder.clear();
        if (GetKnownFolderPath(system, folder) && IsAbsoluteFolder(folder))
            candidates.push_back(folder + (vst3 ? kSystemVst3Folder : kSystemVst2Folder) + file);
    }
    return candidates;
}

bool ModuleCandidateOpens(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // A VST3 candidate may be a bundle folder, so the tests below apply to the binary inside it.
    const std::string binary = Vst3::Host::ModuleLoader::ResolveBinaryPath(path);
    struct stat st {};
    // A folder is ruled out first, because on Linux opening one for reading can succeed. The
    // stream then shows whether the file may be read.
    if (::stat(binary.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::ifstream probe(binary, std::ios::binary);
    return probe.good();
}

} // namespace Tessoly::Plugbridge
