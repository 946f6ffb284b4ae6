#pragma once
// Bank archives: a ZIP file with one stored entry "bank/name" per preset, each holding the
// preset's text archive.
#include "jucetessolylib/src/Preset/PresetList.h"

#include <string>

namespace Tessoly::JuceTessolyLib {

// False, writing nothing, when the target exists, two presets share bank and name, or the
// file cannot be written completely.
bool ExportPresetsToZip(const std::string& targetPath, const PresetList& presets);

// The presets of the archive, sorted by id. Empty for a path that is not a regular file or
// not a ZIP; a damaged archive or an entry that is not a preset throws.
PresetList ImportPresetFile(const std::string& sourcePath);

} // namespace Tessoly::JuceTessolyLib
