#pragma once
// An in-memory ZIP archive of stored (uncompressed) entries, as the preset banks exchange them:
// built from named byte streams and written in one pass, or filled from an archive stream.
// Archives read are outside input: every size, offset and length is checked against the stream
// before it is used, and entry names are plain data (nothing here ever treats one as a path).
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Tessoly {
namespace zip {

class ZipInputCursor;

class ZipFile {
public:
    // One entry's central directory fields, in archive order.
    struct DirectoryEntry {
        std::uint16_t mVersionMadeBy = 0;
        std::uint16_t mVersionNeeded = 0;
        std::uint16_t mFlags = 0;
        std::uint16_t mCompressionMethod = 0; // 0: stored, the only method read
        std::uint16_t mLastModTime = 0;       // DOS format
        std::uint16_t mLastModDate = 0;       // DOS format
        std::uint32_t mCrc32 = 0;
        std::uint32_t mCompressedSize = 0;
        std::uint32_t mUncompressedSize = 0;
        std::uint16_t mDiskNumberStart = 0;
        std::uint16_t mInternalAttributes = 0;
        std::uint32_t mExternalAttributes = 0;
        std::uint32_t mLocalHeaderOffset = 0;
        std::string mName;
        std::string mExtraField;
        std::string mComment;
    };

    // Adds the whole content of `data` (whatever its position) as a stored entry. False, with a
    // warning, when the name is present already or the entry would not fit the format.
    bool AddFile(const std::string& name, std::istream& data);

    // Writes the archive from position 0 of `out`. A stream that fails is logged as an error and
    // left failed, so the caller sees it in the returned stream's state.
    std::ostream& Write(std::ostream& out) const;

    // Adds the entries of the archive at position 0 of `in`. A stream that does not begin with a
    // local file header leaves the archive unchanged with a warning; a malformed, truncated or
    // compressed archive, or an entry whose CRC does not match, throws Tessoly::CException.
    ZipFile& Read(std::istream& in);

    // One local file header / central directory header as written.
    void WriteLocalHeader(const DirectoryEntry& entry, std::ostream& out) const;
    std::ostream& WriteDirectoryEntry(std::ostream& out, const DirectoryEntry& entry) const;
    // The central directory header at the stream's current position.
    DirectoryEntry& ReadDirectoryEntry(DirectoryEntry& entry, std::istream& in) const;
    // The bytes of an entry, after its local header has been checked against the record.
    std::string ReadEntryData(const DirectoryEntry& entry, std::istream& in) const;

    // The DOS time and date fields of a local broken-down time.
    static std::uint16_t DosTime(const std::tm& local);
    static std::uint16_t DosDate(const std::tm& local);

    // Entry name -> bytes, ordered byte-wise by name; the bank import walks it.
    std::map<std::string, std::string> mDatas;
    // One record per entry in archive order; every name has its bytes in mDatas.
    std::vector<DirectoryEntry> mDirectoryEntries;

private:
    DirectoryEntry& ReadDirectoryEntry(DirectoryEntry& entry, ZipInputCursor& in) const;
    void ReadEntryData(ZipInputCursor& in, std::size_t first, std::uint64_t directoryStart);
    // Checks the local header and returns where the entry's bytes start; `limit` is where the
    // local headers end. Entries must not overlap: `regions` holds those accepted so far.
    std::uint64_t CheckLocalHeader(const DirectoryEntry& entry, ZipInputCursor& in, std::uint64_t limit,
                                   std::map<std::uint64_t, std::uint64_t>* regions) const;
};

} // namespace zip
} // namespace Tessoly
