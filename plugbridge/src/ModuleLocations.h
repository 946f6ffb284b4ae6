#pragma once
// Where the bridge looks for the plug-in module it hosts: only the places the product is
// installed to, never the working folder.
#include <string>
#include <vector>

namespace Tessoly::Plugbridge {

// The file extension of the hosted module for a hosting-path constant: "vst3" for "vst3",
// "so" (the platform's "dll") for "vst"; the constant itself otherwise.
std::string ModuleFileExtension(const std::string& hostedExtension);

// Absolute candidate paths, in search order, for `name`.`extension`: beside the bridge (its
// "x64/" folder), then the user's and the system's plug-in folders of that standard.
std::vector<std::string> ModuleCandidates(const std::string& name, const std::string& extension);

// True when the candidate is absolute and its binary (a bundle's .so) opens for reading.
bool ModuleCandidateOpens(const std::string& path);

} // namespace Tessoly::Plugbridge
