/*
 * Runs path loads one at a time and keeps each outcome for as long as the module stays loaded.
 * Load(path) first consults the state table: a finished path is answered from it, a path in
 * progress makes the caller wait on the load mutex, and an unknown path takes that mutex and goes
 * through RunLoadLocked. The table mutex is held just for single lookups and stores, so other
 * threads can see that a load is in progress while the load mutex stays held.
 */
#include "basictools/MultiThreadLoader.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <exception>
#include <map>
#include <mutex>

namespace Tessoly {

namespace {

const char* const kCategory = "description";

// Module-wide: the path states, the lock guarding them, and the lock held through each load.
struct LoaderState {
    std::mutex mTableMutex;
    std::map<std::string, MultiThreadLoader::eState> mStates;
    std::mutex mLoadMutex;
};

LoaderState& State()
{
    // Initialised on the first call, once even when several threads arrive together, so loaders on
    // different threads share one table and one pair of mutexes.
    static LoaderState state;
    return state;
}

bool LookUp(const std::string& path, MultiThreadLoader::eState& state)
{
    LoaderState& shared = State();
    std::lock_guard<std::mutex> lock(shared.mTableMutex);
    const auto it = shared.mStates.find(path);
    if (it == shared.mStates.end())
        return false;
    // Written just for a known path; on false the caller's variable keeps what it had, which in
    // Load is still uninitialised.
    state = it->second;
    return true;
}

void SetState(const std::string& path, MultiThreadLoader::eState state)
{
    LoaderState& shared = State();
    std::lock_guard<std::mutex> lock(shared.mTableMutex);
    shared.mStates[path] = state;
}

// A path loaded before: "already loaded" after a success, the failure result after a failure.
int32_t FinishedResult(const std::string& path, MultiThreadLoader::eState state)
{
    CLog* log = CLog::GetInstance();
    if (state == MultiThreadLoader::eState::kFailed) {
        log->Error(kCategory, "[XML] Earlier load failed for file ", path);
        return MultiThreadLoader::kLoadFailed;
    }
    log->Notice(kCategory, "File already initialized ", path);
    return MultiThreadLoader::kAlreadyLoaded;
}

// Leaves no path in progress behind, whatever way the load ends.
class FinalStateGuard {
public:
    explicit FinalStateGuard(const std::string& path) : mPath(path) {}
    ~FinalStateGuard()
    {
        // Reached without Finish when something outside the try block throws, or a log call in a
        // catch block does; waiters then find a failure instead of kInProgress.
        if (!mDone)
            SetState(mPath, MultiThreadLoader::eState::kFailed);
    }
    void Finish(MultiThreadLoader::eState state)
    {
        SetState(mPath, state);
        mDone = true;
    }

private:
    // A reference, so the path must outlive the guard; in RunLoadLocked it is the caller's
    // argument.
    const std::string& mPath;
    bool mDone = false;
};

} // namespace

int32_t MultiThreadLoader::Load(const std::string& path)
{
    eState state;
    if (LookUp(path, state)) {
        if (state != eState::kInProgress)
            return FinishedResult(path, state);

        CLog* log = CLog::GetInstance();
        log->Notice(kCategory, "Init in progress, wait for join", path);
        // The loading thread holds the load mutex until the path's final state is set.
        {
            std::lock_guard<std::mutex> wait(State().mLoadMutex);
        }
        // The state from before the wait is stale. A final state is not changed again, so this
        // second read settles the result.
        LookUp(path, state);
        log->AssertLogOnly(state == eState::kInitialized, "it->second == eState::kInitialized", __LINE__,
                           CLog::FileName(__FILE__), kCategory, '\n', "[LOG] ## ", "inPath", " = ", path);
        if (state != eState::kInitialized)
            return kLoadFailed;
        log->Notice(kCategory, "Initialization done, exit");
        return kWaitedForLoad;
    }

    int64_t start;
    int32_t result;
    {
        std::lock_guard<std::mutex> lock(State().mLoadMutex);
        // Another thread may have loaded the path between the lookup and the lock.
        if (LookUp(path, state))
            return FinishedResult(path, state);
        // Taken once the mutex is held, so time spent queueing behind other loads is not counted.
        start = CTiming::NowTicks();
        result = RunLoadLocked(path);
    }
    // Ticks last 100 ns, 10,000 to the millisecond: 1,255,000 ticks give 125 ms, the remainder cut
    // off.
    const int64_t milliseconds = (CTiming::NowTicks() - start) / 10000;
    CLog::GetInstance()->Notice("timing", "[XML] Time to read file : ", milliseconds, " ms ", path);
    return result;
}

int32_t MultiThreadLoader::RunLoadLocked(const std::string& path)
{
    // Set before the work starts, so that callers arriving from now on take the waiting branch of
    // Load.
    SetState(path, eState::kInProgress);
    FinalStateGuard guard(path);
    CLog* log = CLog::GetInstance();
    log->Notice(kCategory, "Read Content Structure with path ", path);
    mPath = path;

    int32_t result;
    try {
        result = Load();
    } catch (const std::exception& error) {
        log->Error(kCategory, "[XML] Error on parse file ", mPath, " : ", error.what());
        result = kLoadFailed;
    } catch (...) {
        log->Error(kCategory, "[XML] Error on parse file ", mPath);
        result = kLoadFailed;
    }
    // Any result except kLoadFailed counts as success and is still returned unchanged. The final
    // state must be stored while the load mutex is held, because waiters read it as soon as they
    // get that mutex.
    guard.Finish(result == kLoadFailed ? eState::kFailed : eState::kInitialized);
    return result;
}

} // namespace Tessoly
