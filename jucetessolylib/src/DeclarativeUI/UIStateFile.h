#pragma once
// The state file of a component tree, "uistate.xml": one "smartcomponent" element per component
// holding its state properties as attributes, nested like the components' named children, under
// a "rootnode". The SmartComponent operations that write and read it are defined beside this.
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;

// The file name written after every editor build.
inline constexpr const char* kUIStateFileName = "uistate.xml";

// Writes the tree of `root` as "uistate.xml" into the folder that holds "log.conf" (found
// through the resource search). Without "log.conf" nothing is written (nothing would read the
// file); the file is never written at the file-system root. False when nothing was written
// for that reason, else the result of WriteStateToFile.
bool WriteUIStateBesideLogConf(SmartComponent* root);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
