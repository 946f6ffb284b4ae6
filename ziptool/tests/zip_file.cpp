// ZipFile: adding, writing and reading stored entries, and every way a foreign archive can be wrong.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/tests/support/LogLines.h"
#include "basictools/tests/support/TempFolder.h"
#include "ziptool/src/ZipFile.h"

using Tessoly::zip::ZipFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// An empty data folder of its own, so that no installed "log.conf" decides what the engine does.
const Tessoly::Testing::TempDataFolder kTempDataDir("zem-zip-");
const std::string& kDataDir = kTempDataDir.Path();

// Collects what the archive logs in "common" and "internal".
class LogCapture : public Tessoly::Testing::LogLines {
public:
    // The level is a threshold: the tests also find messages that are logged as errors, such as
    // the one for a failed output stream.
    LogCapture() : LogLines("common warning\ninternal warning\n") {}
};

// Starts from zlib's initial value 0 and takes the bytes in one call, so an empty string gives 0,
// the value the round-trip test expects for its empty entry.
std::uint32_t Crc(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Appends the low 16 bits, low byte first, and drops the rest: 0x6d5d becomes the bytes 5d 6d.
void Put16(std::string& out, std::uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 comes out as 50 4b 03 04, which is "PK\x03\x04" in the
// file.
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// The caller must make sure that four bytes exist at `at`. Each char is made unsigned first,
// because a negative one would spread its sign bits over the higher bytes.
std::uint32_t Get32(const std::string& in, std::size_t at)
{
    return static_cast<std::uint8_t>(in[at]) | (static_cast<std::uint8_t>(in[at + 1]) << 8) |
           (static_cast<std::uint8_t>(in[at + 2]) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + 3])) << 24);
}

// One entry of a hand-made archive; the fields that a test bends default to a sound archive.
struct RawEntry {
    std::string name;
    std::string data;
    // Kept apart from centralExtra because the two headers of one entry may carry extra fields of
    // different lengths.
    std::string localExtra;
    std::string centralExtra;
    std::string comment;
    std::uint16_t method = 0;
    // Goes into both headers unless centralCrc is set. The 64-bit type holds every 32-bit value
    // and still leaves -1 free as the marker.
    std::int64_t crc = -1;          // -1: the real CRC
    std::int64_t centralCrc = -1;   // -1: as the local header
    // Changes only the directory record; the local header stays where Build put it.
    std::int64_t offset = -1;       // -1: where the local header really is
    // Written to both headers alike, so they still agree with each other and only the comparison
    // with the compressed size can fail.
    std::int64_t uncompressed = -1; // -1: the data size
};

RawEntry Entry(std::string name, std::string data, std::string localExtra = "", std::string centralExtra = "",
               std::string comment = "")
{
    RawEntry e;
    e.name = std::move(name);
    e.data = std::move(data);
    e.localExtra = std::move(localExtra);
    e.centralExtra = std::move(centralExtra);
    e.comment = std::move(comment);
    return e;
}

struct RawArchive {
    std::vector<RawEntry> entries;
    std::string comment;
    std::uint16_t disk = 0;
    std::uint16_t directoryDisk = 0;
    // Bends only the first of the two counts in the end record; the second is always the real
    // number of entries.
    std::int32_t countOnDisk = -1;     // -1: the number of entries
    std::int64_t directoryOffset = -1; // -1: the real one
};

