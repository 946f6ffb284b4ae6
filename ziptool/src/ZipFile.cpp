/*
 * Builds, writes and reads ZIP archives whose entries are stored uncompressed and held wholly in
 * memory. Two containers carry the state: mDirectoryEntries keeps the records in archive order,
 * and mDatas maps each name to its bytes. AddFile appends to both, and Write then lays out the
 * local headers with their data, the central directory and the end record. Read goes over its
 * input more than once: it walks forward to locate the directory, loads the directory's records,
 * then visits each local header to check it and fetch the data. Malformed input throws through
 * ThrowZipError, while AddFile refuses with a warning and false.
 */
#include "ziptool/src/ZipFile.h"

#include <zlib.h>

#include <istream>
#include <iterator>
#include <ostream>
#include <set>
#include <utility>

#include "basictools/CLog.h"
#include "ziptool/src/ZipInputCursor.h"

namespace Tessoly {
namespace zip {

namespace {

// Written low byte first, these signatures start with the letters PK on disk; the local header's
// bytes are 50 4B 03 04.
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
// The fixed part without the name: 4 bytes of signature, 24 of shared fields and 2 for the extra
// field's length. AddFile, Write and the bounds check count with it, so it must match what
// WriteLocalHeader emits.
constexpr std::uint64_t kLocalHeaderSize = 30;
// The signature's 4 bytes, 2 for the version made by, the 24 shared ones, and 16 for the lengths,
// disk, attributes and offset that follow them.
constexpr std::uint64_t kDirectoryHeaderSize = 46;
// The largest values the format's 16-bit and 32-bit fields hold; AddFile tests against them before
// anything is narrowed.
constexpr std::uint64_t kMax16 = 0xFFFF;
constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

// Writes the low byte first whatever the machine's own byte order, so 0x1234 becomes 34 12. Higher
// bits are dropped without notice, which makes the range the caller's duty.
void Put16(std::ostream& out, std::uint64_t value)
{
    const char b[2] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
    out.write(b, 2);
}

void Put32(std::ostream& out, std::uint64_t value)
{
    const char b[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                       static_cast<char>((value >> 16) & 0xFF), static_cast<char>((value >> 24) & 0xFF)};
    out.write(b, 4);
}

// The fields a local header and its central directory record share, from the version needed
// to the name's length.
void PutSharedFields(std::ostream& out, const ZipFile::DirectoryEntry& entry)
{
    // The order and widths are the format's own; SkipToEndRecord, ReadDirectoryEntry and
    // CheckLocalHeader step through the same layout, so a change here must be made there too.
    Put16(out, entry.mVersionNeeded);
    Put16(out, entry.mFlags);
    Put16(out, entry.mCompressionMethod);
    Put16(out, entry.mLastModTime);
    Put16(out, entry.mLastModDate);
    Put32(out, entry.mCrc32);
    Put32(out, entry.mCompressedSize);
    Put32(out, entry.mUncompressedSize);
    Put16(out, entry.mName.size());
}

// zlib takes the length as a uInt, so a 64-bit size is fed in pieces of at most 1 GiB, each
// continuing from the previous result: 2.5 GiB takes three calls. No bytes at all give 0.
std::uint32_t Crc32(const char* data, std::uint64_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt chunk = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<std::uint32_t>(crc);
}

// CRC of the next `count` bytes without holding them: a duplicate name's bytes are never kept.
std::uint32_t StreamCrc32(ZipInputCursor& in, std::uint64_t count)
{
    // The cursor must stand on the first data byte. An entry of 40000 bytes passes through this
    // buffer as 16384, 16384 and 7232.
    char chunk[16384];
    uLong crc = crc32(0L, Z_NULL, 0);
    while (count > 0) {
        const std::uint64_t n = count < sizeof chunk ? count : sizeof chunk;
        in.Read(chunk, n, "the data of an entry");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk), static_cast<uInt>(n));
        count -= n;
    }
    return static_cast<std::uint32_t>(crc);
}

void CheckCrc(const ZipFile::DirectoryEntry& entry, std::uint32_t computed)
{
    if (computed != entry.mCrc32)
        ThrowZipError("incorrect zip entry " + entry.mName + ", its CRC-32 is " + std::to_string(computed) +
                          " but the archive gives " + std::to_string(entry.mCrc32),
                      __FILE__, __LINE__);
}

// Lists all five pairs, equal or not, so the differing one has to be looked for. A local method of
// 8 against 0 in the directory shows as "8[0]".
std::string MismatchMessage(std::uint32_t crc, std::uint32_t csize, std::uint32_t usize, std::uint16_t method,
                            const std::string& name, const ZipFile::DirectoryEntry& entry)
{
    std::string text = "incorrect local header always <local value>[<directory value>]\n";
    text += std::string(284, ' ');
    text += "crc32, compressedsize, uncompressed, compressmethod, filename \n";
    auto line = [&text](const std::string& local, const std::string& directory) {
        text += local + "[" + directory + "]\n";
    };
    line(std::to_string(crc), std::to_string(entry.mCrc32));
    line(std::to_string(csize), std::to_string(entry.mCompressedSize));
    line(std::to_string(usize), std::to_string(entry.mUncompressedSize));
    line(std::to_string(method), std::to_string(entry.mCompressionMethod));
    line(name, entry.mName);
    return text;
}

// From just after the first local header's signature: walks the local headers to find where
// the central directory starts (returned), then its headers, and leaves the cursor after the
// end record's signature.
std::uint64_t SkipToEndRecord(ZipInputCursor& c)
{
    // The caller has already consumed and checked the first signature, so the loop starts as if it
    // had just been read.
    std::uint32_t signature = kLocalHeaderSignature;
    while (signature == kLocalHeaderSignature) {
        const char* what = "a local file header";
        // Passes over version, flags, method, time, date and CRC (five fields of 2 bytes and one
        // of 4) to reach the compressed size.
        c.Skip(14, what);
        const std::uint32_t compressedSize = c.U32(what);
        c.Skip(4, what);
        const std::uint16_t nameLength = c.U16(what);
        const std::uint16_t extraLength = c.U16(what);
        c.Skip(std::uint64_t(nameLength) + extraLength, what);
        // The walk trusts the local header's compressed size and expects entries back to back.
        // Anything else found after the data ends the loop, and is refused below unless it is a
        // directory or end signature.
        c.Skip(compressedSize, "the data of an entry");
        signature = c.U32("the zip data after an entry");
    }
    // The signature that ended the loop is already consumed, hence the 4 bytes back. One entry
    // with a 5-byte name, 10 data bytes and no extra field puts the directory at 45.
    const std::uint64_t directoryStart = c.Position() - 4;

    while (signature == kDirectorySignature) {
        const char* what = "a central directory header";
        // From the version made by to the uncompressed size. The 12 bytes skipped after the three
        // lengths are the disk number, both attribute fields and the local header offset.
        c.Skip(24, what);
        const std::uint16_t nameLength = c.U16(what);
        const std::uint16_t extraLength = c.U16(what);
        const std::uint16_t commentLength = c.U16(what);
        c.Skip(12 + std::uint64_t(nameLength) + extraLength + commentLength, what);
        signature = c.U32("the zip data after a central directory header");
    }
    if (signature != kEndSignature)
        ThrowZipError("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature),
                      __FILE__, __LINE__);
    return directoryStart;
}

// The end of central directory record: one disk only; returns the number of entries.
std::uint16_t ReadEndRecord(ZipInputCursor& c, std::uint64_t directoryStart)
{
    const char* what = "the end of central directory record";
    const std::uint16_t disk = c.U16(what);
    const std::uint16_t directoryDisk = c.U16(what);
    if (disk != 0 || directoryDisk != 0)
        ThrowZipError("We dont support more than one disk, this disk id is " + std::to_string(disk) +
                          "the central dir records start on disk " + std::to_string(directoryDisk),
                      __FILE__, __LINE__);
    // Entries on this disk and entries in the whole archive: with a single disk they must agree.
    const std::uint16_t count = c.U16(what);
    const std::uint16_t total = c.U16(what);
    if (count != total)
        ThrowZipError("We dont support more than one disk, this disk id is ", __FILE__, __LINE__);
    c.U32(what); // directory size, not used
    const std::uint32_t directoryOffset = c.U32(what);
    // A wrong offset is only logged: Read goes on with the position found by walking the entries.
    if (directoryOffset != directoryStart)
        CLog::GetInstance()->Error("common", "the position of the central directory computed by parsing the file and "
                                             "the one using the end central dir are different");
    return count;
}

} // namespace

