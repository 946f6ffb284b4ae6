#pragma once
// Why the plug-in cannot start, on stderr: a host shows or keeps its plug-ins' stderr even when
// no log configuration was found and the log is silent. Each reason is told once per module (the
// processor and the controller both meet it).
#include <string>

namespace Tessoly::WrapperLib {

// `fileName` (a description the module needs) is in none of the resource search's folders.
void ReportMissingFile(const std::string& what, const std::string& fileName);
// The file at `path` was found but could not be loaded.
void ReportUnloadableFile(const std::string& what, const std::string& path);

} // namespace Tessoly::WrapperLib