// Lays the archive out in one pass over the entries for local headers and data, a second for the
// directory records, and then the end record. It is written by hand, without ZipFile, so that the
// reader is tested against bytes that its own writer did not produce.
std::string Build(const RawArchive& archive)
{
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const RawEntry& e : archive.entries) {
        // Taken before the header is appended, so it is the offset of the signature that the
        // directory record must point to.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put16(out, 0x6d5d);
        Put16(out, 0x4461);
        Put32(out, e.crc >= 0 ? static_cast<std::uint32_t>(e.crc) : Crc(e.data));
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put32(out, e.uncompressed >= 0 ? static_cast<std::uint32_t>(e.uncompressed)
                                       : static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, static_cast<std::uint32_t>(e.localExtra.size()));
        out += e.name + e.localExtra + e.data;
    }
    const std::uint32_t directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < archive.entries.size(); ++i) {
        const RawEntry& e = archive.entries[i];
        // An explicit central value wins, then the value forced on the local header, then the real
        // CRC. Setting crc alone therefore gives two headers that agree on a wrong value, while
        // centralCrc makes them differ.
        const std::uint32_t crc = e.centralCrc >= 0 ? static_cast<std::uint32_t>(e.centralCrc)
                                  : e.crc >= 0      ? static_cast<std::uint32_t>(e.crc)
                                                    : Crc(e.data);
        Put32(out, 0x02014b50);
        Put16(out, 0x031e);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put16(out, 0x6d5d);
        Put16(out, 0x4461);
        Put32(out, crc);
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put32(out, e.uncompressed >= 0 ? static_cast<std::uint32_t>(e.uncompressed)
                                       : static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, static_cast<std::uint32_t>(e.centralExtra.size()));
        Put16(out, static_cast<std::uint32_t>(e.comment.size()));
        Put16(out, 0);
        Put16(out, 1);
        Put32(out, 0x81a40000);
        Put32(out, e.offset >= 0 ? static_cast<std::uint32_t>(e.offset) : offsets[i]);
        out += e.name + e.centralExtra + e.comment;
    }
    // Must be computed before the end record is appended, since it is the growth of `out` since
    // the directory began.
    const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directory;
    const std::uint16_t count = static_cast<std::uint16_t>(archive.entries.size());
    Put32(out, 0x06054b50);
    Put16(out, archive.disk);
    Put16(out, archive.directoryDisk);
    Put16(out, archive.countOnDisk >= 0 ? static_cast<std::uint32_t>(archive.countOnDisk) : count);
    Put16(out, count);
    Put32(out, directorySize);
    Put32(out, archive.directoryOffset >= 0 ? static_cast<std::uint32_t>(archive.directoryOffset) : directory);
    Put16(out, static_cast<std::uint32_t>(archive.comment.size()));
    out += archive.comment;
    return out;
}

std::string WriteArchive(const ZipFile& zip)
{
    std::ostringstream out(std::ios::binary);
    zip.Write(out);
    return out.str();
}

ZipFile ReadArchive(const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    ZipFile zip;
    zip.Read(in);
    return zip;
}

// Returns the message of a rejected archive. An accepted one gives "no error", which makes a
// prefix check fail with readable text; exceptions of other types pass through and fail the test.
std::string ReadError(const std::string& bytes)
{
    try {
        ReadArchive(bytes);
    } catch (const Tessoly::CException& e) {
        return e.what();
    }
    return "no error";
}

bool Add(ZipFile& zip, const std::string& name, const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    return zip.AddFile(name, in);
}

// Accepts the first `capacity` bytes, then fails every write.
class LimitedBuffer : public std::streambuf {
public:
    explicit LimitedBuffer(std::size_t capacity) : mCapacity(capacity) {}
    std::string mBytes;

protected:
    // The buffer never sets up a put area, so single characters arrive here one by one and a full
    // buffer is noticed at once, not at a later flush.
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()) || mBytes.size() >= mCapacity)
            return traits_type::eof();
        mBytes += traits_type::to_char_type(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // Cannot wrap below zero, as both write functions stop at mCapacity. A short count
        // returned from here is what makes the ostream set badbit.
        const std::size_t room = mCapacity - mBytes.size();
        const std::size_t take = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
        mBytes.append(s, take);
        return static_cast<std::streamsize>(take);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        // Only a seek to the start before the first byte succeeds. Asking for the current position
        // fails, so a writer cannot depend on tellp with this buffer.
        return off == 0 && dir == std::ios_base::beg && mBytes.empty() ? pos_type(0) : pos_type(off_type(-1));
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    std::size_t mCapacity;
};

// The length is spelled out because the text begins with a NUL, where a plain literal would end.
// It also holds a local header signature, which would mislead a reader that searches for
// signatures instead of using the sizes.
const std::string kBinary("\0\x01\xff\x7f PK\x03\x04 text", 14);

} // namespace

