#pragma once
// The two last-state files of the hosted plug-in. Each file is a small header of ours (what it
// holds, the payload's size, and a tag shared by the two files of one save) and the plug-in's
// state bytes. They are replaced as a pair: both new files are written beside the old ones
// first, the old ones are kept as ".bak" links while the new ones are renamed in, and a rename
// that fails puts the old ones back, so a failed save keeps the last good pair.
#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly::Standalone {

// What a state file holds; the value is written in its header.
enum class StateKind : uint32_t { kComponent = 0x504d455a, kController = 0x434d455a };

// Bytes of the header in front of every state.
constexpr int64_t kStateHeaderSize = 32;
// Suffix of the copy of the last good file kept while a pair is replaced.
extern const char* const kStateBackupSuffix;

struct StateBytes {
    const void* data;
    int64_t size;
};

enum class StateRead {
    kRead,       // header and payload read
    kMissing,    // no such file
    kForeign,    // a file whose header is not ours or not of the kind asked for
    kUnreadable, // an error while reading, or larger than the buffer
};

// Reads the file's payload into the buffer after checking the header: the kind, and a payload
// size that matches the file. `size` is the payload's size (0 unless kRead), `pairTag` the tag
// of its save.
StateRead ReadStateFile(const std::string& path, StateKind kind, void* buffer, int64_t capacity, int64_t& size,
                        uint64_t& pairTag);

// The tag of a pair: a hash of both payloads, so an unchanged state is written back byte for byte.
uint64_t PairTagOf(const StateBytes& component, const StateBytes& controller);

// Replaces several files together: each Stage writes a complete new file beside its target;
// Commit renames them all into place only when every Stage succeeded. What was not committed
// is removed on destruction, and the old files stay.
class StateFileSaver {
public:
    // The rename used by Commit (tests inject failures).
    using RenameFunction = int (*)(const char* from, const char* to);

    explicit StateFileSaver(RenameFunction rename = nullptr);
    ~StateFileSaver();
    StateFileSaver(const StateFileSaver&) = delete;
    StateFileSaver& operator=(const StateFileSaver&) = delete;

    // A file holding exactly these bytes.
    bool Stage(const std::string& path, const StateBytes& bytes);
    // A state file: our header of `kind` and `pairTag`, then the payload.
    bool StageState(const std::string& path, StateKind kind, uint64_t pairTag, const StateBytes& payload);
    // Marks the save failed (a state could not be taken); Commit then does nothing.
    void Fail() { mFailed = true; }
    // A crash between two renames of a commit leaves the old files' ".bak" links behind; the next
    // reader finds them and takes the old pair (see Vst3Plugin::RestoreStates).
    bool Commit();

private:
    bool StageBytes(const std::string& path, const std::vector<StateBytes>& parts);
    void RollBack(int renamed);

    static constexpr int kMaxFiles = 4;
    RenameFunction mRename;
    std::string mTargets[kMaxFiles];
    bool mHadOld[kMaxFiles] = {};
    int mCount = 0;
    bool mFailed = false;
    bool mDone = false;
};

} // namespace Tessoly::Standalone
