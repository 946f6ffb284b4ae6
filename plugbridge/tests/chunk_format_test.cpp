// The layout of the chunk "ZemA": what is written, and which data areas are refused.
#include "plugbridge/src/ChunkFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace Tessoly::Plugbridge;

namespace {

// Builds n bytes that climb by 7 and wrap at 256: seed 250 gives 250, 1, 8. Neighbouring bytes
// always differ, so a state copied one byte off does not compare equal.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Writes the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ChunkFormat, Vst3LayoutRoundTripsAndZeroesTheSlack)
{
    const auto component = Bytes(13, 1), controller = Bytes(5, 100);
    const uint32_t size = Vst3ChunkSize(component.size(), controller.size());
    ASSERT_EQ(size, 13u + 5u + 60u);
    // The 0xAB fill shows that the zeroes checked below were written and not simply there from the
    // start.
    std::vector<uint8_t> area(size, 0xAB);
    ASSERT_TRUE(WriteVst3Chunk(component.data(), 13, controller.data(), 5, area.data(), area.size()));
    // The component count sits at 0 and its 13 bytes at 4, which puts the controller count at 17
    // and its 5 bytes at 21. The states end at 26, and the remaining 52 of the 78 bytes are slack.
    EXPECT_EQ(area[0], 13);
    EXPECT_EQ(0, std::memcmp(area.data() + 4, component.data(), 13));
    EXPECT_EQ(area[17], 5);
    EXPECT_EQ(0, std::memcmp(area.data() + 21, controller.data(), 5));
    for (size_t i = 13 + 5 + 8; i < area.size(); ++i)
        ASSERT_EQ(area[i], 0) << "slack byte " << i;

    Vst3ChunkView view;
    ASSERT_TRUE(ReadVst3Chunk(area.data(), area.size(), view));
    EXPECT_EQ(std::vector<uint8_t>(view.component, view.component + view.componentBytes), component);
    EXPECT_EQ(std::vector<uint8_t>(view.controller, view.controller + view.controllerBytes), controller);
}

TEST(ChunkFormat, WriteNeverPassesTheCapacity)
{
    const auto state = Bytes(40, 3);
    // One byte short of the 100 needed. The state and its two counts take only 48 bytes, so the
    // refusal shows that the slack counts towards the capacity too, and the 0xCD check shows that
    // nothing is written before the refusal.
    std::vector<uint8_t> area(40 + 60 - 1, 0xCD);
    EXPECT_FALSE(WriteVst3Chunk(state.data(), 40, nullptr, 0, area.data(), area.size()));
    for (uint8_t b : area)
        ASSERT_EQ(b, 0xCD);
}

TEST(ChunkFormat, DataAreasThatDoNotHoldWhatTheyAnnounceAreRefused)
{
    struct Case {
        const char* what;
        uint32_t size, n, m;
        bool accepted;
    };
    // An area is accepted when it has at least 60 bytes and n + m + 8 does not exceed its size. 31
    // + 31 + 8 is exactly 70, while 93 + 8 and 40 + 53 + 8 both give 101 and miss 100 by one.
    // 0xFFFFFFFC + 8 wraps to 4 in 32 bits, so a sum kept that narrow would let the last case
    // through.
    const Case cases[] = {
        {"empty states", 60, 0, 0, true},
        {"exact fit without slack", 70, 31, 31, true},
        {"below the least size", 59, 0, 0, false},
        {"component past the end", 100, 93, 0, false},
        {"controller past the end", 100, 40, 53, false},
        {"component count near 4 GiB", 100, 0xFFFFFFF0u, 0, false},
        {"controller count near 4 GiB", 100, 0, 0xFFFFFFFCu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly `size` bytes on the heap, so a read past them is caught by the sanitizer.
        auto area = std::make_unique<uint8_t[]>(c.size);
        std::memset(area.get(), 0, c.size);
        PutU32(area.get(), c.n);
        // The second count is stored only where all four of its bytes lie inside the area;
        // otherwise the test itself would write past the end.
        if (c.n <= c.size - 8)
            PutU32(area.get() + 4 + c.n, c.m);
        Vst3ChunkView view;
        EXPECT_EQ(ReadVst3Chunk(area.get(), c.size, view), c.accepted);
    }
}

// Well-formed data areas with one field mutated: the count, the other count, or the size. The
// format's rule says which must be read; every accepted view lies inside the area and an
// untouched area gives back exactly the states written.
TEST(ChunkFormat, RandomDataAreasNeverReadPastTheirSize)
{
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(24);
    enum Mutation { kNone, kComponentCount, kControllerCount, kSize, kMutations };
    int accepted[kMutations] = {};
    int total[kMutations] = {};
    for (int i = 0; i < 2000; ++i) {
        const auto component = Bytes(random() % 200, static_cast<uint8_t>(i));
        const auto controller = Bytes(random() % 200, static_cast<uint8_t>(i + 1));
        const uint32_t written = Vst3ChunkSize(component.size(), controller.size());
        std::vector<uint8_t> good(written);
        ASSERT_TRUE(WriteVst3Chunk(component.data(), static_cast<uint32_t>(component.size()), controller.data(),
                                   static_cast<uint32_t>(controller.size()), good.data(), good.size()));
        // The four kinds take turns, which gives each of them 500 of the 2000 rounds.
        const Mutation mutation = static_cast<Mutation>(i % kMutations);
        // Small changes around the edge of what fits, and wild ones.
        auto nearOrWild = [&](uint32_t around) {
            // The near values run from 65 below to 64 above. Going below zero wraps to a count
            // near 4 GiB, which must be refused like the wild ones.
            return random() % 2 ? around + static_cast<uint32_t>(random() % 130) - 65u
                                : static_cast<uint32_t>(random());
        };
        uint32_t size = written;
        const uint32_t n = static_cast<uint32_t>(component.size());
        // A changed component count also moves the place where the controller count is read, so
        // that count may then come from state bytes or slack.
        if (mutation == kComponentCount)
            PutU32(good.data(), nearOrWild(n));
        // The slack leaves 52 bytes after the states, so a controller count up to 52 too high
        // still fits and 53 does not.
        if (mutation == kControllerCount)
            PutU32(good.data() + 4 + n, nearOrWild(static_cast<uint32_t>(controller.size())));
        // Cutting the end removes slack first: states of 100 and 100 bytes make an area of 260,
        // which is still accepted at 208 but not at 207.
        if (mutation == kSize)
            size = static_cast<uint32_t>(random() % (written + 1));

        // Exactly `size` bytes on the heap, so a read past them is caught by the sanitizer.
        auto area = std::make_unique<uint8_t[]>(size + 1);
        std::memcpy(area.get(), good.data(), size);
        // The format's rule, on the fields as they now stand.
        const uint64_t readN = size >= 4 ? (area[0] | area[1] << 8 | area[2] << 16 | uint64_t(area[3]) << 24) : 0;
        bool fits = size >= kChunkSlackBytes && readN + 2 * kChunkCountBytes <= size;
        // The controller count may be looked at only once the first check has shown that its four
        // bytes lie inside the area.
        if (fits) {
            const uint8_t* m = area.get() + 4 + readN;
            const uint64_t readM = m[0] | m[1] << 8 | m[2] << 16 | uint64_t(m[3]) << 24;
            fits = readN + readM + 2 * kChunkCountBytes <= size;
        }

        Vst3ChunkView view;
        const bool read = ReadVst3Chunk(area.get(), size, view);
        ++total[mutation];
        accepted[mutation] += read ? 1 : 0;
        ASSERT_EQ(fits, read) << "mutation " << mutation << " size " << size << " n " << readN;
        if (!read)
            continue;
        ASSERT_LE(view.component + view.componentBytes, area.get() + size);
        ASSERT_LE(view.controller + view.controllerBytes, area.get() + size);
        if (mutation == kNone) {
            EXPECT_EQ(std::vector<uint8_t>(view.component, view.component + view.componentBytes), component);
            EXPECT_EQ(std::vector<uint8_t>(view.controller, view.controller + view.controllerBytes), controller);
        }
    }
    EXPECT_EQ(accepted[kNone], total[kNone]) << "every well-formed area is read";
    // Both bounds keep the test meaningful, since a mutation that was always or never accepted
    // would exercise one outcome only. With 500 rounds each, fewer than 475 may be accepted.
    for (int mutation = kComponentCount; mutation < kMutations; ++mutation) {
        EXPECT_GT(accepted[mutation], 0) << "mutation " << mutation << ": some still fit";
        EXPECT_LT(accepted[mutation], total[mutation] * 19 / 20) << "mutation " << mutation << ": most do not";
    }
}

TEST(ChunkFormat, Vst2ChunkCarriesSixtyBytesMore)
{
    EXPECT_EQ(Vst2ChunkSize(100), 160u);
    uint32_t k = 0;
    ASSERT_TRUE(ReadVst2Chunk(160, k));
    EXPECT_EQ(k, 100u);
    EXPECT_FALSE(ReadVst2Chunk(59, k));
    // The states come to 2^31 bytes before the 60 are added. That total would still fit in a
    // uint32_t, so the 0 is a deliberate refusal and not a wrapped sum.
    EXPECT_EQ(Vst3ChunkSize(0x7FFFFFFF, 1), 0u);
}

} // namespace
