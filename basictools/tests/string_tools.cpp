// Number texts: fixed six-decimal floats and decimal unsigned integers, the same under any locale.
#include "basictools/StringTools.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <random>
#include <sstream>

using namespace Tessoly;

namespace {

// A host may run with a comma decimal separator and digit grouping.
struct CommaNumpunct : std::numpunct<char> {
    // Turns the point of 1.5 into a comma, which is the first half of what the probe below looks
    // for.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The one char has the value 3 and applies to each further group too, so 1000 is written as
    // 1.000.
    std::string do_grouping() const override { return "\3"; }
};

// Makes comma formatting global for one scope and puts the saved C++ locale and the "C" numeric
// category back at its end.
class ScopedGlobalLocale {
public:
    // The facet belongs to the new locale, which deletes it with the last reference. A locale
    // combined this way has no name, so installing it leaves the C library alone, hence the
    // separate setlocale calls.
    ScopedGlobalLocale() : mSaved(std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct)))
    {
        // The C library's number formatting too, when the machine has such a locale.
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
    }
    ~ScopedGlobalLocale()
    {
        std::locale::global(mSaved);
        std::setlocale(LC_NUMERIC, "C");
    }

private:
    std::locale mSaved;
};

struct FloatCase {
    float value;
    const char* text;
};

// Values are what the float holds, not what the literal says: 16777217 is 2^24 + 1, which has no
// float, so the text ends in 6.
const FloatCase kFloatCases[] = {
    {0.5f, "0.500000"},
    {0.0f, "0.000000"},
    {-0.0f, "-0.000000"},
    {1.0f, "1.000000"},
    {-0.25f, "-0.250000"},
    {0.1f, "0.100000"},
    {1234.5678f, "1234.567749"},
    {1e-7f, "0.000000"},
    {5e-7f, "0.000000"}, // the float just below 5e-7 rounds down
    {0.0000015f, "0.000002"},
    {100000000.0f, "100000000.000000"},
    {16777217.0f, "16777216.000000"},
    {std::numeric_limits<float>::infinity(), "inf"},
    {-std::numeric_limits<float>::infinity(), "-inf"},
    {std::numeric_limits<float>::quiet_NaN(), "nan"},
};

void CheckTable()
{
    for (const FloatCase& c : kFloatCases)
        EXPECT_EQ(c.text, FloatToString(c.value)) << c.text;
    // The longest text of a finite positive value: 39 digits, the point and 6 decimals, 46
    // characters in all.
    EXPECT_EQ("340282346638528859811704183484516925440.000000", FloatToString(std::numeric_limits<float>::max()));
    EXPECT_EQ("0", UIntToString(0));
    EXPECT_EQ("42", UIntToString(42));
    EXPECT_EQ("1000000", UIntToString(1000000));
    EXPECT_EQ("4294967295", UIntToString(4294967295u));
}

} // namespace

TEST(StringTools, FormattingTable) { CheckTable(); }

TEST(StringTools, FormattingTableUnderACommaLocale)
{
    ScopedGlobalLocale comma;
    std::ostringstream probe;
    probe << 1.5 << ' ' << 1000;
    // A stream takes the global locale when it is constructed, so the probe must come after the
    // switch. Without this check the table could pass under plain formatting.
    ASSERT_EQ("1,5 1.000", probe.str()) << "the comma locale is in force";
    CheckTable();
}

TEST(StringTools, FloatTextMatchesTheClassicStreamForRandomValues)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    for (int i = 0; i < 20000; ++i) {
        // The magnitude stays below about 1e31, far from the float limit, so every value is
        // finite.
        const float value = mantissa(random) * std::pow(10.0f, static_cast<float>(exponent(random)));
        std::ostringstream classic;
        classic.imbue(std::locale::classic());
        classic << std::fixed << std::setprecision(6) << value;
        ASSERT_EQ(classic.str(), FloatToString(value)) << value;
    }
}
