#include "soundengine/src/WavetableCache.h"

#include <map>
#include <mutex>
#include <new>

namespace Tessoly {
namespace Processor {
namespace WavetableCache {
namespace {

struct Cache {
    std::mutex mMutex;
    std::map<float, std::weak_ptr<const WavetableSet>> mSets;
};

// Destroyed when the library unloads, so a host that loads and unloads the engine keeps no
// memory of it. Instances only ever release their shared sets, which never touches the cache.
Cache& Instance()
{
    static Cache cache;
    return cache;
}

} // namespace

// The build runs under the lock: a second instance asking for the same rate waits for the
// first build instead of building its own copy.
std::shared_ptr<const WavetableSet> Acquire(float rate)
{
    Cache& cache = Instance();
    std::lock_guard<std::mutex> lock(cache.mMutex);
    for (auto it = cache.mSets.begin(); it != cache.mSets.end();) {
        if (it->second.expired())
            it = cache.mSets.erase(it);
        else
            ++it;
    }
    auto found = cache.mSets.find(rate);
    if (found != cache.mSets.end()) {
        if (auto set = found->second.lock())
            return set;
    }
    std::shared_ptr<const WavetableSet> set;
    try {
        set = std::make_shared<const WavetableSet>(rate);
        cache.mSets[rate] = set;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return set;
}

} // namespace WavetableCache
} // namespace Processor
} // namespace Tessoly
