#pragma once
// Base of loaders whose work happens once per process even when several plug-in objects start
// together on different threads: the first call for a path runs the subclass's Load() under one
// module-wide mutex, a call that finds that load under way waits for it, later calls return at once.
#include <cstdint>
#include <string>

namespace Tessoly {

class MultiThreadLoader {
public:
    enum class eState { kInProgress, kInitialized, kFailed };

    // Results of Load(path) besides the loading operation's own result.
    static constexpr int32_t kAlreadyLoaded = 1;
    static constexpr int32_t kWaitedForLoad = 2;
    // The failure result: the loading operation returned it or threw. A failed path stays failed:
    // every later caller and every waiter of that path gets this result too.
    static constexpr int32_t kLoadFailed = 3;

    MultiThreadLoader() = default;

    // Loads the file at path once per process. A subclass that overrides Load() hides this entry:
    // it brings it back with `using MultiThreadLoader::Load;`.
    int32_t Load(const std::string& path);

protected:
    // Non-virtual: loaders live on their user's stack and are never deleted through the base.
    ~MultiThreadLoader() = default;

    // The loading operation: reads mPath, runs with the module-wide loader mutex held and must
    // not call Load(path). Returns 0 on success, kLoadFailed on failure. It publishes its results
    // only once they are complete, so that a failure leaves nothing half-published.
    virtual int32_t Load() = 0;

    std::string mPath;

private:
    int32_t RunLoadLocked(const std::string& path);
};

} // namespace Tessoly
