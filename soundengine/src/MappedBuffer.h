// A zeroed buffer of the system's own pages for a large build-time array: it is handed back to
// the system the moment it is destroyed, whatever thread made it, and its release does not
// teach the allocator to keep later blocks of that size for itself.
#pragma once

#include <cstddef>
#include <new>

#include <sys/mman.h>

namespace Tessoly {
namespace Processor {

template <typename T>
class MappedBuffer {
public:
    // Throws std::bad_alloc when the pages cannot be had.
    explicit MappedBuffer(std::size_t count) : mCount(count)
    {
        if (count == 0)
            return;
        void* pages = mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        mData = static_cast<T*>(pages);
    }
    ~MappedBuffer()
    {
        if (mData != nullptr)
            munmap(mData, Bytes());
    }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    T* data() { return mData; }
    const T* data() const { return mData; }
    std::size_t size() const { return mCount; }
    T& operator[](std::size_t i) { return mData[i]; }
    const T& operator[](std::size_t i) const { return mData[i]; }

private:
    std::size_t Bytes() const { return mCount * sizeof(T); }

    std::size_t mCount;
    T* mData = nullptr;
};

} // namespace Processor
} // namespace Tessoly
