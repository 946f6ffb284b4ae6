/*
 * Both readers step over a leading plus, let std::from_chars parse the rest and accept the result
 * only if parsing succeeded and stopped exactly at the end of the text; everything else ends in
 * one shared throw.
 */
#include "wrapperlib/src/TessolyProcessor/ContentNumbers.h"

#include "basictools/CException.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace Tessoly {
namespace WrapperLib {
namespace ContentNumbers {

namespace {
[[noreturn]] void Refuse(const std::string& text, const std::string& attribute, const std::string& node)
{
    throw CException("Invalid number " + text + " for attribute " + attribute + " in node " + node, __FILE__, __LINE__);
}

// "+5" starts at the 5, while a lone "+", "+-5" and "++5" are left as they are, so from_chars
// refuses them.
const char* SkipPlus(const std::string& text)
{
    // from_chars refuses a leading "+"; a single one is an ordinary way to write a number.
    const char* begin = text.data();
    if (text.size() > 1 && begin[0] == '+' && begin[1] != '-' && begin[1] != '+')
        ++begin;
    return begin;
}
} // namespace

int64_t ReadInteger(const std::string& text, const std::string& attribute, const std::string& node)
{
    const char* begin = SkipPlus(text);
    const char* end = text.data() + text.size();
    int64_t value = 0;
    const auto result = std::from_chars(begin, end, value, 10);
    // "12a" parses as 12 but stops at the a, and a number beyond int64_t sets ec; both are refused
    // instead of cut short.
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        Refuse(text, attribute, node);
    return value;
}

double ReadFraction(const std::string& text, const std::string& attribute, const std::string& node)
{
    const char* begin = SkipPlus(text);
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", so finiteness has to be tested separately.
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        Refuse(text, attribute, node);
    return value;
}

} // namespace ContentNumbers
} // namespace WrapperLib
} // namespace Tessoly
