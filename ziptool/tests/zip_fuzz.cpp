// A seeded mutation run over archives: reading never crashes, throws only Tessoly::CException and
// never makes an allocation that the input does not back. ZEM_ZIP_FUZZ_COUNT sets the number of
// mutated archives (CI keeps the default short; a long run is e.g. ZEM_ZIP_FUZZ_COUNT=100000).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "basictools/CException.h"
#include "basictools/tests/support/AllocationCounter.h"
#include "ziptool/src/ZipFile.h"

using Tessoly::zip::ZipFile;

namespace {

// The initializer runs during static initialization, so TESSOLY_DATA_DIR is already set when a
// test body starts. The value only records that setenv succeeded.
const bool kNoLogConf = [] { return setenv("TESSOLY_DATA_DIR", "/nonexistent-zem-zip-fuzz", 1) == 0; }();

std::string Written(const ZipFile& zip)
{
    std::ostringstream out(std::ios::binary);
    zip.Write(out);
    return out.str();
}

void Add(ZipFile& zip, const std::string& name, const std::string& bytes)
{
    std::istringstream in(bytes, std::ios::binary);
    zip.AddFile(name, in);
}

// Each seed has to be a readable archive, since the test reads them all unchanged before it
// mutates any.
std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds;
    seeds.push_back(Written(ZipFile()));

    ZipFile small;
    Add(small, "Bank_One", "22 serialization::archive 18 0 0 1.5");
    // The explicit length 8 is needed because the literal starts with a NUL and would otherwise
    // give an empty string. The data also holds the bytes of a local header signature.
    Add(small, "Bank_Two", std::string("\0\x01\x02\x03PK\x03\x04", 8));
    Add(small, "", "");
    small.mDirectoryEntries[0].mComment = "a comment";
    small.mDirectoryEntries[1].mExtraField = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9);
    seeds.push_back(Written(small));

    ZipFile many;
    for (int i = 0; i < 24; ++i)
        Add(many, "p" + std::to_string(i), std::string(static_cast<std::size_t>(i * 7), static_cast<char>('a' + i)));
    seeds.push_back(Written(many));

    ZipFile repeated = small; // one local header named by two records
    repeated.mDirectoryEntries.push_back(repeated.mDirectoryEntries[0]);
    std::string bytes = Written(repeated);
    seeds.push_back(bytes);
    return seeds;
}

// The values sit around the limits of 8, 16 and 32-bit fields and around the archive's own size:
// for 300 bytes the list holds 299, 300 and 301. With size 0, size - 1 wraps to the largest 64-bit
// value, but Put then has no byte to write.
std::uint64_t Interesting(std::mt19937_64& random, std::size_t size)
{
    const std::uint64_t values[] = {0,        1,        2,       0x7F,       0x80,       0xFF,       0x7FFF,
                                    0x8000,   0xFFFF,   0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, size,
                                    size - 1, size + 1, 30,      46,         22};
    return values[random() % (sizeof values / sizeof values[0])];
}

// Writes little-endian, as ZIP fields are, and keeps only the low bytes: 0x10000 with width 2
// becomes 00 00. Bytes past the end are dropped, so the length never changes.
void Put(std::string& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string Mutate(std::string bytes, std::mt19937_64& random)
{
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) {
        // Taken anew at each step, because an earlier step may have changed the length, even to
        // zero.
        const std::size_t size = bytes.size();
        const std::size_t at = size ? random() % size : 0;
        switch (random() % 9) {
        case 0:
            if (size)
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            break;
        case 1:
            if (size)
                bytes[at] = static_cast<char>(random() & 0xFF);
            break;
        case 2: Put(bytes, at, Interesting(random, size), 2); break;
        case 3: Put(bytes, at, Interesting(random, size), 4); break;
        case 4: bytes.resize(size ? random() % size : 0); break;
        case 5: bytes.insert(at, std::string(1 + random() % 40, static_cast<char>(random() & 0xFF))); break;
        case 6:
            if (size)
                bytes.erase(at, 1 + random() % 40);
            break;
        case 7:
            if (size) {
                const std::size_t from = random() % size;
                // substr returns a copy, clipped at the end, so inserting a piece of the string
                // into itself is well defined.
                bytes.insert(at, bytes.substr(from, 1 + random() % 64));
            }
            break;
        default: {
            static const char* kSignatures[] = {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06"};
            bytes.insert(at, kSignatures[random() % 3], 4);
            break;
        }
        }
    }
    return bytes;
}

// Unset, non-numeric, zero and negative values all fall back to 20000.
long FuzzCount()
{
    const char* text = std::getenv("ZEM_ZIP_FUZZ_COUNT");
    const long count = text ? std::strtol(text, nullptr, 10) : 0;
    return count > 0 ? count : 20000;
}

} // namespace

TEST(ZipFileFuzz, MutatedArchivesNeverCrashNorOverAllocate)
{
    ASSERT_TRUE(kNoLogConf);
    const std::vector<std::string> seeds = Seeds();
    for (const std::string& seed : seeds) {
        std::istringstream in(seed, std::ios::binary);
        ZipFile zip;
        ASSERT_NO_THROW(zip.Read(in));
    }
    // One generator with a fixed seed serves the whole run, so the input of iteration 500 depends
    // on the draws of all iterations before it. Replaying it means starting from zero; a larger
    // count only extends the same sequence.
    std::mt19937_64 random(20240611);
    const long count = FuzzCount();
    long read = 0;
    long refused = 0;
    for (long i = 0; i < count; ++i) {
        const std::string input = Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], random);
        std::istringstream in(input, std::ios::binary);
        ZipFile zip;
        bool whole = false;
        // Allocation accounting of the reading thread while the Read runs.
        std::size_t largest = 0;
        std::size_t total = 0;
        {
            // Opened after the input, the stream and the ZipFile exist, so their construction is
            // not counted. The figures are copied out before the scope closes.
            const Tessoly::Testing::ThreadAllocationScope counted;
            try {
                zip.Read(in);
                whole = true;
                ++read;
            } catch (const Tessoly::CException&) {
                ++refused;
            } catch (const std::exception& e) {
                FAIL() << "iteration " << i << ": unexpected exception " << e.what();
            }
            largest = counted.Largest();
            total = counted.Bytes();
        }
        // An in-memory record (about 136 bytes) stands for a 46-byte header: the record table may
        // reach three times the directory's bytes; every other allocation is below the input size.
        ASSERT_LE(largest, 3 * input.size() + 1024) << "iteration " << i << ", input " << input.size() << " bytes";
        // For a 1000-byte input the largest block may be 4024 bytes and the sum 81536. The fixed
        // parts leave room for tiny and empty inputs.
        ASSERT_LE(total, 16 * input.size() + 64 * 1024) << "iteration " << i << ", input " << input.size() << " bytes";
        // Records with the same name share one data entry, so the count is 1 for both records of
        // the repeated seed too.
        for (const ZipFile::DirectoryEntry& entry : zip.mDirectoryEntries) {
            if (whole) {
                ASSERT_EQ(zip.mDatas.count(entry.mName), 1u) << "iteration " << i;
            }
        }
    }
    // Both outcomes must occur, so the run needs a count of at least 2 to pass.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
    std::printf("fuzz: %ld archives, %ld read, %ld refused\n", count, read, refused);
}
