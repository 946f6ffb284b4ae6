/*
 * Edits and formats UTF-16 text in storage that a derived class provides through GetBuffer and
 * GetText. mLength counts the used units, and the units behind it are kept at zero, which Append
 * relies on. Both format methods print into stack buffers first and store the result through
 * SetFromAscii or Set, so nothing is allocated for the text here. Set and Append may fill the
 * whole capacity and then leave no final zero, so readers should use GetLength.
 */
#include "wrapperlib/src/Strings/BaseUnicodeString.h"

#include "basictools/CLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace Tessoly {
namespace WrapperLib {

namespace {
constexpr int kAsciiBufferSize = 1024;
// Wide formatting works on this machine's 32-bit wchar_t; the longest text we accept.
constexpr int kWideBufferSize = 1024;
} // namespace

void BaseUnicodeString::CheckStorage()
{
    // Writers go through GetBuffer and readers through GetText, so a derived class must return the
    // same storage from both.
    const bool test = GetBuffer() == GetText();
    ZEM_ASSERT_LOG_ONLY(test, "internale", "writeerror");
}

void BaseUnicodeString::Clear()
{
    std::memset(GetBuffer(), 0, sizeof(char16_t) * mSize);
    mLength = 0;
    CheckStorage();
}

bool BaseUnicodeString::Set(const char16_t* text, int32_t count)
{
    // A count equal to the capacity is accepted. A null text is allowed with count 0 and empties
    // the string.
    if (count < 0 || count > mSize || (count > 0 && text == nullptr)) {
        ZEM_ASSERT_LOG_ONLY(false, "internale", "out of range");
        return false;
    }
    char16_t* buffer = GetBuffer();
    // memmove, because the source may lie inside this object's own buffer. For the same reason the
    // tail is cleared only after the copy.
    if (count > 0)
        std::memmove(buffer, text, sizeof(char16_t) * count);
    std::memset(buffer + count, 0, sizeof(char16_t) * (mSize - count));
    mLength = static_cast<uint16_t>(count);
    CheckStorage();
    return true;
}

bool BaseUnicodeString::SetUntilZero(const char16_t* text, int32_t count)
{
    // A null text or a negative count leaves length 0, which empties the string. A text longer
    // than the capacity is refused by Set, whereas SetFromAscii cuts it.
    int32_t length = 0;
    if (text != nullptr)
        while (length < count && text[length] != 0)
            ++length;
    return Set(text, length);
}

bool BaseUnicodeString::SetFromAscii(const char* text, int32_t count)
{
    char16_t* buffer = GetBuffer();
    int32_t stored = 0;
    if (text != nullptr)
        while (stored < count && stored < mSize - 1 && text[stored] != 0) {
            // Going through unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9
            // becomes 0x00E9, not 0xFFE9.
            buffer[stored] = static_cast<char16_t>(static_cast<unsigned char>(text[stored]));
            ++stored;
        }
    std::memset(buffer + stored, 0, sizeof(char16_t) * (mSize - stored));
    mLength = static_cast<uint16_t>(stored);
    CheckStorage();
    return true;
}

bool BaseUnicodeString::Append(const BaseUnicodeString& other)
{
    // Added as int, so the sum of two 16-bit lengths cannot wrap before it is compared.
    const int total = mLength + other.mLength;
    if (total > mSize)
        return false;
    // Copy first: other may be this very object.
    const uint16_t otherLength = other.mLength;
    std::memmove(GetBuffer() + mLength, other.GetText(), sizeof(char16_t) * otherLength);
    mLength = static_cast<uint16_t>(total);
    CheckStorage();
    return true;
}

bool BaseUnicodeString::FormatAscii(const char* format, ...)
{
    char buffer[kAsciiBufferSize];
    ZEM_ASSERT_LOG_ONLY(sizeof(buffer) >= mSize, "internale", "writeerror");
    // vsnprintf cuts at this limit and ends the text with a zero, so a result that is too long is
    // shortened, not refused. With a capacity of 8, seven characters remain.
    const size_t limit = mSize < sizeof(buffer) ? mSize : sizeof(buffer);
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, limit, format, args);
    va_end(args);
    if (written < 0)
        return false;
    return SetFromAscii(buffer, static_cast<int32_t>(limit));
}

// Arguments follow the wide printf rules, so a string argument must be wchar_t text and not
// char16_t. On each failure the method returns before Set, and the old text stays.
bool BaseUnicodeString::Format(const char16_t* format, ...)
{
    if (format == nullptr)
        return false;
    // UTF-16 format to the platform's wide characters, surrogate pairs joined.
    wchar_t wideFormat[kWideBufferSize];
    int n = 0;
    for (const char16_t* p = format; *p != 0; ++p) {
        if (n >= kWideBufferSize - 1)
            return false;
        char32_t c = *p;
        // Reading p[1] is allowed because p is not at the final zero. The pair 0xD83D 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600; a surrogate without its partner passes through
        // unchanged.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        wideFormat[n++] = static_cast<wchar_t>(c);
    }
    wideFormat[n] = 0;

    wchar_t wide[kWideBufferSize];
    const size_t limit = mSize < kWideBufferSize ? mSize : kWideBufferSize;
    va_list args;
    va_start(args, format);
    // Unlike vsnprintf, vswprintf returns a negative value when the result does not fit. The limit
    // includes the final zero, so a capacity of 8 allows seven wide characters.
    const int written = std::vswprintf(wide, limit, wideFormat, args);
    va_end(args);
    if (written < 0)
        return false;

    // Back to UTF-16 into our own storage, never past its capacity.
    char16_t units[kWideBufferSize * 2];
    int count = 0;
    for (int i = 0; i < written; ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        // One wide character can need two units, so the capacity is checked again: five such
        // characters pass the limit of 8 above but would need ten units.
        if (c >= 0x10000 && c <= 0x10FFFF) {
            if (count + 2 > mSize)
                return false;
            units[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            if (count + 1 > mSize)
                return false;
            // Values beyond the Unicode range become the replacement character U+FFFD.
            units[count++] = static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c);
        }
    }
    return Set(units, count);
}

} // namespace WrapperLib
} // namespace Tessoly
