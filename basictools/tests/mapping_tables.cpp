// Table and step conversions, including the inputs that must never read outside a table.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "basictools/math/ConversionTables.h"

using namespace Tessoly::MappingTools;

namespace {

// An exponential decay shifted and scaled to run from exactly 1 at entry 0 to exactly 0 at entry
// 31, where -3 * 31 / 16 equals the exponent of floor. The work is done in double and narrowed
// once at the end, which lets the test compare without a tolerance.
float DecayEntry(int i)
{
    const double floor = std::exp(-93.0 / 16.0);
    return static_cast<float>((std::exp(-3.0 * i / 16.0) - floor) / (1.0 - floor));
}

} // namespace

TEST(ConversionDecayTable, EntriesInterpolationAndBounds)
{
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(DecayTableValue(static_cast<float>(i)), DecayEntry(i)) << i;
    EXPECT_EQ(DecayTableValue(0.0f), 1.0f);
    EXPECT_EQ(DecayTableValue(31.0f), 0.0f);
    EXPECT_EQ(DecayTableValue(40.0f), 0.0f);
    EXPECT_FLOAT_EQ(DecayTableValue(1.5f), 0.5f * (DecayEntry(1) + DecayEntry(2)));
    // Three quarters of the way from entry 30 to entry 31, which is 0, leaves a quarter of entry
    // 30.
    EXPECT_FLOAT_EQ(DecayTableValue(30.75f), DecayEntry(30) * 0.25f);
    // Anything below the table, and NaN, takes the first entry; above it the last one counts.
    for (float outside : {-1.0f, -1e30f, -INFINITY, NAN})
        EXPECT_EQ(DecayTableValue(outside), 1.0f) << outside;
    EXPECT_EQ(DecayTableValue(INFINITY), 0.0f);
}

TEST(ConversionBreakpointTable, ValueToPositionAndBack)
{
    // Exact-size heap copies, so that a read past either end shows under AddressSanitizer.
    const std::vector<float> table = {0.0f, 10.0f, 20.0f, 40.0f};
    const float* t = table.data();
    struct Case {
        float value;
        float position;
    };
    // A position is the segment index plus the fraction inside it, divided by the three segments:
    // 5 lies halfway in the first, 0.5 / 3 = 1/6, and 30 halfway in the last, 2.5 / 3 = 5/6.
    const Case cases[] = {{5.0f, 1.0f / 6.0f}, {10.0f, 1.0f / 3.0f}, {30.0f, 5.0f / 6.0f}, {-1.0f, 0.0f},
                          {0.0f, 0.0f},        {40.0f, 1.0f},        {50.0f, 1.0f},        {NAN, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TableValueToNormalized(c.value, t, 4), c.position) << c.value;
    EXPECT_FLOAT_EQ(NormalizedToTableValue(1.0f / 6.0f, t, 4), 5.0f);
    EXPECT_FLOAT_EQ(NormalizedToTableValue(5.0f / 6.0f, t, 4), 30.0f);
    EXPECT_EQ(NormalizedToTableValue(1.0f, t, 4), 40.0f);
    EXPECT_EQ(NormalizedToTableValue(3.0f, t, 4), 40.0f);
    EXPECT_EQ(NormalizedToTableValue(-0.5f, t, 4), 0.0f);
    EXPECT_EQ(NormalizedToTableValue(NAN, t, 4), 0.0f);
    // The largest float below 1 still interpolates and must use t[3] as its upper neighbour, never
    // t[4].
    EXPECT_FLOAT_EQ(NormalizedToTableValue(std::nextafter(1.0f, 0.0f), t, 4), 40.0f);

    // The value 10 stands at indexes 1 and 2; the later one decides, giving 2/3.
    const std::vector<float> flat = {0.0f, 10.0f, 10.0f, 20.0f};
    EXPECT_FLOAT_EQ(TableValueToNormalized(10.0f, flat.data(), 4), 2.0f / 3.0f);
    // No comparison with NaN holds, so no segment is found and -1 reports that.
    const std::vector<float> broken = {0.0f, NAN, NAN, NAN};
    EXPECT_EQ(TableValueToNormalized(5.0f, broken.data(), 4), -1.0f);
}

TEST(ConversionBreakpointTable, TooSmallCountsNeverReadOutside)
{
    const std::vector<float> one = {7.0f};
    // One entry makes no segment: values up to the entry give 0, larger ones 1.
    EXPECT_EQ(TableValueToNormalized(3.0f, one.data(), 1), 0.0f);
    EXPECT_EQ(TableValueToNormalized(7.0f, one.data(), 1), 0.0f);
    EXPECT_EQ(TableValueToNormalized(9.0f, one.data(), 1), 1.0f);
    for (float p : {0.0f, 0.5f, 0.99f, 1.0f, NAN})
        EXPECT_EQ(NormalizedToTableValue(p, one.data(), 1), 7.0f) << p;
    // Without a valid count not even the first entry may be read, so the way back gives 0 and not
    // 7.
    for (int count : {0, -1, INT_MIN}) {
        EXPECT_EQ(TableValueToNormalized(3.0f, one.data(), count), 0.0f);
        EXPECT_EQ(NormalizedToTableValue(0.5f, one.data(), count), 0.0f);
    }
    // A null table gives 0 even though the count looks valid.
    EXPECT_EQ(TableValueToNormalized(3.0f, nullptr, 4), 0.0f);
    EXPECT_EQ(NormalizedToTableValue(0.5f, nullptr, 4), 0.0f);
}

TEST(ConversionSemitones, WideAndNarrowTables)
{
    struct Case {
        float semitones;
        float wide;
        float narrow;
    };
    // Twelve semitones double the ratio. The wide table ends at -192 and 192, that is 2^-16 and
    // 2^16; the narrow one stops at -120 on the lower side, so -150 differs between the two. NaN
    // takes the lower end.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f},
        {12.0f, 2.0f, 1.999998f},
        {-12.0f, 0.5f, 0.5f},
        {120.0f, 1024.0f, 1023.989f},
        {-120.0f, 1.0f / 1024.0f, 0.000977f},
        {192.0f, 65536.0f, 65534.88f},
        {500.0f, 65536.0f, 65534.88f},
        {-150.0f, std::exp2(-12.5f), 0.000977f},
        {-192.0f, 1.0f / 65536.0f, 0.000977f},
        {-1000.0f, 1.0f / 65536.0f, 0.000977f},
        {NAN, 1.0f / 65536.0f, 0.000977f},
        {INFINITY, 65536.0f, 65534.88f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SemitonesToRatio(c.semitones), c.wide, c.wide * 1e-6f) << c.semitones;
        EXPECT_NEAR(SemitonesToRatioNarrow(c.semitones), c.narrow, c.narrow * 1e-6f) << c.semitones;
    }
    // Between whole semitones: straight lines between the neighbours, also below 0.
    const float half = 0.5f * (1.0f + std::exp2(1.0f / 12.0f));
    EXPECT_FLOAT_EQ(SemitonesToRatio(0.5f), half);
    EXPECT_FLOAT_EQ(SemitonesToRatio(-0.5f), 0.5f * (std::exp2(-1.0f / 12.0f) + 1.0f));
    EXPECT_FLOAT_EQ(SemitonesToRatioNarrow(0.5f), 0.5f * (1.0f + 1.059463f));
    // A straight line across one semitone lies at most about 0.04 percent above the true curve,
    // well inside the 0.2 percent allowed here.
    for (float s = -191.9f; s < 191.9f; s += 0.37f)
        EXPECT_NEAR(SemitonesToRatio(s), std::exp2(s / 12.0f), std::exp2(s / 12.0f) * 2e-3f) << s;
}

