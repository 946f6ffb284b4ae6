// Mapping: plain values, positions and value texts; Normalize and its division guard.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/IndexConversions.h"
#include "basictools/math/MappingTools.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/tests/support/AllocationCounter.h"
#include "basictools/tests/support/TempFolder.h"

using namespace Tessoly::MappingTools;
using ::testing::HasSubstr;

namespace {

// An empty data folder of its own, so that no installed "log.conf" decides what the engine does.
const Tessoly::Testing::TempDataFolder kTempDataDir("zem-mapping-");
// Has to follow kTempDataDir: objects of one file are initialised in the order of their
// definition.
const std::string& kDataDir = kTempDataDir.Path();

// from_chars ignores the locale and leaves the value alone when the text is no number. The NaN
// then equals nothing, so a comparison with the result fails.
float Parse(const std::string& text)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Switches the whole process (C and C++) to a comma-decimal locale for one scope.
class CommaLocale {
public:
    CommaLocale()
    {
        // setlocale gives null for a locale that is not installed. Constructing std::locale from
        // the same name would throw then, so the C++ side follows only on success.
        mOk = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        if (mOk)
            std::locale::global(std::locale("de_DE.UTF-8"));
    }
    ~CommaLocale()
    {
        // Goes back to the "C" locale, the one a program starts with, and not to whatever was set
        // before.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
    bool Ok() const { return mOk; }

private:
    bool mOk = false;
};

struct FormatCase {
    int precision;
    float plain;
    const char* text;
};

// Precision -1 picks the decimals by size: three below 1, two below 10, one below 100, none above,
// with zero shown as "0.00". The choice is made before rounding, so 99.96 still gets one decimal
// and becomes "100.0". Precision -3 gives six decimals, as printf does for a negative precision. A
// tie such as 0.25 goes to the even digit, "0.2".
const FormatCase kFormatCases[] = {
    {-1, 0.0f, "0.00"},     {-1, 0.5f, "0.500"},     {-1, 5.0f, "5.00"},        {-1, 50.0f, "50.0"},
    {-1, 500.0f, "500"},    {-1, -0.25f, "-0.250"},  {-1, 99.96f, "100.0"},     {-1, 9.996f, "10.00"},
    {-1, 0.9996f, "1.000"}, {-1, 20.0f, "20.0"},     {-1, 12345.6f, "12346"},   {-1, NAN, "nan"},
    {-1, INFINITY, "inf"},  {-1, -INFINITY, "-inf"}, {4, 1234.5f, "1234.5000"}, {0, 7.25f, "7"},
    {2, -0.001f, "-0.00"},  {-3, 7.25f, "7.250000"}, {1, 0.25f, "0.2"},         {3, 1e-4f, "0.000"},
};

void ExpectFormatTable()
{
    for (const FormatCase& c : kFormatCases) {
        const Mapping mapping(-1e6f, 1e6f, "linear", c.precision);
        EXPECT_EQ(mapping.FormatValue(c.plain), c.text) << "precision " << c.precision << " value " << c.plain;
    }
}

// Plain values are rounded to what their text shows: 0.12345 is below 1, gets three decimals and
// becomes 0.123. The middle of 20 to 20000 is 20 + 0.5 * 19980 = 10010.
void ExpectConversionTable()
{
    const Mapping unit;
    EXPECT_FLOAT_EQ(unit.NormalizedToPlain(0.12345f), 0.123f);
    EXPECT_FLOAT_EQ(unit.NormalizedToPlain(1.0f), 1.0f);
    EXPECT_EQ(unit.FormatValue(unit.NormalizedToPlain(1.0f)), "1.00");
    const Mapping wide(20.0f, 20000.0f, "linear", -1);
    EXPECT_FLOAT_EQ(wide.NormalizedToPlain(0.5f), 10010.0f);
    EXPECT_FLOAT_EQ(wide.NormalizedToPlain(0.0001234f), 22.5f); // 22.4655 shown with one decimal
}

class LogCapture : public CLog::Output {
public:
    void Append(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Joins the lines into one text, so a test can search for a passage that runs across a
        // line end.
        mText += line;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }

private:
    std::mutex mMutex;
    std::string mText;
};

void LoadConf(const std::string& body)
{
    const std::string path = kDataDir + "/mapping.conf";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadConf reads it.
    std::ofstream(path) << body;
    CLog::GetInstance()->LoadConf(path);
}

} // namespace

TEST(MappingNormalize, ValuesAndInterpolation)
{
    // The result is not clamped: 15 in the range 0 to 10 gives 1.5.
    EXPECT_FLOAT_EQ(Normalize(15.0f, 0.0f, 10.0f), 1.5f);
    EXPECT_FLOAT_EQ(Normalize(-5.0f, 0.0f, 10.0f), -0.5f);
    // A range may run downwards: (3 - 4) / (2 - 4) = 0.5.
    EXPECT_FLOAT_EQ(Normalize(3.0f, 4.0f, 2.0f), 0.5f);
    EXPECT_FLOAT_EQ(Interpolate(0.25f, 10.0f, 20.0f), 12.5f);
    EXPECT_FLOAT_EQ(Interpolate(Normalize(17.0f, 10.0f, 20.0f), 10.0f, 20.0f), 17.0f);
}

TEST(MappingNormalize, EmptyRangeFailsTheDivisionGuard)
{
    LogCapture capture;
    CLog::GetInstance()->SetOutput(&capture);
    // With "internal" at error, a failed guard is logged and the function returns 0 instead of
    // dividing.
    LoadConf("internal error\n");
    EXPECT_EQ(Normalize(3.0f, 2.0f, 2.0f), 0.0f);
    // A NaN bound counts as a failed guard too, so the result is 0 and NaN does not spread.
    EXPECT_EQ(Normalize(3.0f, NAN, 2.0f), 0.0f);
    // A mapping with an empty range can be built; the guard acts when a value is converted.
    EXPECT_EQ(Mapping(2.0f, 2.0f, "Exp(2)", -1).PlainToNormalized(2.0f), 0.0f);
    EXPECT_THAT(capture.Text(), HasSubstr("assert fail  => div!=0\nat file : "));
    EXPECT_THAT(capture.Text(), HasSubstr("MappingTools.cpp +"));
    EXPECT_THAT(capture.Text(), HasSubstr("\nmath error"));

    // The same failed guard now throws: the configuration decides between a log line and an
    // exception.
    LoadConf("internal except\n");
    EXPECT_THROW(Normalize(1.0f, 5.0f, 5.0f), std::logic_error);
    // capture lives on this stack frame, so the engine has to let go of it before the test ends.
    CLog::GetInstance()->SetOutput(nullptr);
}

TEST(MappingConversion, ClampsPlainValuesAndPositions)
{
    const Mapping unit;
    EXPECT_EQ(unit.GetMin(), 0.0f);
    EXPECT_EQ(unit.GetMax(), 1.0f);
    EXPECT_EQ(unit.GetPrecision(), -1);
    EXPECT_EQ(unit.GetCurve(), CreatePotardMapping("linear"));
    EXPECT_EQ(unit.PlainToNormalized(2.0f), 1.0f);
    EXPECT_EQ(unit.PlainToNormalized(-5.0f), 0.0f);
    // NaN goes to the lower end in both directions.
    EXPECT_EQ(unit.PlainToNormalized(NAN), 0.0f);
    EXPECT_EQ(unit.NormalizedToPlain(NAN), 0.0f);
    EXPECT_EQ(unit.NormalizedToPlain(-3.0f), 0.0f);
    EXPECT_EQ(unit.NormalizedToPlain(7.0f), 1.0f);
    ExpectConversionTable();

    const Mapping bent(-50.0f, 50.0f, "X(2)", -1);
    // The curve squares the position: 0.5 becomes 0.25, and -50 + 0.25 * 100 = -25. The way back
    // takes the root.
    EXPECT_FLOAT_EQ(bent.NormalizedToPlain(0.5f), -25.0f);
    EXPECT_FLOAT_EQ(bent.PlainToNormalized(-25.0f), 0.5f);
    const Mapping copy = bent;
    EXPECT_EQ(copy.GetCurve(), bent.GetCurve());
    // An unknown curve name is refused by the constructor, so no mapping without a curve comes
    // into being.
    EXPECT_THROW(Mapping(0.0f, 1.0f, "Foo", -1), Tessoly::CException);
}

TEST(MappingConversion, PlainValuesAreWhatTheTextShows)
{
    const Mapping mappings[] = {Mapping(20.0f, 20000.0f, "linear", -1), Mapping(20.0f, 20000.0f, "Exp(3)", -1),
                                Mapping(-50.0f, 50.0f, "BipolarX(2)", -1), Mapping(0.0f, 1.0f, "InvX(3)", 2),
                                Mapping(-1.0f, 1.0f, "BipolarExp(2)", 4)};
    // The fixed seed gives the same positions on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 1.0f);
    for (const Mapping& mapping : mappings) {
        for (int i = 0; i < 2000; ++i) {
            const float p = position(random);
            const float plain = mapping.NormalizedToPlain(p);
            // Compared exactly, without a tolerance: reading the shown text back must give the
            // very same float.
            ASSERT_EQ(Parse(mapping.FormatValue(plain)), plain) << "position " << p;
            // Picks the two mappings that start at 20. From 100 upwards their text has no
            // decimals, so the value must be whole.
            if (mapping.GetMin() == 20.0f && plain >= 100.0f) {
                ASSERT_EQ(plain, std::floor(plain)) << "position " << p;
            }
            // Back to a position close to where it came from: a knob drag lands on displayable values.
            const float back = mapping.PlainToNormalized(plain);
            // The relative part covers large values, the fixed part those near 0, where a relative
            // tolerance alone would vanish.
            ASSERT_NEAR(mapping.NormalizedToPlain(back), plain, std::fabs(plain) * 1e-5f + 1e-4f);
        }
    }
}

TEST(MappingConversion, ConversionsDoNotAllocate)
{
    const Mapping mappings[] = {Mapping(20.0f, 20000.0f, "Exp(3)", -1), Mapping(-1.0f, 1.0f, "BipolarX(2)", 2),
                                Mapping(0.0f, 1.0f, "linear", 300)};
    // kMaxTextLength does not include the terminating zero, hence the extra byte.
    char text[Mapping::kMaxTextLength + 1];
    float sum = 0.0f;
    // Opened after the mappings are built, so only the conversions are counted.
    const Tessoly::Testing::ThreadAllocationScope counted;
    for (const Mapping& mapping : mappings) {
        for (int i = 0; i <= 1000; ++i) {
            const float plain = mapping.NormalizedToPlain(i / 1000.0f);
            sum += mapping.PlainToNormalized(plain);
            // Adding up the results and checking the sum keeps the calls from being dropped as
            // unused.
            sum += static_cast<float>(mapping.FormatValueTo(plain, text, sizeof text));
        }
    }
    EXPECT_EQ(counted.Calls(), 0);
    EXPECT_GT(sum, 0.0f);
}

TEST(MappingFormat, PrecisionAndAutomaticDecimals) { ExpectFormatTable(); }

TEST(MappingFormat, SameTextsAndValuesUnderACommaDecimalLocale)
{
    // Stays in force until the end of the test, so both tables run under the comma locale and must
    // give unchanged results.
    CommaLocale comma;
    ASSERT_TRUE(comma.Ok()) << "scripts/setup.sh generates de_DE.UTF-8";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale really uses a decimal comma";
    ExpectFormatTable();
    ExpectConversionTable();
}

TEST(MappingFormat, AgreesWithTheCFixedConversion)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-8, 12);
    for (int i = 0; i < 20000; ++i) {
        // Even exponents from -16 to 24 spread the values from tiny fractions to about 16.7
        // million, in both signs.
        const float value = std::ldexp(mantissa(random), exponent(random) * 2);
        const int precision = i % 13;
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*f", precision, static_cast<double>(value));
        // The range 0 to 1 does not limit the text: FormatValue writes values outside it
        // unchanged.
        ASSERT_EQ(Mapping(0.0f, 1.0f, "linear", precision).FormatValue(value), expected) << value << " " << precision;
    }
}