// Hours go in bits 11 to 15, minutes in 5 to 10 and half seconds in 0 to 4. 13:45:30 gives 26624 +
// 1440 + 15 = 28079; an odd second is rounded down.
std::uint16_t ZipFile::DosTime(const std::tm& local)
{
    return static_cast<std::uint16_t>((local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2) & 0xFFFF);
}

// The format counts years from 1980 and months from 1, while std::tm counts from 1900 and 0. A
// tm_year of 120, tm_mon of 2 and tm_mday of 15 give 20480 + 96 + 15 = 20591.
std::uint16_t ZipFile::DosDate(const std::tm& local)
{
    return static_cast<std::uint16_t>(((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday) &
                                      0xFFFF);
}

// Takes the stream's whole content from its beginning, wherever it was positioned. Every refusal
// comes before the two containers are touched, so false means the archive is as it was.
bool ZipFile::AddFile(const std::string& name, std::istream& data)
{
    CLog* log = CLog::GetInstance();
    // The bytes are keyed by name alone, so two entries of one name could not keep different
    // contents.
    if (mDatas.count(name) != 0) {
        log->Warning("common", "This file ", name, " is already in the ZipFile");
        return false;
    }
    // Beyond the format's field widths the archive would be unreadable: refuse instead of cutting.
    if (name.size() > kMax16) {
        log->Warning("common", "This file name is too long for a zip entry (", name.size(), " bytes)");
        return false;
    }
    // The end record counts entries in 16 bits: the 65535th is still accepted, the next one is
    // not.
    if (mDirectoryEntries.size() >= kMax16) {
        log->Warning("common", "This ZipFile is full, the file ", name, " is not added");
        return false;
    }

    // Computes where Write will put the new local header, by the same sum Write uses. With "a" of
    // 10 bytes and "bb" of 20 already held, it is 41 + 52 = 93.
    std::uint64_t offset = 0;
    for (const DirectoryEntry& entry : mDirectoryEntries) {
        const auto found = mDatas.find(entry.mName);
        if (found == mDatas.end()) {
            log->Warning("common", "This file ", entry.mName, " is in the directories entry but not in the data map");
            return false;
        }
        offset += kLocalHeaderSize + entry.mName.size() + found->second.size();
    }

    // The whole content, read through the stream buffer so that the stream's flags stay untouched.
    std::streambuf* buffer = data.rdbuf();
    const std::streampos failed(std::streamoff(-1));
    const std::streampos end = buffer ? buffer->pubseekoff(0, std::ios_base::end, std::ios_base::in) : failed;
    // A null buffer leaves `end` equal to `failed`, so the test stops before dereferencing it.
    // Otherwise the seek back to 0 is needed because finding the length left the position at the
    // end.
    if (end == failed || buffer->pubseekpos(0, std::ios_base::in) != std::streampos(0)) {
        log->Warning("common", "This file ", name, " cannot be read from its stream");
        return false;
    }
    const std::uint64_t length = static_cast<std::uint64_t>(std::streamoff(end));
    // The sum is the end of the new entry, which is also where the directory would start, so both
    // offsets stay within 32 bits. It is computed in 64 bits and cannot wrap.
    if (length > kMax32 || offset + kLocalHeaderSize + name.size() + length > kMax32) {
        log->Warning("common", "This file ", name, " does not fit in the ZipFile, the archive would reach 4 GiB");
        return false;
    }
    std::string bytes(static_cast<std::size_t>(length), '\0');
    std::uint64_t done = 0;
    // sgetn may deliver less than asked, so the rest is requested again. Getting nothing means the
    // stream is shorter than its end position said. An empty stream skips the loop and becomes an
    // entry of zero bytes.
    while (done < length) {
        const std::streamsize got = buffer->sgetn(bytes.data() + done, static_cast<std::streamsize>(length - done));
        if (got <= 0) {
            log->Warning("common", "This file ", name, " cannot be read from its stream");
            return false;
        }
        done += static_cast<std::uint64_t>(got);
    }

    // The entry is stamped with the moment it is added, not with a time of the source file.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) {
        log->Error("internal", "error retrieving localtime ", ZEM_LOG_LOCATION);
        return false;
    }

    DirectoryEntry entry;
    entry.mCompressedSize = static_cast<std::uint32_t>(length);
    entry.mUncompressedSize = static_cast<std::uint32_t>(length);
    entry.mLastModTime = DosTime(local);
    entry.mLastModDate = DosDate(local);
    // Must come before the bytes are moved into mDatas below.
    entry.mCrc32 = Crc32(bytes.data(), length);
    entry.mName = name;
    entry.mLocalHeaderOffset = static_cast<std::uint32_t>(offset);
    mDatas.emplace(name, std::move(bytes));
    // Appending at the end keeps the offset true, since it was summed over all the records before
    // this one.
    mDirectoryEntries.push_back(std::move(entry));
    return true;
}

