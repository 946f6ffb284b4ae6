#pragma once
// Expansion of repeated nodes of the layout description: a node's "replace" runs (and those of
// its "group" children) turn it into an ordered list of copies, each naming the node to build
// and the text-macro values that hold while it is built. Nothing is built here.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"

#include "basictools/xml_tools.h"

#include <map>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

// One copy: macro name -> value text, and the node whose contents are built (not owned).
struct DuplicatedNode {
    std::map<std::string, std::string> mOverrides;
    const XmlNode* mNode = nullptr;
};

// Copies of one expansion, and of one counter run, at most; more is refused as a layout error.
constexpr int kMaxDuplicatedNodes = 10000;

// The copies of `node` in order: the node itself, then each "group" child, each yielding one
// copy without "replace" children or the copies of its runs. Counters ("from", "to", "from2")
// are formulas over `constants`. Throws CException for a missing "src"/"dest"/"dest2" of an
// item and for counters that are not finite numbers or would give more than
// kMaxDuplicatedNodes copies; std::invalid_argument for a formula error.
std::vector<DuplicatedNode> DuplicateArrayNodes(const XmlNode* node, const ConstantsAndMacros& constants);

// Writes the copy's overrides into `macros`, in ascending name order, each value with the
// macros replaced as they stand. Every name must be a declared macro, else CException
// "Constants <name> has not be defined in constants" (earlier names stay changed).
void OverrideConstants(const DuplicatedNode& copy, MacroMap& macros);

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