TEST(ZipFileWrite, EmptyArchiveIsTheEndRecordOnlyAndReadsBackEmpty)
{
    LogCapture log;
    const std::string bytes = WriteArchive(ZipFile());
    // The 22 bytes are the signature followed by 18 zero bytes: no disks, no entries, no directory
    // size or offset, and no comment.
    EXPECT_EQ(bytes, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const ZipFile back = ReadArchive(bytes);
    EXPECT_TRUE(back.mDatas.empty());
    EXPECT_TRUE(back.mDirectoryEntries.empty());
    EXPECT_THAT(log.Text(), HasSubstr("there is no data in this zip, or it is corrupted"));
    // Input shorter than a signature is treated like any stream without a local header: the
    // archive stays empty and nothing is thrown.
    EXPECT_TRUE(ReadArchive("").mDatas.empty());
    EXPECT_TRUE(ReadArchive("PK").mDatas.empty());
}

TEST(ZipFileAdd, EntriesKeepTheirAddOrderAndRoundTrip)
{
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "bank/b", kBinary));
    ASSERT_TRUE(Add(zip, "Alpha", "first"));
    ASSERT_TRUE(Add(zip, "alpha", ""));
    ASSERT_EQ(zip.mDirectoryEntries.size(), 3u);
    // Refers into the vector, so it is taken after the last Add; a further one could reallocate
    // the records and leave it dangling.
    const ZipFile::DirectoryEntry& b = zip.mDirectoryEntries[0];
    EXPECT_EQ(b.mCrc32, Crc(kBinary));
    EXPECT_EQ(b.mCompressedSize, kBinary.size());
    EXPECT_EQ(b.mUncompressedSize, kBinary.size());
    EXPECT_EQ(b.mCompressionMethod, 0);
    EXPECT_EQ(b.mLocalHeaderOffset, 0u);
    // A local header takes 30 bytes plus the name and the data. With 14 bytes in kBinary the
    // second entry starts at 30 + 6 + 14 = 50, and the third at 50 + 30 + 5 + 5 = 90.
    EXPECT_EQ(zip.mDirectoryEntries[1].mLocalHeaderOffset, 30u + 6 + kBinary.size());
    EXPECT_EQ(zip.mDirectoryEntries[2].mLocalHeaderOffset, 30u + 6 + kBinary.size() + 30 + 5 + 5);
    EXPECT_EQ(zip.mDirectoryEntries[2].mCrc32, 0u); // an empty entry

    const std::string bytes = WriteArchive(zip);
    for (const ZipFile::DirectoryEntry& e : zip.mDirectoryEntries)
        EXPECT_EQ(Get32(bytes, e.mLocalHeaderOffset), 0x04034b50u) << e.mName;
    const ZipFile back = ReadArchive(bytes);
    EXPECT_EQ(back.mDatas, zip.mDatas);
    ASSERT_EQ(back.mDirectoryEntries.size(), 3u);
    EXPECT_EQ(back.mDirectoryEntries[0].mName, "bank/b");
    EXPECT_EQ(back.mDirectoryEntries[1].mName, "Alpha");
    EXPECT_EQ(back.mDirectoryEntries[2].mLastModDate, zip.mDirectoryEntries[2].mLastModDate);
    // The walk over the data map is byte-wise: upper-case names before lower-case ones.
    std::vector<std::string> walk;
    for (const auto& item : back.mDatas)
        walk.push_back(item.first);
    EXPECT_EQ(walk, (std::vector<std::string>{"Alpha", "alpha", "bank/b"}));
    // Writing what was read must give identical bytes, which also covers the header fields that
    // are not compared one by one above.
    EXPECT_EQ(WriteArchive(back), bytes);
}

TEST(ZipFileAdd, TakesTheWholeStreamAndLeavesItsFlagsAlone)
{
    std::istringstream in("0123456789", std::ios::binary);
    in.seekg(6);
    // Has to follow seekg, which clears eofbit. The stream is now both in the middle and at "end
    // of file", and AddFile must still take all ten bytes.
    in.setstate(std::ios::eofbit);
    ZipFile zip;
    ASSERT_TRUE(zip.AddFile("digits", in));
    EXPECT_EQ(zip.mDatas.at("digits"), "0123456789");
    EXPECT_EQ(in.rdstate(), std::ios::eofbit);
    // Asks the buffer directly, because tellg on a stream with eofbit set would fail and set
    // failbit.
    EXPECT_EQ(in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in), std::streampos(10));
}

TEST(ZipFileAdd, ASecondEntryOfTheSameNameIsRefused)
{
    LogCapture log;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "preset", "first"));
    EXPECT_FALSE(Add(zip, "preset", "second"));
    // The refused call must change neither container: the first bytes stay and no second record
    // appears.
    EXPECT_EQ(zip.mDatas.at("preset"), "first");
    EXPECT_EQ(zip.mDirectoryEntries.size(), 1u);
    EXPECT_THAT(log.Text(), HasSubstr("This file preset is already in the ZipFile"));
}

