/*
 * Tests preset identity, equality and the text archive format. Read and Write wrap the stream
 * functions in strings, and Warm supplies the reference preset that fixed texts are compared with
 * and mutations start from. A refused archive means an archive_exception from
 * ReadPresetFromStream, and IsReadablePresetArchive has to agree where it is asked. The last tests
 * also measure the largest single allocation, to catch a forged length or count that makes the
 * reader reserve far more memory than the input justifies.
 */
#include "jucetessolylib/src/Preset/PresetArchive.h"
#include "jucetessolylib/src/Preset/PresetData.h"

#include "basictools/tests/support/AllocationCounter.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>
#include <sstream>

using namespace Tessoly::JuceTessolyLib;

namespace {

PresetData Read(const std::string& text)
{
    std::istringstream in(text);
    PresetData p;
    ReadPresetFromStream(p, in);
    return p;
}

std::string Write(const PresetData& p)
{
    std::ostringstream out;
    WritePresetToStream(out, p);
    return out.str();
}

// Keep these values in step with the texts spelled out in the archive tests below. 0.5 and 1 are
// exact in binary, so comparing them after a round trip does not depend on how many digits are
// printed.
PresetData Warm()
{
    PresetData p;
    p.mId = PresetDataId("Jazz", "Warm", "Lead");
    p.mHostValues = {{"Drive", 0.5f}, {"Volume", 1.f}};
    p.mInternalValues = {{"Label", "abc"}};
    return p;
}

} // namespace

TEST(PresetDataId, TextsAndOrder)
{
    // A default identity has an empty name and bank, whose blanks stay in the text, but its type
    // is "Unknown".
    EXPECT_EQ(PresetDataId().ToString(), "p :  b :  t : Unknown (User)");
    PresetDataId warm("Jazz", "Warm", "Lead");
    warm.mIsFactory = true;
    EXPECT_EQ(warm.ToString(), "p : Warm b : Jazz t : Lead (Factory)");

    // Bank A would sort before bank Z, so the user preset can come first only if the origin is
    // compared before the bank.
    PresetDataId factoryA("A", "x", "t");
    factoryA.mIsFactory = true;
    const PresetDataId userZ("Z", "x", "t");
    EXPECT_TRUE(userZ < factoryA) << "every user preset sorts before every factory preset";
    EXPECT_TRUE(PresetDataId("Organ", "x", "t") < PresetDataId("bass", "x", "t")) << "byte order: 'O' < 'b'";
    EXPECT_TRUE(PresetDataId("Bank", "x", "t") < PresetDataId("Bank2", "x", "t"));
    EXPECT_TRUE(PresetDataId("B", "x", "a") < PresetDataId("B", "x", "b"));
    EXPECT_FALSE(PresetDataId("B", "x", "a") == PresetDataId("B", "x", "b"));
}

TEST(PresetData, EqualityIsExactAndOrderIgnoresValues)
{
    PresetData a = Warm(), b = Warm();
    EXPECT_EQ(a, b);
    // nextafter gives the closest float above 0.5. Equality has no tolerance, so even this
    // smallest step must count as a difference.
    b.mHostValues["Drive"] = std::nextafter(0.5f, 1.f);
    EXPECT_NE(a, b);
    b = a;
    b.mExtraByte2 = 1;
    EXPECT_NE(a, b);
    b = a;
    // The two now differ in a value, yet neither sorts before the other, so a sorted container
    // would treat them as the same preset.
    b.mHostValues["Drive"] = 0.1f;
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);

    PresetData multi = a;
    EXPECT_EQ(multi.ToStringWithSingles(), multi.ToString());
    multi.mSingles = {PresetDataId("Jazz", "Bass1", "Unknown"), PresetDataId("Jazz", "Top", "Unknown")};
    EXPECT_EQ(multi.ToStringWithSingles(), multi.ToString() + "\n Single - p : Bass1 b : Jazz t : Unknown (User)" +
                                               "\n Single - p : Top b : Jazz t : Unknown (User)");
}