TEST(ConversionSteps, StepsRangesAndNoteMessages)
{
    // The product is cut, not rounded: 0.99 * 16 = 15.84 gives 15, and 0.5 * 127 = 63.5 gives 63.
    EXPECT_EQ(NormalizedToStep16(0.5f), 8);
    EXPECT_EQ(NormalizedToStep16(1.0f), 16);
    EXPECT_EQ(NormalizedToStep16(0.99f), 15);
    EXPECT_EQ(NormalizedToStep16(-0.01f), 0); // toward zero
    EXPECT_EQ(NormalizedToStep127(0.5f), 63);
    EXPECT_EQ(NormalizedToStep127(1.0f), 127);
    EXPECT_EQ(NormalizedToStep127(NAN), 0);
    // Converting an out-of-range float to int is undefined in C++, so the result has to stop at
    // the limits of int.
    EXPECT_EQ(NormalizedToStep127(1e30f), INT_MAX);
    EXPECT_EQ(NormalizedToStep127(-1e30f), INT_MIN);
    EXPECT_FLOAT_EQ(Step16ToNormalized(8), 0.5f);
    EXPECT_FLOAT_EQ(Step127ToNormalized(127), 1.0f);
    // The way back does not clamp: a step above 127 gives more than 1.
    EXPECT_FLOAT_EQ(Step127ToNormalized(255), 255.0f / 127.0f);
    EXPECT_EQ(NormalizedToIntRange(0.5f, 10, 20), 15);
    EXPECT_EQ(NormalizedToIntRange(0.999f, 0, 10), 9);
    EXPECT_EQ(NormalizedToIntRange(-0.05f, 0, 10), 0);
    // A range may run downwards: 20 - 0.25 * 10 = 17.5, cut to 17.
    EXPECT_EQ(NormalizedToIntRange(0.25f, 20, 10), 17);
    // The width of this range does not fit into an int, so it must not be computed as one.
    EXPECT_EQ(NormalizedToIntRange(1.0f, INT_MIN, INT_MAX), INT_MAX);

    // The bytes are packed from the low end: status with channel, note, velocity. Note 60 is 0x3C
    // and velocity 100 is 0x64.
    const std::uint32_t on = MakeNoteMessage(60, 1, 100, true);
    EXPECT_EQ(on & 0xFFu, 0x91u);
    EXPECT_EQ((on >> 8) & 0xFFu, 0x3Cu);
    EXPECT_EQ((on >> 16) & 0xFFu, 0x64u);
    EXPECT_EQ(on >> 24, 0u);
    EXPECT_EQ(MakeNoteMessage(60, 1, 100, false) & 0xFFu, 0x81u);
    // Each part is masked to its field: 200 becomes 0x48, channel 0x1F becomes 0xF and 255 becomes
    // 0x7F, so no part spills into its neighbour.
    EXPECT_EQ(MakeNoteMessage(200, 0x1F, 255, true), 0x7F489Fu);
}
