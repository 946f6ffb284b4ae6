#include "soundengine/src/VectorWidth.h"

#include <atomic>

namespace Tessoly {
namespace Processor {
namespace VectorWidth {
namespace {

std::atomic<bool> gAllowed{true};

// Found when the library loads, so that the audio thread never waits on a first-use guard.
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);

} // namespace

bool Wide() { return kHasAvx2 && gAllowed.load(std::memory_order_relaxed); }

void AllowWide(bool allowed) { gAllowed.store(allowed, std::memory_order_relaxed); }

} // namespace VectorWidth
} // namespace Processor
} // namespace Tessoly