void ZipFile::WriteLocalHeader(const DirectoryEntry& entry, std::ostream& out) const
{
    Put32(out, kLocalHeaderSignature);
    PutSharedFields(out, entry);
    Put16(out, 0); // the local header never carries the extra field
    out.write(entry.mName.data(), static_cast<std::streamsize>(entry.mName.size()));
}

// Emits the 46 fixed bytes, then name, extra field and comment in the order in which their lengths
// were announced; a reader has only those lengths to tell them apart.
std::ostream& ZipFile::WriteDirectoryEntry(std::ostream& out, const DirectoryEntry& entry) const
{
    Put32(out, kDirectorySignature);
    Put16(out, entry.mVersionMadeBy);
    PutSharedFields(out, entry);
    Put16(out, entry.mExtraField.size());
    Put16(out, entry.mComment.size());
    Put16(out, entry.mDiskNumberStart);
    Put16(out, entry.mInternalAttributes);
    Put32(out, entry.mExternalAttributes);
    Put32(out, entry.mLocalHeaderOffset);
    out.write(entry.mName.data(), static_cast<std::streamsize>(entry.mName.size()));
    out.write(entry.mExtraField.data(), static_cast<std::streamsize>(entry.mExtraField.size()));
    out.write(entry.mComment.data(), static_cast<std::streamsize>(entry.mComment.size()));
    return out;
}

