/*
 * Provides the in-object storage that the base class works on, with the capacity fixed at compile
 * time. Copies go through Append, so the units and the length stay in step.
 */
#pragma once
// A BaseUnicodeString with its N units of storage inside the object.
#include "wrapperlib/src/Strings/BaseUnicodeString.h"

namespace Tessoly {
namespace WrapperLib {

template <uint16_t N>
class UnicodeString : public BaseUnicodeString {
    static_assert(N > 0, "a text needs storage");

public:
    UnicodeString() : BaseUnicodeString(N) {}
    // The storage is already zeroed when Append runs, and both objects have the same capacity, so
    // the copy always fits.
    UnicodeString(const UnicodeString& other) : BaseUnicodeString(N) { Append(other); }
    UnicodeString& operator=(const UnicodeString& other)
    {
        // Without this test, Clear would wipe the source of a self-assignment before it is copied.
        if (this != &other) {
            Clear();
            Append(other);
        }
        return *this;
    }

    const char16_t* GetText() const override { return mStorage; }
    char16_t* GetBuffer() override { return mStorage; }

private:
    char16_t mStorage[N] = {};
};

using UnicodeString256 = UnicodeString<256>;

} // namespace WrapperLib
} // namespace Tessoly