TEST(MappingFormat, HugePrecisionStaysWithinTheTextLimit)
{
    // The largest float alone has 39 digits before the point, so a huge precision has to give up
    // decimals to fit. The smallest one needs many decimals, and enough must remain for the text
    // to read back exactly.
    for (int precision : {200, 253, 254, 255, 1000, std::numeric_limits<int>::max()}) {
        for (float value : {1.5f, -1.5f, 0.0f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()}) {
            const Mapping mapping(0.0f, 1.0f, "linear", precision);
            const std::string text = mapping.FormatValue(value);
            EXPECT_LE(text.size(), Mapping::kMaxTextLength) << precision << " " << value;
            EXPECT_EQ(Parse(text), value) << text;
        }
    }
    const Mapping mapping(0.0f, 1.0f, "linear", std::numeric_limits<int>::max());
    EXPECT_EQ(mapping.FormatValue(1.5f).size(), Mapping::kMaxTextLength);
    EXPECT_EQ(mapping.NormalizedToPlain(0.75f), 0.75f);

    // A small caller buffer gets a cut, terminated text and the full length back.
    char small[5];
    // The full text "12.250" has 6 characters. The buffer holds four of them and the terminating
    // zero, and a result not below the buffer size tells the caller that the text was cut.
    EXPECT_EQ(Mapping(0.0f, 1.0f, "linear", 3).FormatValueTo(12.25f, small, sizeof small), 6u);
    EXPECT_STREQ(small, "12.2");
}

