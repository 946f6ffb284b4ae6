/*
 * Pins the values that names, attribute indexes and class identifiers map to, so that a reordered
 * or edited table fails here. The name lookups are checked for unknown input as well as for each
 * listed name.
 */
#include "basictools/SharedConstants.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tessoly;

TEST(SharedConstants, DataTypeAndUnitTables)
{
    // Names match by exact case, and whatever is neither "data" nor "float" gives 2, even an empty
    // name.
    const std::pair<const char*, int> types[] = {{"data", 0}, {"float", 1}, {"Float", 2}, {"", 2}, {"int", 2}};
    for (const auto& [name, number] : types)
        EXPECT_EQ(DataTypeFromName(name), number) << "[" << name << "]";

    const std::pair<const char*, int> units[] = {{"Hz", 0},        {"%", 1},     {"ms", 2},      {"dB", 3},
                                                 {"semitones", 4}, {"cents", 5}, {"octaves", 6}, {"noUnit", 7}};
    for (const auto& [name, number] : units) {
        int unit = -1;
        EXPECT_TRUE(UnitFromName(name, unit)) << name;
        EXPECT_EQ(unit, number) << name;
    }
    // A failed lookup must leave the output alone; 99 is not among the unit numbers above.
    int unit = 99;
    EXPECT_FALSE(UnitFromName("hz", unit));
    EXPECT_FALSE(UnitFromName("", unit));
    EXPECT_EQ(unit, 99);
}

TEST(SharedConstants, ParamAttributesAndClassIdentifiers)
{
    EXPECT_EQ(kNbParamAttributes, 29);
    EXPECT_STREQ(kParamAttributeNames[0], "paramid");
    EXPECT_STREQ(kParamAttributeNames[16], "datatype");
    EXPECT_STREQ(kParamAttributeNames[22], "mapping");
    EXPECT_STREQ(kParamAttributeNames[28], "transmittedtoprocessor");

    // The two identifiers share their first three words, so the fourth alone keeps them apart.
    for (int w = 0; w < 3; ++w)
        EXPECT_EQ(kProcessorClassWords[w], kControllerClassWords[w]) << "word " << w;
    EXPECT_NE(kProcessorClassWords[3], kControllerClassWords[3]);
    // Takes the bytes from high to low, independent of the machine's byte order: 0x54657373 gives
    // "Tess".
    auto fourCc = [](uint32_t word) {
        return std::string{static_cast<char>(word >> 24), static_cast<char>(word >> 16), static_cast<char>(word >> 8),
                           static_cast<char>(word)};
    };
    EXPECT_EQ(fourCc(kProcessorClassWords[0]) + fourCc(kProcessorClassWords[1]) + fourCc(kProcessorClassWords[2]) +
                  fourCc(kProcessorClassWords[3]),
              "TessYBOSZemAProc");
    EXPECT_EQ(fourCc(kControllerClassWords[3]), "Ctrl");

    // Preset folders join with "/" like any other text.
    EXPECT_EQ(std::string("root/") + kPresetFactoryFolder + "/B/A", "root/Factory/B/A");
    EXPECT_EQ(std::string("root/") + kPresetUserFolder + "/B/A", "root/User/B/A");
}

} // namespace
