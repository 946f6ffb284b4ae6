#pragma once
// Keeps main-thread work (a chunk restore, a bus rebuild) out of a block in progress: the audio
// thread enters before it touches the hosted plug-in and finds the gate closed instead of
// waiting; the main thread closes the gate and waits for a running block to end.
#include <atomic>
#include <thread>

namespace Tessoly::Plugbridge {

class AudioGate {
public:
    // Audio thread: true when the block may use the plug-in; then Leave() afterwards.
    bool TryEnter()
    {
        mInBlock.store(true);
        if (mClosed.load() > 0) {
            mInBlock.store(false);
            return false;
        }
        return true;
    }
    void Leave() { mInBlock.store(false); }

    // Main thread: closes the gate for the scope's life; returns once no block runs.
    class Closed {
    public:
        explicit Closed(AudioGate& gate) : mGate(gate)
        {
            mGate.mClosed.fetch_add(1);
            while (mGate.mInBlock.load())
                std::this_thread::yield();
        }
        ~Closed() { mGate.mClosed.fetch_sub(1); }
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;

    private:
        AudioGate& mGate;
    };

    bool IsClosed() const { return mClosed.load() > 0; }

private:
    std::atomic<bool> mInBlock{false};
    std::atomic<int> mClosed{0};
};

} // namespace Tessoly::Plugbridge
