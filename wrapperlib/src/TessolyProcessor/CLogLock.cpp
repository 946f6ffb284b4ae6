/*
 * Times a repeated piece of work from a second thread and logs an error when one pass lasts too
 * long. The worker only bumps an atomic counter as a pass starts and ends; Run samples it every
 * kStepMs and adds up the steps seen at one odd value.
 */
#include "wrapperlib/src/TessolyProcessor/CLogLock.h"

#include "basictools/CLog.h"

#include <chrono>

namespace Tessoly {
namespace WrapperLib {

CLogLock::CLogLock(const std::string& name, int32_t limitMs) : mName(name), mLimit(limitMs)
{
    mThread = std::thread([this] { Run(); });
}

CLogLock::~CLogLock()
{
    try {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStop = true;
        }
        mWake.notify_all();
        if (mThread.joinable())
            mThread.join();
    } catch (...) {
        CLog::GetInstance()->Error("common", ZEM_LOG_LOCATION, "CLogLock : exception on dtor");
    }
}

void CLogLock::BeginPass()
{
    mPass.fetch_add(1); // becomes odd
}

void CLogLock::EndPass()
{
    mPass.fetch_add(1); // becomes even
}

void CLogLock::Run()
{
    try {
        uint64_t watched = 0;
        int64_t elapsed = 0;
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mStop) {
            mWake.wait_for(lock, std::chrono::milliseconds(kStepMs), [this] { return mStop; });
            if (mStop)
                break;
            const uint64_t pass = mPass.load();
            if ((pass & 1u) == 0) {
                elapsed = 0;
                continue;
            }
            // A different odd number is another pass, even when the even value between them fell
            // between two looks.
            if (pass != watched) {
                watched = pass;
                elapsed = 0;
            }
            elapsed += kStepMs;
            // With a limit of 1500 the first report comes at 2000, the next at 3000.
            if (elapsed > mLimit && elapsed % 1000 == 0) {
                ++mReports;
                CLog::GetInstance()->Error("common", ZEM_LOG_LOCATION, "Execution time too long : ", mName);
            }
        }
    } catch (...) {
        // A watchdog only reports; it never takes its owner down.
    }
}

} // namespace WrapperLib
} // namespace Tessoly