// The two worked examples in the older archive version must keep reading.
TEST(PresetArchive, ReadsVersion10Examples)
{
    // A string is stored as its length, a blank and its characters, as in "4 Warm". The name comes
    // before the bank here, while the PresetDataId constructor takes the bank first.
    const PresetData warm =
        Read("22 serialization::archive 10 0 0 0 0 0 0 0 0 0 4 Warm 4 Jazz 4 Lead 0 0 0 0 0 0 0 2 0 0 0 "
             "5 Drive 0.5 6 Volume 1 0 0 1 0 0 0 5 Label 3 abc\n");
    EXPECT_EQ(warm, Warm());

    // The 1 behind each "7 Unknown" is the factory flag of that identity, once for the preset and
    // once for its single.
    const PresetData combo =
        Read("22 serialization::archive 10 0 0 0 0 0 1 0 0 0 5 Combo 4 Jazz 7 Unknown 1 0 0 1 0 5 Bass1 "
             "4 Jazz 7 Unknown 1 0 0 0 0 0 0 0 0\n");
    EXPECT_EQ(combo.mKind, kPresetMultiLinked);
    EXPECT_TRUE(combo.mId.mIsFactory);
    ASSERT_EQ(combo.mSingles.size(), 1u);
    EXPECT_EQ(combo.mSingles[0].mName, "Bass1");
    EXPECT_TRUE(combo.mSingles[0].mIsFactory);
    EXPECT_TRUE(combo.mHostValues.empty());
}

TEST(PresetArchive, WritesWhatTheArchiveLibraryWritesWithTheSameLayout)
{
    const std::string text = Write(Warm());
    // rfind from position 0 can match only at the very start, so this tests a prefix and leaves
    // the archive version open.
    EXPECT_EQ(text.rfind("22 serialization::archive ", 0), 0u);
    EXPECT_EQ(text.back(), '\n');
    // The pattern ends before the value of Drive, so the digits the writer prints are not fixed
    // here; reading the text back checks the value.
    EXPECT_NE(text.find(" 0 0 0 0 0 0 0 0 0 4 Warm 4 Jazz 4 Lead 0 0 0 0 0 0 0 2 0 0 0 5 Drive "), std::string::npos)
        << text;
    EXPECT_EQ(Read(text), Warm());

    // Boost's own reader takes our text as it is.
    std::istringstream in(text);
    // Flags of 0 leave the library's own header check switched on, so the header is tested along
    // with the content.
    boost::archive::text_iarchive ia(in, 0);
    PresetData viaBoost;
    ia >> viaBoost;
    EXPECT_EQ(viaBoost, Warm());
}

TEST(PresetArchive, TextsCarryBlanksLineFeedsAndEmptyNames)
{
    PresetData p;
    p.mId = PresetDataId("", "Warm Pad", "Unknown");
    p.mInternalValues = {{"Note", "two\nlines"}, {"", ""}};
    const std::string text = Write(p);
    // An empty bank is written as length 0, a blank and no characters; the separator before the
    // next field follows, hence two blanks after the 0.
    EXPECT_NE(text.find("8 Warm Pad 0  7 Unknown"), std::string::npos) << text;
    EXPECT_EQ(Read(text), p);
}

TEST(PresetArchive, DuplicateKeysKeepTheFirstAndOldContentIsReplaced)
{
    // The target starts out filled, so anything the reader fails to clear shows up: the single,
    // both host values and the label must all be gone.
    PresetData target = Warm();
    target.mSingles = {PresetDataId("a", "b", "c")};
    // The host map announces 2 entries, both with the key X. The first, 0.25, is kept and the
    // second dropped, so the map ends up with one entry although the count said two.
    std::istringstream in("22 serialization::archive 10 0 0 0 0 0 0 0 0 0 1 N 1 B 1 T 0 0 0 0 0 0 0 2 0 0 0 "
                          "1 X 0.25 1 X 0.75 0 0 0 0\n");
    ReadPresetFromStream(target, in);
    EXPECT_TRUE(target.mSingles.empty());
    ASSERT_EQ(target.mHostValues.size(), 1u);
    EXPECT_FLOAT_EQ(target.mHostValues["X"], 0.25f);
    EXPECT_TRUE(target.mInternalValues.empty());
}

