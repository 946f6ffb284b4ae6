#pragma once
// A value mapping between the normalised position 0..1, the plain value in [min, max] and the
// value text, through a shared knob curve; plus the normalising and interpolating helpers.
// Including this header also brings the curve factory and the table conversions.
#include <cstddef>
#include <string>

#include "basictools/math/ConversionTables.h"
#include "basictools/math/mapping/IPotardMapping.h"
#include "basictools/math/mapping/PotardMappingUtils.h"

namespace Tessoly {
namespace MappingTools {

// (value - min) / (max - min), not clamped. When max equals min (or the span is not a number) the
// "div!=0" assertion of category "internal" fails and the result is 0.
float Normalize(float value, float min, float max);

// The linear interpolation min + x * (max - min), the reverse of Normalize.
float Interpolate(float x, float min, float max);

class Mapping {
public:
    // Longest value text FormatValue produces.
    static constexpr std::size_t kMaxTextLength = 255;

    // Range 0..1, automatic precision, curve "linear".
    Mapping();
    // Throws what CreatePotardMapping throws for the curve spec.
    Mapping(float min, float max, const std::string& curveSpec, int precision = -1);
    Mapping(const Mapping& other) = default;
    Mapping& operator=(const Mapping& other) = default;
    virtual ~Mapping();

    // Plain value (clamped to the range) to position 0..1. Does not allocate.
    virtual float PlainToNormalized(float plain) const;
    // Position (clamped to 0..1) to plain value, rounded to what the value text shows. Does not allocate.
    virtual float NormalizedToPlain(float position) const;

    // The value text without unit: fixed notation, decimals from the precision (-1: automatic).
    std::string FormatValue(float plain) const;
    // The same text into a caller's buffer (NUL-terminated, cut to size - 1); returns its full length.
    std::size_t FormatValueTo(float plain, char* buffer, std::size_t size) const;

    float GetMin() const { return mMin; }
    float GetMax() const { return mMax; }
    int GetPrecision() const { return mPrecision; }
    const IPotardMapping* GetCurve() const { return mCurve; }

protected:
    float mMin;
    float mMax;
    int mPrecision;
    const IPotardMapping* mCurve; // owned by the curve cache
};

} // namespace MappingTools
} // namespace Tessoly
