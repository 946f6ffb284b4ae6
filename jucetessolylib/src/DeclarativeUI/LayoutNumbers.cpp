/*
 * Turns doubles into text and text into doubles or 64-bit integers, independent of the process
 * locale. Writing uses std::to_chars, which ignores locales; reading passes one shared "C" locale
 * object to the _l functions. Unusable text is reported through the return value or flag, not by
 * an exception.
 */
#include "jucetessolylib/src/DeclarativeUI/LayoutNumbers.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {

// The C locale as an object, so the conversions never consult the process locale.
locale_t ClassicLocale()
{
    // Created on the first call, even with several threads arriving together, and kept until the
    // process ends.
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// Longest fixed text of a double: 309 integer digits, the point, six decimals, the sign.
constexpr std::size_t kFixedTextCapacity = 330;

} // namespace

std::string FormatFixedSix(double value)
{
    char text[kFixedTextCapacity];
    const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
        return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    // to_chars writes no terminating zero, so the end pointer sets the length.
    return std::string(text, result.ptr);
}

bool ReadWholeDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // A successful conversion leaves errno as it was, so an older ERANGE must go first.
    errno = 0;
    const double read = strtod_l(begin, &end, ClassicLocale());
    // Comparing with size() rejects trailing characters: "0.5px" stops after three of five, and
    // `value` stays untouched.
    if (end == begin || errno == ERANGE || end != begin + text.size())
        return false;
    value = read;
    return true;
}

double ReadLeadingDouble(const char* text)
{
    if (text == nullptr)
        return 0.0;
    return strtod_l(text, nullptr, ClassicLocale());
}

int64_t ReadLeadingInteger(const char* text, bool& overflow)
{
    overflow = false;
    if (text == nullptr)
        return 0;
    errno = 0;
    const long long read = strtoll_l(text, nullptr, 10, ClassicLocale());
    overflow = errno == ERANGE;
    return static_cast<int64_t>(read);
}

int ReadUnsignedNumber(const char* text, double& value)
{
    const char first = text[0];
    if (!((first >= '0' && first <= '9') || first == '.'))
        return 0;
    char* end = nullptr;
    const double read = strtod_l(text, &end, ClassicLocale());
    // A lone '.' passes the first test but converts nothing.
    if (end == text)
        return 0;
    value = read;
    return static_cast<int>(end - text);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
