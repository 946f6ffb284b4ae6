#pragma once
// A check of a module file before it is handed to dlopen: the loader maps the segments the
// program headers name, and a segment past the end of a cut file faults (SIGBUS) inside dlopen
// instead of failing. Only a regular file holding a shared object for this machine whose
// program headers and loadable segments lie inside the file passes.
#include <string>

namespace Tessoly::Vst3::Host {

// True when the file can be given to dlopen; otherwise false with the reason in `error`.
bool CheckModuleFile(const std::string& path, std::string& error);

} // namespace Tessoly::Vst3::Host
