#pragma once
// Bank, type and preset names become folder and file names: each must be one safe path
// component, whatever its source (dialogs, imported archives, scanned folders).
#include <string>

namespace Tessoly::JuceTessolyLib::PresetNames {

// False for empty, ".", "..", a leading dot, a separator ('/' or '\\') or a control character.
bool IsSafeComponent(const std::string& name);

// A safe component made from any text: separators and control characters become '_', a
// leading dot is dropped, an empty or dot-only result becomes "Unnamed".
std::string MakeSafeComponent(const std::string& name);

} // namespace Tessoly::JuceTessolyLib::PresetNames