std::ostream& ZipFile::Write(std::ostream& out) const
{
    // The offsets in the records count from the start of the stream, so writing has to begin
    // there.
    out.seekp(0);
    // Positions are counted rather than asked of the stream, which may not tell once it failed.
    std::uint64_t position = 0;
    for (const DirectoryEntry& entry : mDirectoryEntries) {
        WriteLocalHeader(entry, out);
        const auto found = mDatas.find(entry.mName);
        // Found only after this entry's header went out, so the exception leaves a partial archive
        // in the stream.
        if (found == mDatas.end())
            ThrowZipError("ZipFile is corrupted, a directory entry does not exist in datas", __FILE__, __LINE__);
        out.write(found->second.data(), static_cast<std::streamsize>(found->second.size()));
        position += kLocalHeaderSize + entry.mName.size() + found->second.size();
    }
    // For a single entry "a" of 10 bytes the directory starts at 41 and takes 47 bytes, so the end
    // record begins at 88.
    const std::uint64_t directoryStart = position;
    for (const DirectoryEntry& entry : mDirectoryEntries) {
        WriteDirectoryEntry(out, entry);
        position += kDirectoryHeaderSize + entry.mName.size() + entry.mExtraField.size() + entry.mComment.size();
    }
    Put32(out, kEndSignature);
    // Both disk numbers are 0 and both counts equal, as ReadEndRecord demands; the last zero says
    // that no archive comment follows.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, mDirectoryEntries.size());
    Put16(out, mDirectoryEntries.size());
    Put32(out, position - directoryStart);
    Put32(out, directoryStart);
    Put16(out, 0);
    // A failed stream ignores further writes and keeps its state, so one test at the end covers
    // them all. The caller sees the failure only in the returned stream.
    if (!out)
        CLog::GetInstance()->Error("common", "ZipFile could not be written, the output stream failed");
    return out;
}

ZipFile::DirectoryEntry& ZipFile::ReadDirectoryEntry(DirectoryEntry& entry, std::istream& in) const
{
    ZipInputCursor cursor(in.rdbuf());
    return ReadDirectoryEntry(entry, cursor);
}

