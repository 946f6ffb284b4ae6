#pragma once
// The state file of a component tree, "uistate.xml": one "smartcomponent" element per component
// holding its state properties as attributes, nested like the components' named children, under
// a "rootnode". The SmartComponent operations that write and read it are defined beside this.
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;

// The file name written after every editor build.
inline constexpr const char* kUIStateFileName = "uistate.xml";

// Writes the tree of `root` as "uistate.xml" into the data folder, where the log engine reads its
// "log.conf", making the folder on this first write: never into the bundle, which is only read,
// nor the working folder. False when no data folder is known or it cannot be made (a read-only
// place), else the result of WriteStateToFile.
bool WriteUIStateIntoDataFolder(SmartComponent* root);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
