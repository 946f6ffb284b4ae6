#pragma once
// Strict, locale-independent reading of the numbers of the content description: the whole text
// must be the number, or the reader throws a CException naming the attribute and the node.
#include <cstdint>
#include <string>

namespace Tessoly {
namespace WrapperLib {
namespace ContentNumbers {

// A decimal whole number (optional sign).
int64_t ReadInteger(const std::string& text, const std::string& attribute, const std::string& node);
// A finite decimal fraction ("0.5", "-1", "1e-3").
double ReadFraction(const std::string& text, const std::string& attribute, const std::string& node);

} // namespace ContentNumbers
} // namespace WrapperLib
} // namespace Tessoly
