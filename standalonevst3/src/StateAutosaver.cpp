/*
 * Submit puts the newest pair in a single slot and wakes a worker thread, which moves it out and
 * writes it with the mutex released. One mutex guards the slot, the flags and the write count,
 * with one condition variable for waking the worker and one for those who wait for idleness.
 */
#include "standalonevst3/src/StateAutosaver.h"

#include "basictools/CLog.h"

namespace Tessoly::Standalone {

bool WriteStatePair(const std::string& componentPath, const std::string& controllerPath, const StatePair& pair,
                    StateFileSaver::RenameFunction rename)
{
    const StateBytes component{pair.component.data(), static_cast<int64_t>(pair.component.size())};
    const StateBytes controller{pair.controller.data(), static_cast<int64_t>(pair.controller.size())};
    const uint64_t tag = PairTagOf(component, controller);
    StateFileSaver saver(rename);
    // The chain stops at the first failure, so Commit is reached only with both files staged.
    return saver.StageState(componentPath, StateKind::kComponent, tag, component) &&
           saver.StageState(controllerPath, StateKind::kController, tag, controller) && saver.Commit();
}

StateAutosaver::StateAutosaver(std::string componentPath, std::string controllerPath)
    : mComponentPath(std::move(componentPath)), mControllerPath(std::move(controllerPath))
{}

StateAutosaver::~StateAutosaver()
{
    {
        // The flag changes under the mutex, so the worker cannot miss it between testing its
        // condition and falling asleep.
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

void StateAutosaver::Submit(StatePair pair)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWaiting = std::move(pair);
        mHasWaiting = true;
        if (!mThread.joinable())
            mThread = std::thread([this] { Run(); });
    }
    mWake.notify_all();
}

void StateAutosaver::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mIdle.wait(lock, [this] { return !mHasWaiting && !mWriting; });
}

uint64_t StateAutosaver::Writes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mWrites;
}

void StateAutosaver::Run()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mStop || mHasWaiting; });
        // An empty slot here means that stop was set. With stop set and a pair waiting, the pair
        // is written first and the next round ends the loop.
        if (!mHasWaiting)
            break;
        StatePair pair = std::move(mWaiting);
        mHasWaiting = false;
        // Raised under the same lock that empties the slot, so WaitUntilIdle cannot find both
        // flags clear while a pair is being written.
        mWriting = true;
        lock.unlock();
        // An exception leaving the thread function would terminate the program; caught here, it
        // still counts as a finished write.
        try {
            if (WriteStatePair(mComponentPath, mControllerPath, pair))
                CLog::GetInstance()->Notice("state", "HOST states saved in the background");
            else
                CLog::GetInstance()->Error("state", "HOST the background save failed; the last good states are kept");
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error("state", "HOST the background save failed: ", e.what());
        } catch (...) {
            CLog::GetInstance()->Error("state", "HOST the background save failed");
        }
        lock.lock();
        mWriting = false;
        ++mWrites;
        mIdle.notify_all();
    }
    mIdle.notify_all();
}

} // namespace Tessoly::Standalone