TEST(ZipFileAdd, RefusesWhatTheFormatCannotHoldAndBrokenRecords)
{
    LogCapture log;
    ZipFile zip;
    EXPECT_FALSE(Add(zip, std::string(65536, 'n'), "x"));
    EXPECT_THAT(log.Text(), HasSubstr("This file name is too long for a zip entry (65536 bytes)"));
    // The name length is a 16-bit field, so 65535 bytes is the longest name that fits and the
    // 65536 above is the first that does not.
    EXPECT_TRUE(Add(zip, std::string(65535, 'n'), "x"));

    ZipFile broken;
    ASSERT_TRUE(Add(broken, "kept", "1"));
    // Breaks the rule that every record has its bytes in mDatas. AddFile must notice this and
    // refuse before it adds anything to either container.
    broken.mDatas.clear();
    EXPECT_FALSE(Add(broken, "next", "2"));
    EXPECT_THAT(log.Text(), HasSubstr("This file kept is in the directories entry but not in the data map"));
    EXPECT_EQ(broken.mDatas.count("next"), 0u);
    EXPECT_EQ(broken.mDirectoryEntries.size(), 1u);
}

TEST(ZipFileAdd, DosTimeAndDate)
{
    std::tm t{};
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 59;
    t.tm_year = 2014 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 1;
    // 13 << 11 is 26624, 45 << 5 is 1440, and 59 / 2 is 29, together 28093. Seconds are stored in
    // steps of two, so the odd second is lost.
    EXPECT_EQ(ZipFile::DosTime(t), 28093);
    // Years count from 1980 and tm_mon from 0: 34 << 9 is 17408, month 3 << 5 is 96, and day 1
    // makes 17505.
    EXPECT_EQ(ZipFile::DosDate(t), 17505);
    t.tm_year = 1979 - 1900; // before the DOS epoch: the field wraps modulo 65536
    t.tm_mon = 0;
    // The year part is -1, or -512 after the shift; with 32 for January and 1 for the day the
    // field wraps to 65057.
    EXPECT_EQ(ZipFile::DosDate(t), (65536 - 512 + 32 + 1) & 0xFFFF);
}

TEST(ZipFileRead, ForeignLayouts)
{
    LogCapture log;
    RawArchive archive;
    // Nine extra bytes stand in the local header and none in the directory record. The start of
    // the data must come from the local length; the central one would place it nine bytes too
    // early.
    archive.entries.push_back(
        Entry("one", "first bytes", std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9), "", "a note"));
    archive.entries.push_back(Entry("two", kBinary, "", std::string("xy\x02\x00zz", 6), ""));
    // Ends with the signature of an end record, so a reader that searched backwards for it would
    // stop inside the comment.
    archive.comment = "archive comment PK\x05\x06";

    const ZipFile zip = ReadArchive(Build(archive));
    ASSERT_EQ(zip.mDatas.size(), 2u);
    EXPECT_EQ(zip.mDatas.at("one"), "first bytes");
    EXPECT_EQ(zip.mDatas.at("two"), kBinary);
    EXPECT_EQ(zip.mDirectoryEntries[0].mComment, "a note");
    EXPECT_EQ(zip.mDirectoryEntries[0].mVersionMadeBy, 0x031e);
    EXPECT_EQ(zip.mDirectoryEntries[0].mExternalAttributes, 0x81a40000u);
    EXPECT_EQ(zip.mDirectoryEntries[1].mExtraField, std::string("xy\x02\x00zz", 6));

    // Written again: central extras and comments stay, local headers lose their extra field.
    const std::string rewritten = WriteArchive(zip);
    EXPECT_EQ(rewritten.find("UT\x05"), std::string::npos);
    EXPECT_NE(rewritten.find("a note"), std::string::npos);

    // A directory offset that disagrees with the scan is logged; the scanned position is used.
    archive.directoryOffset = 12345;
    EXPECT_EQ(ReadArchive(Build(archive)).mDatas.size(), 2u);
    EXPECT_THAT(log.Text(), HasSubstr("the position of the central directory computed by parsing the file and the one "
                                      "using the end central dir are different"));

    // A name twice: both records stay, the first bytes are kept.
    RawArchive twice;
    twice.entries.push_back(Entry("same", "first"));
    twice.entries.push_back(Entry("same", "second"));
    const ZipFile both = ReadArchive(Build(twice));
    // This differs from AddFile, which refuses a repeated name. After such a read there are more
    // records than names in the map.
    EXPECT_EQ(both.mDirectoryEntries.size(), 2u);
    EXPECT_EQ(both.mDatas.at("same"), "first");
}

