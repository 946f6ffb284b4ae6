#pragma once
// A bounds-checked little-endian reader over a stream buffer of known size, for reading archives
// that come from outside: no read, skip or seek goes past the end, and none is sized by a field
// that the stream cannot back. Every failure is logged and thrown as Tessoly::CException.
#include <cstdint>
#include <streambuf>
#include <string>

namespace Tessoly {
namespace zip {

// Logs `message` in category "common" at level "error" and throws it as Tessoly::CException.
[[noreturn]] void ThrowZipError(const std::string& message, const char* file, int line);

class ZipInputCursor {
public:
    // Measures the stream (throws when it cannot seek) and keeps its current position.
    explicit ZipInputCursor(std::streambuf* buffer);

    std::uint64_t Size() const { return mSize; }
    std::uint64_t Position() const { return mPosition; }
    std::uint64_t Remaining() const { return mSize - mPosition; }

    // `what` names the structure being read, for the message when the data ends inside it.
    void Seek(std::uint64_t position, const char* what);
    void Skip(std::uint64_t count, const char* what);
    std::uint16_t U16(const char* what);
    std::uint32_t U32(const char* what);
    std::string Bytes(std::uint64_t count, const char* what);
    // Reads `count` bytes into `out` (which the caller sized).
    void Read(char* out, std::uint64_t count, const char* what);

private:
    void Need(std::uint64_t count, const char* what) const;

    std::streambuf* mBuffer;
    std::uint64_t mSize = 0;
    std::uint64_t mPosition = 0;
};

} // namespace zip
} // namespace Tessoly
