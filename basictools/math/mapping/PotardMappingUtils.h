#pragma once
// The spec-text parser and the curve factory with its module-wide cache.
// A spec text is a curve name (kCurveLinear ... kCurveBipolarInvX of SharedConstants.h), optionally
// followed by its order in parentheses: "Exp(2.5)".
#include <string>

#include "basictools/SharedConstants.h"
#include "basictools/math/mapping/IPotardMapping.h"

namespace Tessoly {
namespace MappingTools {

// Splits a spec text into its type and order (1 when no "(" is present). Locale independent.
// Throws Tessoly::CException "Not well formed mapping tag ..." when the parentheses hold no number.
void ParsePotardMappingSpec(const std::string& spec, std::string& type, float& order);

// The shared curve for a spec text, created on first request and kept for the life of the module.
// Never null. Throws Tessoly::CException for a malformed spec, an unknown type ("Potard Mapping not
// found ...") or an order whose curve would give NaN or infinity. Safe to call from several threads.
const IPotardMapping* CreatePotardMapping(const std::string& spec);

} // namespace MappingTools
} // namespace Tessoly
