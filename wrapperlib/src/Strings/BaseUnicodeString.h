#pragma once
// A UTF-16 text of fixed capacity that never allocates: the editor formats short labels
// with it. The storage is supplied by UnicodeString<N>.
#include <cstdint>

namespace Tessoly {
namespace WrapperLib {

class BaseUnicodeString {
public:
    virtual const char16_t* GetText() const = 0;
    virtual char16_t* GetBuffer() = 0;

    // Length 0, every unit zero.
    void Clear();
    // Copies count units; false (text unchanged) when count exceeds the capacity.
    bool Set(const char16_t* text, int32_t count);
    // As Set, stopping at the first zero unit among the first count units.
    bool SetUntilZero(const char16_t* text, int32_t count);
    // Each byte becomes the unit of the same value (ISO 8859-1); at most capacity - 1 bytes.
    bool SetFromAscii(const char* text, int32_t count);
    // False (nothing changed) when both texts do not fit together.
    bool Append(const BaseUnicodeString& other);
    uint16_t GetLength() const { return mLength; }
    uint16_t GetCapacity() const { return mSize; }

    // printf rules on a narrow format, then SetFromAscii.
    bool FormatAscii(const char* format, ...);
    // Wide printf rules; false when formatting fails or the result does not fit.
    bool Format(const char16_t* format, ...);

protected:
    explicit BaseUnicodeString(uint16_t capacity) : mSize(capacity), mLength(0) {}
    virtual ~BaseUnicodeString() = default;

private:
    void CheckStorage();

    uint16_t mSize;
    uint16_t mLength;
};

} // namespace WrapperLib
} // namespace Tessoly