// Reads the fields in their order on disk, so the statements cannot be rearranged. A wrong
// signature throws before `entry` is touched, while input ending later can leave it half filled;
// Read therefore passes a fresh one.
ZipFile::DirectoryEntry& ZipFile::ReadDirectoryEntry(DirectoryEntry& entry, ZipInputCursor& in) const
{
    const char* what = "a central directory header";
    const std::uint32_t signature = in.U32(what);
    if (signature != kDirectorySignature)
        ThrowZipError("incorrect file format, signature of dir central in zip file is " + std::to_string(signature),
                      __FILE__, __LINE__);
    entry.mVersionMadeBy = in.U16(what);
    entry.mVersionNeeded = in.U16(what);
    entry.mFlags = in.U16(what);
    entry.mCompressionMethod = in.U16(what);
    entry.mLastModTime = in.U16(what);
    entry.mLastModDate = in.U16(what);
    entry.mCrc32 = in.U32(what);
    entry.mCompressedSize = in.U32(what);
    entry.mUncompressedSize = in.U32(what);
    const std::uint16_t nameLength = in.U16(what);
    const std::uint16_t extraLength = in.U16(what);
    const std::uint16_t commentLength = in.U16(what);
    entry.mDiskNumberStart = in.U16(what);
    entry.mInternalAttributes = in.U16(what);
    entry.mExternalAttributes = in.U32(what);
    entry.mLocalHeaderOffset = in.U32(what);
    entry.mName = in.Bytes(nameLength, what);
    entry.mExtraField = in.Bytes(extraLength, what);
    entry.mComment = in.Bytes(commentLength, what);
    return entry;
}

// Returns the position of the entry's data and leaves the cursor there, which the callers rely on
// to read the bytes next. `limit` is the first position that no entry may reach: the directory's
// start during Read, the stream's size for a single entry. A null `regions` turns the overlap
// check off.
std::uint64_t ZipFile::CheckLocalHeader(const DirectoryEntry& entry, ZipInputCursor& in, std::uint64_t limit,
                                        std::map<std::uint64_t, std::uint64_t>* regions) const
{
    const std::uint64_t offset = entry.mLocalHeaderOffset;
    // Added in 64 bits, so an offset near 4 GiB cannot wrap to a small number. With a limit of 45,
    // offset 15 just fits and 16 is refused.
    if (offset + kLocalHeaderSize > limit)
        ThrowZipError("incorrect file format, the local header of " + entry.mName + " at offset " +
                          std::to_string(offset) + " lies outside the entries of the zip data",
                      __FILE__, __LINE__);
    const char* what = "a local file header";
    in.Seek(offset, what);
    const std::uint32_t signature = in.U32(what);
    if (signature != kLocalHeaderSignature)
        ThrowZipError("incorrect file format, signature of local header in zip file is " + std::to_string(signature),
                      __FILE__, __LINE__);
    in.Skip(4, what); // version needed and flags are not compared
    const std::uint16_t method = in.U16(what);
    in.Skip(4, what); // time and date
    const std::uint32_t crc = in.U32(what);
    const std::uint32_t compressedSize = in.U32(what);
    const std::uint32_t uncompressedSize = in.U32(what);
    const std::uint16_t nameLength = in.U16(what);
    const std::uint16_t extraLength = in.U16(what);
    const std::string name = in.Bytes(nameLength, what);
    in.Skip(extraLength, what);
    if (crc != entry.mCrc32 || compressedSize != entry.mCompressedSize || uncompressedSize != entry.mUncompressedSize ||
        method != entry.mCompressionMethod || name != entry.mName)
        ThrowZipError(MismatchMessage(crc, compressedSize, uncompressedSize, method, name, entry), __FILE__, __LINE__);
    if (method != 0)
        ThrowZipError("unsupported compression method " + std::to_string(method) + " for zip entry " + name +
                          ", only stored entries can be read",
                      __FILE__, __LINE__);
    // Stored data has one length; once this holds, either size can be used for reading.
    if (compressedSize != uncompressedSize)
        ThrowZipError("incorrect file format, the stored zip entry " + name + " holds " +
                          std::to_string(compressedSize) + " bytes but claims " + std::to_string(uncompressedSize),
                      __FILE__, __LINE__);
    const std::uint64_t start = in.Position();
    const std::uint64_t end = start + compressedSize;
    if (end > limit)
        ThrowZipError("incorrect file format, the data of " + name + " runs past the entries of the zip data", __FILE__,
                      __LINE__);
    if (regions) {
        // Entries may not share bytes (else a small archive could claim its size many times over);
        // only a record repeated for the same local header is accepted.
        auto next = regions->lower_bound(offset);
        // Held regions never overlap one another, so looking at the two neighbours is enough. With
        // 0 to 45 held, an entry from 45 to 90 is accepted, and one from 30 to 60 is refused
        // because its predecessor ends beyond 30.
        const bool same = next != regions->end() && next->first == offset && next->second == end;
        const bool overlapsNext = next != regions->end() && next->first < end && !same;
        const bool overlapsPrevious = next != regions->begin() && std::prev(next)->second > offset;
        if (overlapsNext || overlapsPrevious)
            ThrowZipError("incorrect file format, the zip entry " + name + " overlaps another entry", __FILE__,
                          __LINE__);
        if (!same)
            regions->emplace_hint(next, offset, end);
    }
    return start;
}

