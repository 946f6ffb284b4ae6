#pragma once
// The audio processor's store of internal parameter values as bytes, one entry per internal
// descriptor. Used off the audio thread only; every access takes the store's lock and values
// leave it as copies, so the working thread and the host's thread can share it.
#include <cstdint>
#include <mutex>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class InternalParamValues {
public:
    // One entry per internal descriptor, set to its default; false (entries before it set,
    // store not initialised) for a data parameter without default or an unknown type.
    bool Init();
    bool IsInitialised() const;
    void Clear();

    // A copy of the entry's bytes; false for an id that is not internal or not in the store.
    bool Get(uint32_t id, std::vector<uint8_t>& bytes) const;
    // The float an entry of four bytes holds.
    bool GetFloat(uint32_t id, float& value) const;
    // Copies size bytes in when the id is internal, in the store, the size is the entry's and
    // data is not null; each failed check logs its assertion. True when stored.
    bool Set(uint32_t id, int32_t size, const void* data);

private:
    mutable std::mutex mMutex;
    std::vector<std::vector<uint8_t>> mEntries;
    bool mInitialised = false;
};

} // namespace WrapperLib
} // namespace Tessoly
