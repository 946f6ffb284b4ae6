#pragma once
// Where the standalone program keeps its files and looks for the plug-in module. Preferences and
// the last states live in the product's folder of the per-user data folder, never in a shared
// folder; the module is taken from the install locations only, never from the working folder.
#include <string>
#include <vector>

namespace Tessoly::Standalone {

extern const char* const kProductName;         // "Zem V"
extern const char* const kModuleFileName;      // "Zem V.vst3"
extern const char* const kPreferencesName;     // "standalone.pref"
extern const char* const kComponentStateName;  // "lastpresetp.pref"
extern const char* const kControllerStateName; // "lastpresetc.pref"

// "<data folder>/Zem V/tmp/", created when missing; empty when no data folder is known.
std::string GetStateFolder();

// Result of LockStateFolder when another copy of the program holds the folder.
constexpr int kStateFolderTaken = -1;
// Result of LockStateFolder when no lock can be made there (a read-only folder).
constexpr int kStateFolderUnlockable = -2;

// Takes the state folder for this process: a descriptor held until the process ends (or is
// closed), kStateFolderTaken when another copy holds it, kStateFolderUnlockable otherwise.
int LockStateFolder(const std::string& folder);

// The bundle folders that count as installed, in search order: the user's ~/.vst3, the program's
// own prefix (<bin>/../lib/vst3), the folder chosen at build time, then /usr/local/lib/vst3 and
// /usr/lib/vst3.
std::vector<std::string> GetModuleSearchFolders();

// The first installed "Zem V.vst3" bundle that holds its binary; empty when none.
std::string FindInstalledModule();

} // namespace Tessoly::Standalone
