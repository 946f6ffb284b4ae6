/*
 * Moves bytes between callers' buffers and one fixed block of memory, with a single position
 * shared by reading and writing. Reads stop at mSize, writes and seeks at mCapacity, and a write
 * that ends past mSize raises it. The position may therefore lie beyond the data, though not
 * beyond the capacity.
 */
#include "platform/vst3/host/BoundedMemoryStream.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace Tessoly::Vst3::Host {

// The clamp of size reads mCapacity, so the header must keep mCapacity declared before mSize. A
// size of 50 with a capacity of 20 becomes 20.
BoundedMemoryStream::BoundedMemoryStream(void* memory, int64 capacity, int64 size)
    : mMemory(static_cast<unsigned char*>(memory)), mCapacity(std::max<int64>(capacity, 0)),
      mSize(std::clamp<int64>(size, 0, mCapacity))
{}

bool BoundedMemoryStream::SetSize(int64 size)
{
    if (size < 0 || size > mCapacity)
        return false;
    mSize = size;
    mPosition = 0;
    return true;
}

tresult PLUGIN_API BoundedMemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
    if (numBytesRead)
        *numBytesRead = 0;
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;
    // With mSize 10 and mPosition 40 the difference is -30, clamped to 0, so the read succeeds
    // with no bytes.
    const int64 n = std::clamp<int64>(mSize - mPosition, 0, numBytes);
    if (n > 0)
        std::memcpy(buffer, mMemory + mPosition, static_cast<size_t>(n));
    mPosition += n;
    if (numBytesRead)
        *numBytesRead = static_cast<int32>(n);
    return kResultOk;
}

tresult PLUGIN_API BoundedMemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytesWritten)
        *numBytesWritten = 0;
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;
    if (mPosition + numBytes > mCapacity)
        return kOutOfMemory;
    if (numBytes > 0)
        std::memcpy(mMemory + mPosition, buffer, static_cast<size_t>(numBytes));
    mPosition += numBytes;
    // Overwriting earlier data leaves mSize alone: with mSize 100, 8 bytes written at 20 move the
    // position to 28 and mSize stays 100.
    mSize = std::max(mSize, mPosition);
    if (numBytesWritten)
        *numBytesWritten = numBytes;
    return kResultOk;
}

tresult PLUGIN_API BoundedMemoryStream::seek(int64 pos, int32 mode, int64* result)
{
    int64 target = 0;
    switch (mode) {
    case kIBSeekSet: target = pos; break;
    case kIBSeekCur: target = mPosition + pos; break;
    case kIBSeekEnd: target = mSize + pos; break;
    default: return kInvalidArgument;
    }
    // Seeking beyond the data is allowed up to the capacity; the gap reads as nothing.
    if (target < 0 || target > mCapacity)
        return kInvalidArgument;
    mPosition = target;
    if (result)
        *result = mPosition;
    return kResultOk;
}

tresult PLUGIN_API BoundedMemoryStream::tell(int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;
    *pos = mPosition;
    return kResultOk;
}

tresult PLUGIN_API BoundedMemoryStream::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IBStream)
    QUERY_INTERFACE(iid, obj, IBStream::iid, IBStream)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Tessoly::Vst3::Host
