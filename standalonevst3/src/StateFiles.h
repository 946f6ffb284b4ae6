#pragma once
// The two last-state files of the hosted plug-in: raw state bytes, nothing around them. They
// are replaced as a pair: both new files are written beside the old ones first, and the old
// ones are replaced only when both were written, so a failed save keeps the last good pair.
#include <cstdint>
#include <string>

namespace Tessoly::Standalone {

struct StateBytes {
    const void* data;
    int64_t size;
};

// Reads the whole file into the buffer. False (nothing read) when it cannot be opened or is
// larger than the capacity; `size` is then 0.
bool ReadStateFile(const std::string& path, void* buffer, int64_t capacity, int64_t& size);

// Replaces several files together: each Stage writes a complete new file beside its target;
// Commit renames them all into place only when every Stage succeeded. What was not committed
// is removed on destruction, and the old files stay.
class StateFileSaver {
public:
    StateFileSaver() = default;
    ~StateFileSaver();
    StateFileSaver(const StateFileSaver&) = delete;
    StateFileSaver& operator=(const StateFileSaver&) = delete;

    bool Stage(const std::string& path, const StateBytes& bytes);
    // Marks the save failed (a state could not be taken); Commit then does nothing.
    void Fail() { mFailed = true; }
    bool Commit();

private:
    static constexpr int kMaxFiles = 4;
    std::string mTargets[kMaxFiles];
    int mCount = 0;
    bool mFailed = false;
    bool mDone = false;
};

} // namespace Tessoly::Standalone
