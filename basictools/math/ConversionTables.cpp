#include "basictools/math/ConversionTables.h"

#include <climits>
#include <cmath>

#include "basictools/math/MappingTools.h"

namespace Tessoly {
namespace MappingTools {

namespace {

constexpr int kDecayEntries = 32;
constexpr int kWideLowest = -192;
constexpr int kWideEntries = 385;
constexpr int kNarrowLowest = -120;
constexpr int kNarrowEntries = 313;

// The tables are built on first use (thread-safe static initialisation), so a caller in another
// unit's static initialisation already finds them filled.
struct Tables {
    float mDecay[kDecayEntries];
    float mWide[kWideEntries];
    float mNarrow[kNarrowEntries];

    Tables()
    {
        const double floor = std::exp(-93.0 / 16.0);
        for (int i = 0; i < kDecayEntries; ++i)
            mDecay[i] = static_cast<float>((std::exp(-3.0 * i / 16.0) - floor) / (1.0 - floor));
        for (int i = 0; i < kWideEntries; ++i)
            mWide[i] = static_cast<float>(std::exp2((kWideLowest + i) / 12.0));
        for (int i = 0; i < kNarrowEntries; ++i) {
            const int n = kNarrowLowest + i;
            mNarrow[i] = n >= 0 ? static_cast<float>(std::pow(1.059463, n))
                                : static_cast<float>(std::floor(std::exp2(n / 12.0) * 1e6 + 0.5) / 1e6);
        }
    }
};

const Tables& GetTables()
{
    static const Tables tables;
    return tables;
}

// The integer part, truncated toward zero; saturates instead of the undefined conversion of NaN
// or of a value beyond the int range.
int WholePart(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}

// Linear interpolation in a table of whole steps whose first entry stands at `lowest`.
float InterpolateSteps(const float* table, int entries, int lowest, float s)
{
    if (!(s > static_cast<float>(lowest)))
        return table[0];
    if (s >= static_cast<float>(lowest + entries - 1)) // tested before any conversion to int
        return table[entries - 1];
    const float below = std::floor(s);
    const int index = static_cast<int>(below) - lowest;
    return table[index] + (table[index + 1] - table[index]) * (s - below);
}

} // namespace

float DecayTableValue(float index)
{
    const float* t = GetTables().mDecay;
    if (!(index > 0.0f))
        return t[0];
    if (index >= static_cast<float>(kDecayEntries - 1))
        return t[kDecayEntries - 1];
    const int i = static_cast<int>(index);
    return t[i] + (t[i + 1] - t[i]) * (index - static_cast<float>(i));
}

float TableValueToNormalized(float value, const float* table, int count)
{
    if (!table || count < 1 || !(value > table[0]))
        return 0.0f;
    if (value >= table[count - 1])
        return 1.0f;
    const float steps = static_cast<float>(count - 1);
    for (int j = 0; j + 1 < count; ++j) {
        if (value < table[j + 1]) {
            const float fj = static_cast<float>(j);
            return (value - (fj + 1.0f) * table[j] + fj * table[j + 1]) / ((table[j + 1] - table[j]) * steps);
        }
    }
    return -1.0f; // only reached with entries that are not numbers
}

float NormalizedToTableValue(float position, const float* table, int count)
{
    if (!table || count < 1)
        return 0.0f;
    if (position >= 1.0f)
        return table[count - 1];
    if (!(position >= 0.0f) || count == 1)
        return table[0];
    const float p = static_cast<float>(count - 1) * position;
    int j = static_cast<int>(p);
    if (j > count - 2) // a position just below 1 can round p up to count - 1
        j = count - 2;
    const float f = p - static_cast<float>(j);
    return (1.0f - f) * table[j] + f * table[j + 1];
}

float SemitonesToRatio(float semitones)
{
    return InterpolateSteps(GetTables().mWide, kWideEntries, kWideLowest, semitones);
}

float SemitonesToRatioNarrow(float semitones)
{
    return InterpolateSteps(GetTables().mNarrow, kNarrowEntries, kNarrowLowest, semitones);
}

int NormalizedToStep16(float x) { return WholePart(x * 16.0f); }

int NormalizedToStep127(float x) { return WholePart(x * 127.0f); }

float Step16ToNormalized(std::uint8_t step) { return Normalize(static_cast<float>(step), 0.0f, 16.0f); }

float Step127ToNormalized(std::uint8_t step) { return Normalize(static_cast<float>(step), 0.0f, 127.0f); }

int NormalizedToIntRange(float x, int lo, int hi)
{
    const float span = static_cast<float>(static_cast<long long>(hi) - lo);
    return WholePart(span * x + static_cast<float>(lo));
}

std::uint32_t MakeNoteMessage(std::uint8_t note, std::uint8_t channel, std::uint8_t velocity, bool on)
{
    const std::uint32_t status = (on ? 0x90u : 0x80u) | (channel & 0x0Fu);
    return status | (static_cast<std::uint32_t>(note & 0x7Fu) << 8) |
           (static_cast<std::uint32_t>(velocity & 0x7Fu) << 16);
}

} // namespace MappingTools
} // namespace Tessoly
