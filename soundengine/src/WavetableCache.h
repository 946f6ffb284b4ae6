// Process-wide cache of built tone-wheel tables: instances at the same sample rate share one
// read-only set, which is freed when the last of them lets go.
#pragma once

#include "soundengine/src/WavetableSet.h"

#include <memory>

namespace Tessoly {
namespace Processor {

namespace WavetableCache {

// The set for `rate`, built on first request. Safe to call from several threads at once.
// Null only when the set itself could not be allocated.
std::shared_ptr<const WavetableSet> Acquire(float rate);

} // namespace WavetableCache
} // namespace Processor
} // namespace Tessoly