// Fetches one entry without touching the containers. Its record must come from the same stream;
// the directory's place is unknown here, so only the stream's size bounds the data.
std::string ZipFile::ReadEntryData(const DirectoryEntry& entry, std::istream& in) const
{
    ZipInputCursor cursor(in.rdbuf());
    CheckLocalHeader(entry, cursor, cursor.Size(), nullptr);
    std::string bytes = cursor.Bytes(entry.mCompressedSize, "the data of an entry");
    CheckCrc(entry, Crc32(bytes.data(), bytes.size()));
    return bytes;
}

// Adds the archive's entries to those already held rather than replacing them.
ZipFile& ZipFile::Read(std::istream& in)
{
    ZipInputCursor c(in.rdbuf());
    c.Seek(0, "the zip data");
    // The size is tested first so that a shorter stream brings this warning instead of a failed
    // read. An archive holding only an end record also leaves here, with nothing changed.
    if (c.Size() < 4 || c.U32("the zip data") != kLocalHeaderSignature) {
        CLog::GetInstance()->Warning("common", "there is no data in this zip, or it is corrupted");
        return *this;
    }
    // The two calls depend on the cursor: the first starts after the signature read above and
    // stops after the end record's, where the second continues.
    const std::uint64_t directoryStart = SkipToEndRecord(c);
    const std::uint16_t count = ReadEndRecord(c, directoryStart);

    c.Seek(directoryStart, "the central directory");
    // Reserve no more records than the stream can hold.
    const std::uint64_t fits = (c.Size() - directoryStart) / kDirectoryHeaderSize;
    const std::size_t first = mDirectoryEntries.size();
    // A claimed 65535 entries with 460 bytes left after the directory's start reserves room for 10
    // only.
    mDirectoryEntries.reserve(first + static_cast<std::size_t>(count < fits ? count : fits));
    for (std::uint16_t i = 0; i < count; ++i) {
        DirectoryEntry entry;
        ReadDirectoryEntry(entry, c);
        mDirectoryEntries.push_back(std::move(entry));
    }
    // Needs all the records loaded, because it moves the cursor away from the directory to each
    // local header in turn.
    ReadEntryData(c, first, directoryStart);
    return *this;
}

// The bytes of the entries from `first` on, each checked against its local header and CRC.
void ZipFile::ReadEntryData(ZipInputCursor& c, std::size_t first, std::uint64_t directoryStart)
{
    // Shared by all entries of this one archive, so each is checked against those before it.
    std::map<std::uint64_t, std::uint64_t> regions;
    std::set<std::uint32_t> verified; // local headers whose bytes passed their CRC
    for (std::size_t i = first; i < mDirectoryEntries.size(); ++i) {
        const DirectoryEntry& entry = mDirectoryEntries[i];
        CheckLocalHeader(entry, c, directoryStart, &regions);
        // Names held before this Read count as well, so their bytes are kept over those of the
        // archive.
        if (mDatas.count(entry.mName) != 0) { // a repeated name: the first one's bytes stay
            // A record repeated for one local header has that header's CRC: checked once is enough,
            // and thousands of repeats do not make the bytes be read thousands of times.
            if (verified.insert(entry.mLocalHeaderOffset).second)
                CheckCrc(entry, StreamCrc32(c, entry.mCompressedSize));
            continue;
        }
        verified.insert(entry.mLocalHeaderOffset);
        std::string bytes = c.Bytes(entry.mCompressedSize, "the data of an entry");
        CheckCrc(entry, Crc32(bytes.data(), bytes.size()));
        // Reached only after the CRC matched: bytes that fail it never enter the map.
        mDatas.emplace(entry.mName, std::move(bytes));
    }
}

} // namespace zip
} // namespace Tessoly
