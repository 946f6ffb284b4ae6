#pragma once
// Lets readers use a shared object without locks while a writer replaces it: a reader enters,
// loads the published pointer, uses it and leaves; the writer publishes the replacement and
// then waits until every reader that could still see the old object has left.
#include <atomic>
#include <mutex>

class CLogGate {
public:
    // Returns the ticket to hand to Leave.
    int Enter()
    {
        const int epoch = mEpoch.load();
        mReaders[epoch].fetch_add(1);
        return epoch;
    }
    void Leave(int ticket) { mReaders[ticket].fetch_sub(1); }

    // Call after publishing the replacement. `ownTicket` is the ticket the calling thread holds
    // itself (it is inside a read), -1 when none: its own entry is not waited for.
    void WaitForReaders(int ownTicket = -1);

private:
    std::atomic<int> mEpoch{0};
    std::atomic<int> mReaders[2] = {{0}, {0}};
    std::mutex mWriterMutex;
};
