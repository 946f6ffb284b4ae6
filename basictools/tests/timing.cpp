// The scope timer's log line, its units and counts, and the time-stamp counter calibration.
#include "basictools/CTiming.h"

#include "services_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using servicestest::LogCapture;
using Tessoly::CTiming;

namespace {

// A timer whose start the test places.
class PlacedTiming : public CTiming {
public:
    PlacedTiming(const std::string& name, bool milliseconds, int64_t startTicks) : CTiming(name, milliseconds)
    {
        mStart = startTicks;
    }
};

constexpr int64_t kTicksPerMs = 10000;

} // namespace

TEST(CTiming, LogsNameCountAndUnit)
{
    LogCapture log;
    struct Case {
        bool milliseconds;
        int64_t startOffsetTicks; // before now
        const char* unit;
        int64_t lowest, highest; // the count logged; time passes while the case runs
    };
    const Case cases[] = {
        {true, 12 * kTicksPerMs + 5000, "ms", 12, 20},
        {false, 1234 * 10 + 5, "micros", 1234, 1234 + 200000},
        // More than 2^31 units: the line shows the count cut to 32 bits.
        {true, ((int64_t(1) << 31) + 3) * kTicksPerMs, "ms", -2147483645, -2147483637},
        // A clock step backwards gives a negative count, truncated towards zero.
        {true, -5 * kTicksPerMs - 5000, "ms", -5, 0},
    };
    for (const Case& c : cases) {
        log.Clear();
        {
            PlacedTiming timing("Params Vst : Read", c.milliseconds, CTiming::NowTicks() - c.startOffsetTicks);
            EXPECT_EQ(c.unit, timing.GetUnitName());
        }
        const auto lines = log.Matching("Params Vst : Read : ");
        ASSERT_EQ(1u, lines.size()) << c.lowest;
        EXPECT_NE(std::string::npos, lines[0].find("| timing          | notice | ")) << lines[0];
        const std::string message = LogCapture::Message(lines[0]);
        const std::string prefix = "Params Vst : Read : ";
        ASSERT_EQ(0u, message.find(prefix)) << message;
        const size_t blank = message.rfind(' ');
        EXPECT_EQ(c.unit, message.substr(blank + 1)) << message;
        const int64_t count = std::stoll(message.substr(prefix.size(), blank - prefix.size()));
        EXPECT_GE(count, c.lowest) << message;
        EXPECT_LE(count, c.highest) << message;
    }
}

TEST(CTiming, ElapsedKeepsAllBitsAndCountsWholeUnits)
{
    LogCapture log("");
    const int64_t big = (int64_t(1) << 31) + 100;
    PlacedTiming ms("a", true, CTiming::NowTicks() - big * kTicksPerMs);
    EXPECT_GE(ms.GetElapsed(), big);
    EXPECT_LE(ms.GetElapsed(), big + 1000);

    PlacedTiming micros("b", false, CTiming::NowTicks() - 25 * 10 - 9);
    const int64_t count = micros.GetElapsed();
    EXPECT_GE(count, 25);
    EXPECT_LT(count, 25 + 100000);

    // Truncation towards zero for a negative span.
    PlacedTiming future("c", true, CTiming::NowTicks() + 10 * kTicksPerMs + 9999);
    EXPECT_LE(future.GetElapsed(), -9);
    EXPECT_GE(future.GetElapsed(), -10);
}

TEST(CTiming, LogsWhenLeftByAnExceptionAndIsSilentWithoutItsCategory)
{
    {
        LogCapture log;
        try {
            CTiming timing("Build Array main - parent : root");
            throw std::runtime_error("layout broken");
        } catch (const std::runtime_error&) {}
        EXPECT_EQ(1u, log.Count("Build Array main - parent : root : "));
    }
    LogCapture silent("description debug\n");
    {
        CTiming timing("unseen");
    }
    EXPECT_EQ(0u, silent.Count("unseen"));
}

TEST(CTiming, TimeStampCounterCalibration)
{
    const uint64_t a = Tessoly::ReadTimeStampCounter();
    const uint64_t b = Tessoly::ReadTimeStampCounter();
    EXPECT_GE(b, a);
    const double ticksPerMicrosecond = Tessoly::MeasureTicksPerMicrosecond(10);
    EXPECT_TRUE(std::isfinite(ticksPerMicrosecond));
    // Any processor of this century counts between 100 MHz and 10 GHz.
    EXPECT_GT(ticksPerMicrosecond, 100.0);
    EXPECT_LT(ticksPerMicrosecond, 10000.0);
    // A zero sleep still gives a finite figure.
    EXPECT_TRUE(std::isfinite(Tessoly::MeasureTicksPerMicrosecond(0)));
}
