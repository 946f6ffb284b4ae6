#pragma once
// An IBStream over memory the caller owns, of fixed capacity: it never grows, a write past the
// end fails and writes nothing, so one buffer serves every state read and write.
#include "pluginterfaces/base/ibstream.h"

namespace Tessoly::Vst3::Host {

class BoundedMemoryStream : public Steinberg::IBStream {
public:
    BoundedMemoryStream(void* memory, Steinberg::int64 capacity, Steinberg::int64 size = 0);
    virtual ~BoundedMemoryStream() = default;

    // Bytes that hold data: what was read in or the furthest point a write reached.
    Steinberg::int64 GetSize() const { return mSize; }
    // Fails (false) when larger than the capacity; the position moves back to 0.
    bool SetSize(Steinberg::int64 size);
    Steinberg::int64 GetPosition() const { return mPosition; }
    const void* GetData() const { return mMemory; }

    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes,
                                       Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

    // Lives on the caller's stack or in its object; reference counting is a no-op.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    unsigned char* mMemory;
    Steinberg::int64 mCapacity;
    Steinberg::int64 mSize;
    Steinberg::int64 mPosition = 0;
};

} // namespace Tessoly::Vst3::Host
