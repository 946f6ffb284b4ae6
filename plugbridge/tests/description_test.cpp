// The description plugbridge.so gives the AAX host when it scans it, as the test host records it.
#include "BridgeTestSupport.h"

#include "platform/aax/AAX_Exports.h"

using namespace Tessoly::AaxTestHost;

namespace {

// Has a recording host load the built library and ask it to describe itself, then compares the
// record with fixed expected values. SetUp loads the library anew for each test, and a test that
// needs the record calls Describe itself, with options when the host should hold something back.
// The comparisons go from the collection down to the single effect and its single component.
class DescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BridgeTest::PrivateHome();
        BridgeTest::HoldLibrary(ZEM_PLUGBRIDGE_PATH);
        std::string error;
        // A failed load is fatal here, so gtest skips the test body and nothing is called in a
        // library that did not load.
        ASSERT_TRUE(mLibrary.Load(ZEM_PLUGBRIDGE_PATH, error)) << error;
    }
    PluginLibrary mLibrary;
};

constexpr int32_t kTess = 0x54657373;
constexpr int32_t kZemA = 0x5A656D41;
constexpr int64_t kStereo = 0x00010002;

TEST_F(DescriptionTest, CollectionNamesTheMakerPackageAndOneEffect)
{
    const Description d = mLibrary.Describe();
    EXPECT_EQ(d.result, AAX_SUCCESS);
    EXPECT_EQ(d.manufacturer, "Tessoly");
    EXPECT_EQ(d.packages, std::vector<std::string>{"Zem V"});
    EXPECT_EQ(d.packageVersion, 1u);
    // Fatal, because the next line indexes the first effect.
    ASSERT_EQ(d.effects.size(), 1u);
    const EffectRecord& e = d.effects[0];
    EXPECT_EQ(e.id, "com.tessoly.zemv");
    EXPECT_EQ(e.names, std::vector<std::string>{"Zem V"});
    EXPECT_EQ(e.categories, std::vector<uint32_t>{0x800});
    // The count is fixed at two before the lookups, so the two non-null entries are the whole set.
    ASSERT_EQ(e.procs.size(), 2u);
    EXPECT_NE(e.procs.at(kAAX_ProcPtrID_Create_EffectParameters), nullptr);
    EXPECT_NE(e.procs.at(kAAX_ProcPtrID_Create_EffectGUI), nullptr);
    ASSERT_EQ(e.components.size(), 1u);
}

TEST_F(DescriptionTest, AlgorithmFieldsStemsAndPropertiesInOrder)
{
    // Copied out rather than bound by reference, so the record does not depend on how long the
    // returned description lives.
    const ComponentRecord c = mLibrary.Describe().effects.at(0).components.at(0);
    struct Expected {
        std::string kind;
        AAX_CFieldIndex field;
        std::vector<int64_t> args;
        std::string name;
    };
    std::vector<Expected> expected = {
        {"audio_in", 5, {}, ""},
        {"audio_out", 6, {}, ""},
        {"buffer_length", 7, {}, ""},
        {"midi_node", 2, {AAX_eMIDINodeType_LocalInput, 0xFFFF}, "Zem V"},
        {"midi_node", 3, {AAX_eMIDINodeType_LocalOutput, 0xFFFF}, "Zem V"},
        {"midi_node", 4, {AAX_eMIDINodeType_Transport, 0xFFFF}, "Zem V"},
        {"sample_rate", 1, {}, ""},
        {"data_in_port", 0, {4, 1}, ""},
        {"private_data", 8, {8, 0}, ""},
    };
    // These 16 stems, OutputStem_0 to OutputStem_15, follow the nine calls above and make 25, the
    // count the test without a property map expects.
    for (int i = 0; i < 16; ++i)
        expected.push_back({"aux_output_stem", 0, {kStereo}, "OutputStem_" + std::to_string(i)});
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(c.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(c.calls[i].kind, expected[i].kind);
        EXPECT_EQ(c.calls[i].field, expected[i].field);
        EXPECT_EQ(c.calls[i].args, expected[i].args);
        EXPECT_EQ(c.calls[i].name, expected[i].name);
    }
    // Pairs of property id and value compared as a sequence, so a changed order fails as well as a
    // changed value.
    const std::vector<std::pair<int32_t, int32_t>> properties = {
        {11, kTess}, {12, kZemA}, {60, 1}, {151, 0}, {51, kStereo}, {52, kStereo}, {13, kZemA}, {58, 0x7FFFFFFF}};
    EXPECT_EQ(c.properties, properties);
    EXPECT_NE(c.processProc, nullptr);
    EXPECT_FALSE(c.processProcOptionsGiven);
}

TEST_F(DescriptionTest, HostThatGivesLessGetsWhatCanStillBeDescribed)
{
    DescribeOptions noMap;
    // Only the property map is withheld: names, procs and all 25 calls must still arrive, while
    // the properties and the process proc are missing from the record.
    noMap.noPropertyMap = true;
    const Description d = mLibrary.Describe(noMap);
    EXPECT_EQ(d.result, AAX_SUCCESS);
    ASSERT_EQ(d.effects.size(), 1u);
    EXPECT_EQ(d.effects[0].names, std::vector<std::string>{"Zem V"});
    EXPECT_EQ(d.effects[0].procs.size(), 2u);
    ASSERT_EQ(d.effects[0].components.size(), 1u);
    EXPECT_EQ(d.effects[0].components[0].calls.size(), 25u);
    EXPECT_TRUE(d.effects[0].components[0].properties.empty());
    EXPECT_EQ(d.effects[0].components[0].processProc, nullptr);

    // Each pass withholds exactly one descriptor: first the effect's, then the component's.
    for (const bool noEffect : {true, false}) {
        DescribeOptions options;
        options.noEffectDescriptor = noEffect;
        options.noComponentDescriptor = !noEffect;
        const Description failed = mLibrary.Describe(options);
        EXPECT_EQ(failed.result, AAX_ERROR_NULL_OBJECT);
        // The collection data is still recorded, but no effect is, even when only its component
        // could not be described.
        EXPECT_TRUE(failed.effects.empty());
        EXPECT_EQ(failed.manufacturer, "Tessoly");
        EXPECT_EQ(failed.packages, std::vector<std::string>{"Zem V"});
        EXPECT_EQ(failed.packageVersion, 1u);
    }
}

TEST_F(DescriptionTest, LibraryExportsTheEntryPointsAndUnloadsWhenIdle)
{
    for (const char* name : {"ACFStartup", "ACFShutdown", "ACFRegisterPlugin", "ACFRegisterComponent",
                             "ACFGetClassFactory", "ACFCanUnloadNow", "ACFGetSDKVersion"})
        EXPECT_NE(mLibrary.Symbol(name), nullptr) << name;
    // The describing function must not be visible as a symbol, unlike the ACF entry points above.
    EXPECT_EQ(mLibrary.Symbol("GetEffectDescriptions"), nullptr);
    // Nothing has been described or created by this test yet.
    EXPECT_TRUE(mLibrary.CanUnloadNow());
}

} // namespace
