/*
 * Reads little-endian numbers and byte runs from a stream buffer while keeping its own size and
 * offset, so that a request is tested before the buffer is asked for data. The constructor
 * measures the buffer; U16, U32 and Bytes then go through Read, and Skip goes through Seek. Need
 * and the test in Seek keep mPosition at or below mSize. The buffer's own offset must match
 * mPosition, so nothing else may move it between calls. Failed checks end in ThrowZipError, which
 * logs and then throws.
 */
#include "ziptool/src/ZipInputCursor.h"

#include <ios>
#include <limits>

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace Tessoly {
namespace zip {

void ThrowZipError(const std::string& message, const char* file, int line)
{
    CLog::GetInstance()->Error("common", message);
    throw CException(message, file, line);
}

// The buffer is borrowed and must outlive the cursor. A null one counts as a failed seek and
// throws before it is used.
ZipInputCursor::ZipInputCursor(std::streambuf* buffer) : mBuffer(buffer)
{
    const std::streampos failed(std::streamoff(-1));
    const std::streampos here = buffer ? buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in) : failed;
    const std::streampos end = buffer ? buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in) : failed;
    if (here == failed || end == failed || buffer->pubseekpos(here, std::ios_base::in) != here)
        ThrowZipError("incorrect zip stream, it cannot be measured and read from its start", __FILE__, __LINE__);
    mSize = static_cast<std::uint64_t>(std::streamoff(end));
    mPosition = static_cast<std::uint64_t>(std::streamoff(here));
}

void ZipInputCursor::Need(std::uint64_t count, const char* what) const
{
    // Comparing with what remains, instead of adding count to the position, cannot overflow even
    // for a huge count.
    if (count > Remaining())
        ThrowZipError("incorrect file format, zip data ends inside " + std::string(what) + " at offset " +
                          std::to_string(mPosition),
                      __FILE__, __LINE__);
}

void ZipInputCursor::Seek(std::uint64_t position, const char* what)
{
    if (position > mSize)
        ThrowZipError("incorrect file format, " + std::string(what) + " at offset " + std::to_string(position) +
                          " lies beyond the end of the zip data (" + std::to_string(mSize) + " bytes)",
                      __FILE__, __LINE__);
    const std::streampos target{std::streamoff(position)};
    if (mBuffer->pubseekpos(target, std::ios_base::in) != target)
        ThrowZipError("incorrect zip stream, seeking to offset " + std::to_string(position) + " failed", __FILE__,
                      __LINE__);
    mPosition = position;
}

void ZipInputCursor::Skip(std::uint64_t count, const char* what)
{
    // Must come before the addition below, which could otherwise wrap around and pass the test in
    // Seek.
    Need(count, what);
    Seek(mPosition + count, what);
}

void ZipInputCursor::Read(char* out, std::uint64_t count, const char* what)
{
    Need(count, what);
    std::uint64_t done = 0;
    // sgetn may deliver less than asked, so the loop continues until the whole count has arrived.
    while (done < count) {
        const std::uint64_t chunk = count - done;
        const std::streamsize ask =
            static_cast<std::streamsize>(chunk < static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max())
                                             ? chunk
                                             : std::numeric_limits<std::streamsize>::max());
        const std::streamsize got = mBuffer->sgetn(out + done, ask);
        if (got <= 0) // the stream holds less than it measured
            ThrowZipError("incorrect zip stream, it ends at offset " + std::to_string(mPosition + done) + " inside " +
                              what,
                          __FILE__, __LINE__);
        done += static_cast<std::uint64_t>(got);
    }
    mPosition += count;
}

std::uint16_t ZipInputCursor::U16(const char* what)
{
    unsigned char b[2];
    Read(reinterpret_cast<char*>(b), 2, what);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ZipInputCursor::U32(const char* what)
{
    unsigned char b[4];
    Read(reinterpret_cast<char*>(b), 4, what);
    // Each byte is widened first: shifting a promoted int by 24 could run into its sign bit.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::string ZipInputCursor::Bytes(std::uint64_t count, const char* what)
{
    Need(count, what); // before allocating
    std::string bytes(static_cast<std::size_t>(count), '\0');
    Read(bytes.data(), count, what);
    return bytes;
}

} // namespace zip
} // namespace Tessoly