TEST(PresetArchive, RefusesBadHeadersAndOversizedCounts)
{
    // The first four spoil the header: no input, a wrong length and word, a wrong word of the
    // right length, and version 99. The last one is well formed except for the value nan.
    const char* bad[] = {
        "",
        "21 serialization::archiv 10 0 0",
        "22 serialization::archivX 10 0 0 0 0 0 0 0 0 0 0  0  0  0 0 0 0 0 0 0 0 0 0 0 0 0\n",
        "22 serialization::archive 99 0 0 0 0 0 0 0 0 0 0  0  0  0 0 0 0 0 0 0 0 0 0 0 0 0\n",
        // a name length far beyond the input
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 999999999999 Warm",
        // a singles count far beyond the input
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 1 N 1 B 1 T 0 0 0 4000000000 0 1 a",
        // host map count beyond the input
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 1 N 1 B 1 T 0 0 0 0 0 0 0 900000 0 0 0 1 X 0.5",
        // truncated
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 4 Warm 4 Jazz",
        "22 serialization::archive 10 0 0 0 0 0 0 0 0 0 1 N 1 B 1 T 0 0 0 0 0 0 0 1 0 0 0 1 X nan 0 0 0 0\n",
    };
    for (const char* text : bad) {
        std::istringstream in(text);
        PresetData p;
        EXPECT_THROW(ReadPresetFromStream(p, in), boost::archive::archive_exception) << text;
        // The check must say no to the same texts the reader throws on, or a caller relying on it
        // would still run into the exception.
        EXPECT_FALSE(IsReadablePresetArchive(text));
    }
}

TEST(PresetArchive, NonFiniteValuesAreNeverWritten)
{
    PresetData p = Warm();
    // The reader refuses nan, as the list of bad archives shows, so writing it out would make the
    // whole preset unreadable. Both values come back as 0 instead.
    p.mHostValues["Drive"] = std::nanf("");
    p.mHostValues["Volume"] = INFINITY;
    const PresetData back = Read(Write(p));
    EXPECT_EQ(back.mHostValues.at("Drive"), 0.f);
    EXPECT_EQ(back.mHostValues.at("Volume"), 0.f);
}

TEST(PresetArchive, RandomPresetsRoundTripExactly)
{
    // The fixed seed repeats the sequence, so on the same build the index in a failure message
    // leads back to the same preset.
    std::mt19937 rng(1234);
    auto text = [&](size_t maxLen) {
        // Lengths run from 0 to maxLen inclusive, so empty texts turn up as well.
        std::string s(rng() % (maxLen + 1), ' ');
        for (auto& c : s)
            c = static_cast<char>(rng() % 256); // blanks, UTF-8 bytes and NUL included
        return s;
    };
    const int count = 10000;
    for (int i = 0; i < count; ++i) {
        PresetData p;
        p.mId = PresetDataId(text(12), text(12), text(6));
        p.mId.mIsFactory = rng() & 1;
        p.mExtraFlag = rng() & 1;
        p.mExtraByte1 = static_cast<uint8_t>(rng());
        p.mExtraByte3 = static_cast<uint8_t>(rng());
        p.mKind = static_cast<PresetKind>(rng() % 3);
        for (int k = rng() % 4; k > 0; --k)
            p.mSingles.emplace_back(text(5), text(5), text(5));
        for (int k = rng() % 8; k > 0; --k) {
            const float base = std::uniform_real_distribution<float>(-2.f, 2.f)(rng);
            // Half of the values move up to the next float; 3 lies above the whole range, so the
            // step is always upwards. A writer that prints too few digits would lose it.
            p.mHostValues[text(10)] = (rng() & 1) ? std::nextafter(base, 3.f) : base;
        }
        for (int k = rng() % 4; k > 0; --k)
            p.mInternalValues[text(8)] = text(20);
        const std::string written = Write(p);
        ASSERT_EQ(Read(written), p) << "preset " << i;
    }
}

TEST(PresetArchive, TrackedClassesAreRefusedWhereverTheyAppear)
{
    // The seven class headers of an archive (preset, identity, singles, two maps and their pairs),
    // each given the tracking flag in turn: the reader would then take an object id before each
    // object and read every later field one place off from what the check saw.
    const std::string layout = "22 serialization::archive 10 {} 0 0 0 0 0 0 {} 0 4 Warm 4 Jazz 4 Lead 0 {} 0 0 0 {} 0 "
                               "2 0 {} 0 5 Drive 0.5 6 Volume 1 {} 0 1 0 {} 0 5 Label 3 abc\n";
    // Puts 1 in place of the placeholder with the given number, counted from 0, and 0 in place of
    // the others. -1 matches none and gives an untracked archive.
    auto withFlags = [&](int tracked) {
        std::string text;
        int header = 0;
        for (size_t i = 0; i < layout.size(); ++i) {
            if (layout.compare(i, 2, "{}") == 0) {
                text += header++ == tracked ? '1' : '0';
                // Moves on to the closing brace; the loop's own step then passes it.
                ++i;
            } else {
                text += layout[i];
            }
        }
        return text;
    };
    // Shows that the layout itself is readable, so the refusals below come from the one flag that
    // was changed.
    EXPECT_EQ(Read(withFlags(-1)), Warm());
    for (int tracked = 0; tracked < 7; ++tracked) {
        const std::string text = withFlags(tracked);
        EXPECT_FALSE(IsReadablePresetArchive(text)) << text;
        PresetData p;
        std::istringstream in(text);
        EXPECT_THROW(ReadPresetFromStream(p, in), boost::archive::archive_exception) << text;
    }

    // A chunk the check once passed: preset and identity tracked, so the reader takes the bank's
    // length for an object id and the bank's text for the name's length, 4 GiB.
    const std::string shifted = "22 serialization::archive 10 1 0 0 0 0 0 0 0 1 0 10 4294967296 "
                                "0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    Tessoly::Testing::ThreadAllocationScope scope;
    PresetData p;
    std::istringstream in(shifted);
    EXPECT_THROW(ReadPresetFromStream(p, in), boost::archive::archive_exception);
    // The text has about 90 characters, which puts the limit below 6 KB, against the 4294967296
    // bytes the misread length asks for.
    EXPECT_LE(scope.Largest(), 64 * shifted.size());
}

