#include "basictools/CTiming.h"

#include "basictools/CLog.h"

#include <chrono>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Tessoly {

namespace {
constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerMicrosecond = 10;
} // namespace

CTiming::CTiming(const std::string& name, bool milliseconds)
    : mName(name), mMilliseconds(milliseconds), mStart(NowTicks())
{}

CTiming::~CTiming()
{
    mStop = NowTicks();
    // The log line carries a 32-bit count; GetElapsed keeps the full one.
    const int32_t count = static_cast<int32_t>(UnitsBetween(mStart, mStop));
    try {
        CLog::GetInstance()->LogArgs("timing", CLog::kNotice, mName, " : ", count, " ", GetUnitName());
    } catch (...) {
        // A destructor never throws, also not when it runs during unwinding.
    }
}

int64_t CTiming::GetElapsed()
{
    mStop = NowTicks();
    return UnitsBetween(mStart, mStop);
}

std::string CTiming::GetUnitName() { return mMilliseconds ? "ms" : "micros"; }

int64_t CTiming::NowTicks()
{
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10000000>>;
    return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t CTiming::UnitsBetween(int64_t from, int64_t to) const
{
    const int64_t ticks = to - from;
    return ticks / (mMilliseconds ? kTicksPerMillisecond : kTicksPerMicrosecond);
}

double MeasureTicksPerMicrosecond(int sleepMilliseconds)
{
    // The interval is taken from the steady clock: a wall-clock step during the sleep would
    // otherwise give a negative or zero divisor.
    const uint64_t t1 = ReadTimeStampCounter();
    const auto s1 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMilliseconds > 0 ? sleepMilliseconds : 0));
    const uint64_t t2 = ReadTimeStampCounter();
    const auto s2 = std::chrono::steady_clock::now();
    int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(s2 - s1).count();
    if (micros < 1)
        micros = 1;
    return static_cast<double>(t2 - t1) / static_cast<double>(micros);
}

uint64_t ReadTimeStampCounter()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

} // namespace Tessoly
