#pragma once
// The knob-curve names, the spec-text parser and the curve factory with its module-wide cache.
// A spec text is a curve name, optionally followed by its order in parentheses: "Exp(2.5)".
#include <string>

#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

// Curve names, in their declaration order.
const std::string kMappingLinear = "linear";
const std::string kMappingX = "X";
const std::string kMappingInvX = "InvX";
const std::string kMappingExp = "Exp";
const std::string kMappingBipolarExp = "BipolarExp";
const std::string kMappingBipolarX = "BipolarX";
const std::string kMappingBipolarInvX = "BipolarInvX";

// Splits a spec text into its type and order (1 when no "(" is present). Locale independent.
// Throws Tessoly::CException "Not well formed mapping tag ..." when the parentheses hold no number.
void ParsePotardMappingSpec(const std::string& spec, std::string& type, float& order);

// The shared curve for a spec text, created on first request and kept for the life of the module.
// Never null. Throws Tessoly::CException for a malformed spec, an unknown type ("Potard Mapping not
// found ...") or an order whose curve would give NaN or infinity. Safe to call from several threads.
const IPotardMapping* CreatePotardMapping(const std::string& spec);

} // namespace MappingTools
} // namespace Tessoly
