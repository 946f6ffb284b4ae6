#pragma once
// Writes the hosted plug-in's last states on a thread of its own, so a save a few seconds after
// the last edit never holds up the window or the audio. The states are taken on the message
// thread (the plug-in's rule) and handed over as bytes; only files are touched here. One pair
// waits at most: a newer one replaces it.
#include "standalonevst3/src/StateFiles.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tessoly::Standalone {

struct StatePair {
    std::vector<unsigned char> component;
    std::vector<unsigned char> controller;
    bool operator==(const StatePair& other) const
    {
        return component == other.component && controller == other.controller;
    }
    bool operator!=(const StatePair& other) const { return !(*this == other); }
};

// Both files of the pair replaced together (see StateFileSaver); false keeps the old pair.
bool WriteStatePair(const std::string& componentPath, const std::string& controllerPath, const StatePair& pair,
                    StateFileSaver::RenameFunction rename = nullptr);

class StateAutosaver {
public:
    StateAutosaver(std::string componentPath, std::string controllerPath);
    // Finishes the pair that waits, then stops.
    ~StateAutosaver();
    StateAutosaver(const StateAutosaver&) = delete;
    StateAutosaver& operator=(const StateAutosaver&) = delete;

    // Message thread: the pair to write next. The thread starts at the first one.
    void Submit(StatePair pair);
    // Returns once nothing waits and no write runs.
    void WaitUntilIdle();
    // Writes done (successful or not), from any thread.
    uint64_t Writes() const;

private:
    void Run();

    const std::string mComponentPath;
    const std::string mControllerPath;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    StatePair mWaiting;
    bool mHasWaiting = false;
    bool mWriting = false;
    bool mStop = false;
    uint64_t mWrites = 0;
    std::thread mThread;
};

} // namespace Tessoly::Standalone
