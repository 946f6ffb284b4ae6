#pragma once
// Rebuilds a preset list from the files three levels below a preset root
// (origin/bank/name), and the bank, type and name sets the preset browser shows.
#include "jucetessolylib/src/Preset/PresetList.h"

#include <set>
#include <string>

namespace Tessoly::JuceTessolyLib {

void CollectPresetsFromFiles(const std::string& root, PresetList& list);

std::set<std::string> GetPresetBanks(const PresetList& list, bool userOnly);
std::set<std::string> GetPresetTypes(const PresetList& list, bool userOnly);
std::set<std::string> GetPresetNames(const PresetList& list, bool userOnly);

} // namespace Tessoly::JuceTessolyLib
