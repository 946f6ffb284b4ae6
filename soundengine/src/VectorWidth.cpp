#include "soundengine/src/VectorWidth.h"

#include <atomic>

namespace Tessoly {
namespace Processor {
namespace VectorWidth {
namespace {

std::atomic<bool> gAllowed{true};

bool HasAvx2()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

}  // namespace

bool Wide()
{
    return HasAvx2() && gAllowed.load(std::memory_order_relaxed);
}

void AllowWide(bool allowed)
{
    gAllowed.store(allowed, std::memory_order_relaxed);
}

}  // namespace VectorWidth
}  // namespace Processor
}  // namespace Tessoly
