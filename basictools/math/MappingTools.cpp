#include "basictools/math/MappingTools.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "basictools/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"

namespace Tessoly {
namespace MappingTools {

namespace {

// Room for a sign, the 39 whole digits of the largest float, the point and the decimals.
constexpr std::size_t kWorkBufferSize = 320;

int Decimals(int precision, float plain)
{
    // A negative precision other than -1 means six decimals, as the C conversion treats it.
    if (precision != -1)
        return precision < 0 ? 6 : precision;
    const float a = std::fabs(plain);
    if (a == 0.0f || std::isnan(a))
        return 2;
    if (a < 1.0f)
        return 3;
    if (a < 10.0f)
        return 2;
    if (a < 100.0f)
        return 1;
    return 0;
}

// Fixed notation in the classic form whatever the process locale (a host may run with a comma
// locale, and the text is read back as a number). Returns the length written to `out`.
std::size_t FormatFixed(double value, int decimals, char (&out)[kWorkBufferSize])
{
    // A precision from a description file may be any number: keep the text within the maximum.
    const int wholeRoom = static_cast<int>(Mapping::kMaxTextLength) - 1;
    if (decimals > wholeRoom - 41) {
        const auto whole = std::to_chars(out, out + kWorkBufferSize, value, std::chars_format::fixed, 0);
        const int wholeLength = whole.ec == std::errc() ? static_cast<int>(whole.ptr - out) : 41;
        if (decimals > wholeRoom - wholeLength)
            decimals = wholeRoom - wholeLength;
        if (decimals < 0)
            decimals = 0;
    }
    const auto result = std::to_chars(out, out + kWorkBufferSize - 1, value, std::chars_format::fixed, decimals);
    const std::size_t length = result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - out) : 0;
    out[length] = '\0';
    return length;
}

} // namespace

float Normalize(float value, float min, float max)
{
    const float span = max - min;
    if (span == 0.0f || std::isnan(span)) {
        CLog::GetInstance()->Assert(false, "div!=0", static_cast<unsigned>(__LINE__), CLog::FileName(__FILE__),
                                    "internal", "math error");
        return 0.0f;
    }
    return (value - min) / span;
}

float Interpolate(float x, float min, float max) { return min + x * (max - min); }

Mapping::Mapping() : Mapping(0.0f, 1.0f, kCurveLinear, -1) {}

Mapping::Mapping(float min, float max, const std::string& curveSpec, int precision)
    : mMin(min), mMax(max), mPrecision(precision), mCurve(CreatePotardMapping(curveSpec))
{}

Mapping::~Mapping() = default;

float Mapping::PlainToNormalized(float plain) const
{
    // Two separate tests, not std::clamp: NaN goes to the minimum.
    if (!(plain >= mMin))
        plain = mMin;
    if (plain > mMax)
        plain = mMax;
    const float r = mCurve->InverseMap(Normalize(plain, mMin, mMax));
    if (!(r >= 0.0f))
        return 0.0f;
    return r > 1.0f ? 1.0f : r;
}

float Mapping::NormalizedToPlain(float position) const
{
    if (!(position >= 0.0f))
        position = 0.0f;
    if (position > 1.0f)
        position = 1.0f;
    const float plain = (mMax - mMin) * mCurve->Map(position) + mMin;

    // Round through the value text so that the result is exactly what the text shows.
    char text[kWorkBufferSize];
    const std::size_t length = FormatValueTo(plain, text, sizeof text);
    float shown = plain;
    const auto result = std::from_chars(text, text + length, shown, std::chars_format::general);
    return result.ec == std::errc() ? shown : plain;
}

std::size_t Mapping::FormatValueTo(float plain, char* buffer, std::size_t size) const
{
    char text[kWorkBufferSize];
    const std::size_t length = FormatFixed(plain, Decimals(mPrecision, plain), text);
    if (buffer && size > 0) {
        const std::size_t copied = length < size ? length : size - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return length;
}

std::string Mapping::FormatValue(float plain) const
{
    char text[kWorkBufferSize];
    const std::size_t length = FormatValueTo(plain, text, sizeof text);
    return std::string(text, length);
}

} // namespace MappingTools
} // namespace Tessoly