// Mutated archives must be refused or read, never crash, and never allocate more than a small
// multiple of their own size at once.
TEST(PresetArchive, MutatedArchivesNeverCrash)
{
    std::mt19937 rng(99);
    PresetData seedPreset = Warm();
    seedPreset.mSingles = {PresetDataId("Jazz", "Bass1", "Unknown")};
    const std::string seed = Write(seedPreset);
    // Allows longer or shorter runs without a rebuild. A text that atoi cannot read gives 0
    // iterations, and the final check then fails because 0 readable archives are not more than 0.
    const char* env = std::getenv("ZEM_FUZZ_ITERATIONS");
    const int iterations = env ? std::atoi(env) : 20000;
    // A singles count may make the reader size a vector of identities (about 100 bytes each) for
    // every 8 bytes of input; nothing else comes near.
    constexpr size_t kAllocationFactor = 16;
    // A fixed allowance for allocations that do not shrink with the text: an archive cut down to 1
    // byte may still allocate 16 + 4096 = 4112 bytes at once.
    constexpr size_t kAllocationSlack = 4096;
    // 2^32, 2^64 - 1 and 2^31 are values at which a length can wrap or turn negative in a narrower
    // type; 1 is a count that often stays plausible.
    const char* hugeNumbers[] = {"4294967296", "18446744073709551615", "2147483648", "1"};
    int readable = 0;
    size_t largest = 0;
    for (int i = 0; i < iterations; ++i) {
        std::string s = seed;
        // One to four mutations pile up on the same text, each picking its position in the text as
        // the previous one left it.
        for (int m = 1 + rng() % 4; m > 0; --m) {
            const size_t pos = rng() % s.size();
            switch (rng() % 6) {
            case 0: s[pos] = static_cast<char>(rng()); break;
            case 1: s.insert(pos, std::to_string(rng())); break;
            case 2: s.erase(pos, 1 + rng() % 8); break;
            case 3: s.insert(pos, std::string(" ") + hugeNumbers[rng() % 4] + " "); break;
            case 4: s[pos] = '1'; break; // a flag or count set, a tracking flag among them
            default: s[pos] = static_cast<char>('0' + rng() % 10); break;
            }
            // Erasing can remove the whole text, and the next round would then take a remainder by
            // zero when it picks a position.
            if (s.empty())
                s = "2";
        }
        std::istringstream in(s);
        PresetData p;
        // Opened after the stream has its copy of the text, so that only the reading itself is
        // measured.
        Tessoly::Testing::ThreadAllocationScope scope;
        try {
            // Reading and refusing are both fine here; an oversized request is caught by the limit
            // below, even if the reader ends in an exception.
            ReadPresetFromStream(p, in);
            ++readable;
        } catch (const std::exception&) {}
        largest = std::max(largest, scope.Largest());
        ASSERT_LE(scope.Largest(), kAllocationFactor * s.size() + kAllocationSlack) << s;
    }
    // If nearly everything failed at the header, the fields behind it would go untested. With
    // 20000 iterations more than 400 archives have to be read.
    EXPECT_GT(readable, iterations / 50) << "the mutations must leave some archives readable";
    std::cout << "[ fuzz ] " << iterations << " archives, " << readable << " readable, largest allocation " << largest
              << " bytes\n";
}
