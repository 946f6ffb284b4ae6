#include "basictools/CLogGate.h"

#include <thread>

void CLogGate::WaitForReaders(int ownTicket)
{
    std::lock_guard<std::mutex> lock(mWriterMutex);
    // Two flips: a reader that read the epoch just before a flip but counted itself in after
    // it is caught by the second wait. New readers always join the other epoch, so each wait
    // ends once the readers it waits for have left.
    for (int phase = 0; phase < 2; ++phase) {
        const int old = mEpoch.load();
        mEpoch.store(old ^ 1);
        const int own = (ownTicket == old) ? 1 : 0;
        while (mReaders[old].load() > own)
            std::this_thread::yield();
    }
}