TEST(MappingIndex, IndexesAndNormalisedValues)
{
    // The index is value times count, rounded down and held within 0 to count - 1: 0.74 * 4 = 2.96
    // gives 2, and 1.0 * 4 gives 3 instead of 4. A count of 0 gives index 0.
    const struct {
        float mValue;
        int32_t mCount;
        int32_t mIndex;
    } toIndex[] = {{1.0f, 4, 3}, {0.5f, 4, 2}, {0.74f, 4, 2}, {0.3f, 0, 0}, {-0.5f, 4, 0}, {NAN, 4, 0}, {7.f, 4, 3}};
    for (const auto& c : toIndex)
        EXPECT_EQ(NormalizedToIndex(c.mValue, c.mCount), c.mIndex) << c.mValue << " " << c.mCount;
    // Divides by the last index, not by the count: 2 / (5 - 1) = 0.5.
    EXPECT_FLOAT_EQ(IndexToNormalized(2, 5), 0.5f);
    LogCapture capture;
    CLog::GetInstance()->SetOutput(&capture);
    LoadConf("internal error\n");
    // With a single entry the last index is 0, so the division guard reports and the result is 0.
    EXPECT_FLOAT_EQ(IndexToNormalized(0, 1), 0.f);
    EXPECT_THAT(capture.Text(), HasSubstr("math error"));
    CLog::GetInstance()->SetOutput(nullptr);
}