TEST(ZipFileRead, MalformedArchivesThrowWithTheirReason)
{
    LogCapture log;
    const RawEntry a = Entry("a", "alpha");
    const RawEntry b = Entry("b", "bravo");
    // Each call starts from a fresh two-entry archive and applies one change before building, so
    // no case is affected by another.
    auto with = [&](auto change) {
        RawArchive archive;
        archive.entries = {a, b};
        change(archive);
        return Build(archive);
    };
    const std::string good = with([](RawArchive&) {});
    const std::size_t end = good.find(std::string("PK\x05\x06", 4));

    std::string noEnd = good;
    // Turns the signature into 0x07054b50, which is the 117787472 in the expected message.
    noEnd[end + 3] = 0x07;
    std::string moreRecords = good; // the end record claims 3 entries, the directory holds 2
    // Offsets 8 and 10 are the low bytes of the two entry counts. Both change, since unequal
    // counts would be refused with a different message. The reader then takes the end record for a
    // third directory record and reports its signature 0x06054b50, which is 101010256.
    moreRecords[end + 8] = 3;
    moreRecords[end + 10] = 3;

    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // The messages are prefixes, as some go on with values that are not fixed here. In the CRC and
    // size cases both headers carry the same wrong value, so the comparison of the headers passes
    // and the later check is the one that fails.
    const Case cases[] = {
        {"no end record", noEnd, "incorrect file format, signature of end dir central in zip file is 117787472"},
        {"more records than the directory", moreRecords,
         "incorrect file format, signature of dir central in zip file is 101010256"},
        {"second disk", with([](RawArchive& r) { r.disk = 1; }),
         "We dont support more than one disk, this disk id is 1the central dir records start on disk 0"},
        {"directory on another disk", with([](RawArchive& r) { r.directoryDisk = 2; }),
         "We dont support more than one disk, this disk id is 0the central dir records start on disk 2"},
        {"counts differ", with([](RawArchive& r) { r.countOnDisk = 1; }),
         "We dont support more than one disk, this disk id is ("},
        {"record points at no header", with([](RawArchive& r) { r.entries[1].offset = 2; }),
         "incorrect file format, signature of local header in zip file is "},
        {"record points past the entries", with([](RawArchive& r) { r.entries[1].offset = 0x7fffffff; }),
         "incorrect file format, the local header of b at offset 2147483647 lies outside the entries"},
        {"deflated entry", with([](RawArchive& r) { r.entries[0].method = 8; }),
         "unsupported compression method 8 for zip entry a, only stored entries can be read"},
        {"bad CRC", with([](RawArchive& r) { r.entries[1].crc = 1234; }), "incorrect zip entry b, its CRC-32 is "},
        {"stored sizes differ", with([](RawArchive& r) { r.entries[0].uncompressed = 99; }),
         "incorrect file format, the stored zip entry a holds 5 bytes but claims 99"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(ReadError(c.bytes), StartsWith(c.message)) << c.what;
    EXPECT_THAT(log.Text(), HasSubstr("unsupported compression method 8"));

    // A local header that disagrees with its record lists all five pairs.
    const std::string mismatch = ReadError(with([](RawArchive& r) { r.entries[0].centralCrc = 7; }));
    // Only the text before the first parenthesis is compared. The local value stands first, so the
    // real CRC of "alpha" precedes the 7 from the directory.
    EXPECT_EQ(mismatch.substr(0, mismatch.find('(')),
              "incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
                  "crc32, compressedsize, uncompressed, compressmethod, filename \n" + std::to_string(Crc("alpha")) +
                  "[7]\n5[5]\n5[5]\n0[0]\na[a]\n");
}

TEST(ZipFileRead, OverlappingEntriesAreRefused)
{
    // Entry "outer" holds a whole stored archive member "inner" inside its data; both records are
    // sound on their own, but together they would claim the same bytes twice.
    std::string inner;
    Put32(inner, 0x04034b50);
    Put16(inner, 20);
    Put16(inner, 0);
    Put16(inner, 0);
    // Covers the time and date fields in one go. They differ from the directory record, which does
    // no harm because the header comparison covers only CRC, both sizes, method and name.
    Put32(inner, 0);
    Put32(inner, Crc("x"));
    Put32(inner, 1);
    Put32(inner, 1);
    Put16(inner, 5);
    Put16(inner, 0);
    inner += "innerx";
    RawArchive archive;
    archive.entries.push_back(Entry("outer", inner));
    archive.entries.push_back(Entry("inner", "x"));
    // The data of "outer" starts after its 30 header bytes and 5 name bytes, so offset 35 is
    // exactly the header built by hand above.
    archive.entries[1].offset = 30 + 5; // inside the data of "outer"
    std::string bytes = Build(archive);
    // Drop the real local header of "inner" so that the scan still ends at the directory.
    const std::size_t second = 30 + 5 + inner.size();
    // The member takes 30 + 5 + 1 = 36 bytes, so the first entry ends at 35 + 36 = 71. Removing
    // the 36 bytes there makes the directory start at 71.
    bytes.erase(second, 30 + 5 + 1);
    const std::size_t end = bytes.find(std::string("PK\x05\x06", 4));
    const std::uint32_t directory = static_cast<std::uint32_t>(second);
    // Rewrites the directory offset, 16 bytes into the end record, low byte first, because the
    // removal moved the directory forward.
    for (int i = 0; i < 4; ++i)
        bytes[end + 16 + i] = static_cast<char>((directory >> (8 * i)) & 0xFF);
    EXPECT_THAT(ReadError(bytes), StartsWith("incorrect file format, the zip entry inner overlaps another entry"));
}

TEST(ZipFileRead, EveryTruncationThrowsAndNeverCrashes)
{
    RawArchive archive;
    archive.entries.push_back(Entry("one", "first bytes", std::string("EX\x01\x00z", 5), "", "note"));
    archive.entries.push_back(Entry("two", kBinary));
    archive.comment = "c";
    const std::string bytes = Build(archive);
    // The archive comment and its length are never read: the data ends with the directory offset.
    const std::size_t needed = bytes.size() - 1 - 2;
    // Starts at 4 because a shorter piece lacks a complete signature and would only be ignored
    // with a warning, giving "no error".
    for (std::size_t length = 4; length < needed; ++length)
        EXPECT_THAT(ReadError(bytes.substr(0, length)), StartsWith("incorrect ")) << "length " << length;
    EXPECT_EQ(ReadArchive(bytes.substr(0, needed)).mDatas.size(), 2u);
}

TEST(ZipFileRead, NamesAreDataNotPaths)
{
    ZipFile zip;
    // The explicit length of 8 keeps the NUL and what follows it in the name. The empty name is an
    // ordinary key as well.
    const std::vector<std::string> names = {"../../escape", "/absolute", "back\\slash", std::string("nul\0byte", 8),
                                            ""};
    for (const std::string& name : names)
        ASSERT_TRUE(Add(zip, name, "data of " + name));
    const ZipFile back = ReadArchive(WriteArchive(zip));
    for (const std::string& name : names)
        EXPECT_EQ(back.mDatas.at(name), "data of " + name);
    // Opens the first name as a real path: neither adding nor reading may have created a file
    // there.
    std::ifstream escaped("../../escape");
    EXPECT_FALSE(escaped.good());
}

TEST(ZipFileWrite, AFailedStreamIsReported)
{
    LogCapture log;
    ZipFile zip;
    ASSERT_TRUE(Add(zip, "entry", std::string(1000, 'x')));
    const std::size_t whole = WriteArchive(zip).size();
    // The four limits stop the output before the first byte, inside the local header, inside the
    // 1000 data bytes, and one byte before the end, so even a loss in the last field must show in
    // the stream state.
    for (std::size_t capacity : {std::size_t(0), std::size_t(10), std::size_t(500), whole - 1}) {
        LimitedBuffer buffer(capacity);
        std::ostream out(&buffer);
        EXPECT_FALSE(zip.Write(out).good()) << capacity;
    }
    // Exactly enough room: one byte more than the largest failing capacity has to succeed, with
    // the same bytes as an unlimited stream.
    LimitedBuffer roomy(whole);
    std::ostream fits(&roomy);
    EXPECT_TRUE(zip.Write(fits).good());
    EXPECT_EQ(roomy.mBytes, WriteArchive(zip));
    EXPECT_THAT(log.Text(), HasSubstr("ZipFile could not be written, the output stream failed"));

    // Works on a copy so that `zip` stays intact. A record without bytes is an inconsistent
    // archive, not a stream failure, and is therefore reported by an exception instead of the
    // stream state.
    ZipFile broken = zip;
    broken.mDatas.clear();
    std::ostringstream out;
    try {
        broken.Write(out);
        ADD_FAILURE() << "no exception";
    } catch (const Tessoly::CException& e) {
        EXPECT_THAT(e.what(), StartsWith("ZipFile is corrupted, a directory entry does not exist in datas("));
    }
}
