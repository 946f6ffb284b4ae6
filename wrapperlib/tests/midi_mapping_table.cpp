// The mapping table the processor applies mapped controllers with: ranges, relative moves held
// inside their range, the channel filter and bank selects, and its bytes.
#include "wrapperlib/src/Midi/MidiMappingTable.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Tessoly::WrapperLib;

namespace {

// Builds one small mapping table and checks how a controller value becomes a parameter value,
// which controllers the channel setting silences, and whether the table survives conversion to
// bytes. The tests get their table from the Table helper, differing only in the channel item
// passed to Build. Controllers are addressed by a single index combining channel and number, and
// the range limits are about 0.252 and 0.756.
constexpr int32_t kTarget = 68;
constexpr float kMin = 32 / 127.f;
constexpr float kMax = 96 / 127.f;

// Each channel takes a block of 128 indices: controller 20 on channel 2 is 2 * 128 + 20 = 276.
uint32_t HelperOf(int32_t cc, int32_t ch) { return static_cast<uint32_t>(ch * 128 + cc); }

std::unique_ptr<MidiMappingTable> Table(int32_t channelItem)
{
    MidiAssignmentConfig config;
    config.SetAssignment(20, 2, kTarget); // absolute, 32..96
    config.SetMinMax(20, 2, kMin, kMax);
    config.SetAssignment(21, 2, kTarget); // relative, 32..96
    config.SetMinMax(21, 2, kMin, kMax);
    config.SetRelative(21, 2, true);
    config.SetAssignment(0, 2, kTarget);  // bank select: never acts
    config.SetAssignment(20, 5, kTarget); // another channel
    auto table = std::make_unique<MidiMappingTable>();
    table->Build(config, channelItem);
    return table;
}

TEST(MidiMappingTableTest, MovesLandInsideTheirRange)
{
    const auto table = Table(0);
    // A relative move adds (value - 0.5) times the range width to the current value, then clamps.
    // From 0.5, an input of 0.75 adds 0.25 * 0.504 and gives about 0.626. An input of 0.5 means no
    // movement, yet a current value outside the range is still pulled to the nearest limit.
    const struct {
        const char* name;
        uint32_t helper;
        float value;
        float current;
        bool acts;
        float expected;
    } cases[] = {
        {"absolute middle", HelperOf(20, 2), 0.5f, 0.9f, true, kMin + 0.5f * (kMax - kMin)},
        {"absolute bottom", HelperOf(20, 2), 0.f, 0.9f, true, kMin},
        {"absolute top", HelperOf(20, 2), 1.f, 0.f, true, kMax},
        {"relative up", HelperOf(21, 2), 0.75f, 0.5f, true, 0.5f + 0.25f * (kMax - kMin)},
        {"relative down", HelperOf(21, 2), 0.25f, 0.5f, true, 0.5f - 0.25f * (kMax - kMin)},
        {"relative below the minimum", HelperOf(21, 2), 0.f, 0.3f, true, kMin},
        {"relative from below the minimum", HelperOf(21, 2), 0.5f, 0.1f, true, kMin},
        {"relative above the maximum", HelperOf(21, 2), 1.f, 0.7f, true, kMax},
        {"relative from above the maximum", HelperOf(21, 2), 0.5f, 0.95f, true, kMax},
        {"bank select", HelperOf(0, 2), 1.f, 0.f, false, 0.f},
        {"unassigned", HelperOf(22, 2), 1.f, 0.f, false, 0.f},
        {"outside the table", MidiMappingTable::kHelpers, 1.f, 0.f, false, 0.f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t target = 0;
        float result = -1.f;
        ASSERT_EQ(table->Apply(c.helper, c.value, c.current, target, result), c.acts);
        if (c.acts) {
            EXPECT_EQ(target, static_cast<uint32_t>(kTarget));
            EXPECT_NEAR(result, c.expected, 1e-6);
        }
    }
}

TEST(MidiMappingTableTest, TheChannelFilterAndBankSelectsSilenceControllers)
{
    // Item 0 lets all channels through; otherwise the item is the zero-based channel plus one, so
    // 3 selects channel 2, 6 selects channel 5, and 1 selects channel 0, which has no assignments
    // here.
    const struct {
        int32_t item;
        bool channel2;
        bool channel5;
    } cases[] = {{0, true, true}, {3, true, false}, {6, false, true}, {1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto table = Table(c.item);
        uint32_t target = 0;
        float result = 0.f;
        EXPECT_EQ(table->Apply(HelperOf(20, 2), 1.f, 0.f, target, result), c.channel2);
        EXPECT_EQ(table->Apply(HelperOf(20, 5), 1.f, 0.f, target, result), c.channel5);
        // Controller 22 has no assignment, so this shows that being ignored depends on the filter
        // and not on being mapped.
        EXPECT_EQ(!table->IsIgnored(HelperOf(22, 2)), c.channel2) << "learning follows the filter";
        EXPECT_TRUE(table->IsIgnored(HelperOf(0, 2)));
        // Controller 32 is the other bank select and is ignored even when its channel passes.
        EXPECT_TRUE(table->IsIgnored(HelperOf(32, 5)));
    }
}

TEST(MidiMappingTableTest, OnlyAWholeTableIsTaken)
{
    const auto table = Table(0);
    const std::vector<uint8_t> bytes = table->ToBytes();
    MidiMappingTable copy;
    ASSERT_TRUE(copy.FromBytes(bytes.data(), bytes.size()));
    uint32_t target = 0;
    float result = 0.f;
    // The move would fall to about 0.3 - 0.252 = 0.048 before clamping, so landing on kMin shows
    // that the copy carries the range too.
    ASSERT_TRUE(copy.Apply(HelperOf(21, 2), 0.f, 0.3f, target, result));
    EXPECT_NEAR(result, kMin, 1e-6);

    // One table takes all three refused inputs, so the last check would reveal entries left behind
    // by any of them.
    MidiMappingTable untouched;
    std::vector<uint8_t> wrongMagic = bytes;
    // Flipping every bit guarantees a different first byte whatever its value, while the length
    // stays right.
    wrongMagic[0] ^= 0xFF;
    EXPECT_FALSE(untouched.FromBytes(bytes.data(), bytes.size() - 1));
    EXPECT_FALSE(untouched.FromBytes(wrongMagic.data(), wrongMagic.size()));
    EXPECT_FALSE(untouched.FromBytes(nullptr, bytes.size()));
    EXPECT_FALSE(untouched.Apply(HelperOf(20, 2), 1.f, 0.f, target, result)) << "nothing taken: nothing mapped";
}

} // namespace
