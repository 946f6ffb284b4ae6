#include "basictools/StringTools.h"

#include <charconv>
#include <cmath>

namespace Tessoly {

std::string FloatToString(float value)
{
    // to_chars uses the classic conventions whatever locale a host has set, and allocates nothing
    // beyond the result. NaN and infinities read as the standard streams write them.
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[64];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

std::string UIntToString(std::uint32_t value)
{
    char text[16];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}

} // namespace Tessoly
