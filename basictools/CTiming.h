#pragma once
// A scope timer: notes the wall clock when created and logs its name and the elapsed time
// ("ms" or "micros") in category "timing" when it goes away. Also the processor's time-stamp
// counter and its calibration against real time.
#include <cstdint>
#include <string>

namespace Tessoly {

class CTiming {
public:
    // milliseconds true counts whole milliseconds ("ms"), false whole microseconds ("micros").
    explicit CTiming(const std::string& name, bool milliseconds = true);
    // Logs "<name> : <count> <unit>", the count cut to 32 bits; also when left by an exception.
    virtual ~CTiming();
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

    // Whole units from the start to now (full 64 bits, negative after a clock step back).
    virtual int64_t GetElapsed();
    virtual std::string GetUnitName();

    // Wall clock in 100 ns ticks since 1970-01-01.
    static int64_t NowTicks();

protected:
    int64_t UnitsBetween(int64_t from, int64_t to) const;

    std::string mName;
    bool mMilliseconds;
    int64_t mStart;
    int64_t mStop = 0;
};

// Time-stamp-counter ticks per microsecond, measured over a sleep of the given length.
double MeasureTicksPerMicrosecond(int sleepMilliseconds);
// The processor's 64-bit time-stamp counter, read without serialisation.
uint64_t ReadTimeStampCounter();

} // namespace Tessoly
