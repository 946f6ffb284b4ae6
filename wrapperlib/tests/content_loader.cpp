// The content description loader: naming of block copies, items and defaults, the refusals of
// malformed descriptions, the mandatory internal parameters, and the product file itself.
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/tests/TestSupport.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace Tessoly::WrapperLib;

namespace {

// Reads a file directly, so that the exception of a malformed description reaches the test.
class DirectLoader : public ContentLoader {
public:
    int32_t Read(const std::string& path)
    {
        // The Load without arguments takes its file from mPath, so the path has to be set first.
        // Going through Load(path) instead would turn the exception into kLoadFailed and a log
        // line.
        mPath = path;
        return ContentLoader::Load();
    }
};

// The six internal parameters that a description must contain, with ids 0 to 5 in this order. A
// test that adds an internal parameter of its own has to continue at paramid 6, because the ids
// must be contiguous.
const char* const kMandatory = R"(
    <param name="Zero" processor_instance="organ" paramid="0"/>
    <param name="MIDI Assign" processor_instance="organ" paramid="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="organ" paramid="2"/>
    <param name="MIDI Channel" processor_instance="organ" paramid="3"/>
    <param name="ParamIdMidiAssignmentChanged" processor_instance="organ" transmittedtoprocessor="0" paramid="4"/>
    <param name="CPU" processor_instance="organ" paramid="5"/>)";

// Builds a complete description around the given vst parameters. The defaults supply a valid
// internal section and no item lists, so a test states just the part it is about. Item lists are
// placed ahead of the vst node that refers to them, and the version 1.2.3 is what the version
// check below expects.
std::string Document(const std::string& vst, const std::string& internal = kMandatory, const std::string& lists = "")
{
    return std::string(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode version="1.2.3">
  <processor instance="organ" libname="Engine" libpath="." libpath64="."/>
)") + lists +
           "\n  <vst>" + vst + "</vst>\n  <internal>" + internal + "</internal>\n</rootnode>\n";
}

class ContentLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::PrivateDataFolder(); }
    void SetUp() override
    {
        // Both descriptor tables are process-wide singletons. They are dropped before each test as
        // well as after it, because the counts of zero expected after a refused description would
        // otherwise include what an earlier test had published.
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        mFolder = TestSupport::MakeTempFolder("content");
    }
    void TearDown() override
    {
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }
    std::string Write(const std::string& text)
    {
        // The counter gives c0.xml, c1.xml and so on within one test, so the documents of a loop
        // do not overwrite each other and each load sees a path of its own.
        return TestSupport::WriteFile(mFolder, "c" + std::to_string(mFiles++) + ".xml", text);
    }
    // Looks a parameter up by its full name, including block prefixes such as "Part2_". An unknown
    // name is recorded as a failure but does not end the test: the lookup goes on with whatever id
    // holds, which starts as 0, so later mismatches may just follow from the first one.
    static const ParameterDescriptor& ByName(const std::string& name)
    {
        uint32_t id = 0;
        EXPECT_TRUE(ParameterDescriptors::GetInstance()->FindParamId(name, id)) << name;
        return ParameterDescriptors::GetInstance()->GetDescriptor(id);
    }
    static uint32_t IdOf(const std::string& name)
    {
        // Starting from 0xFFFFFFFF keeps a failed lookup from looking like the valid id 0, which
        // several expectations compare against.
        uint32_t id = 0xFFFFFFFF;
        EXPECT_TRUE(ParameterDescriptors::GetInstance()->FindParamId(name, id)) << name;
        return id;
    }

    std::string mFolder;
    int mFiles = 0;
};

// Ids inside a block are relative to the copy. One copy of Part takes four ids: Volume 0, Pan 1,
// and "next" puts the two Osc copies at 2 and 3. The copies therefore start at 0, 4 and 8, which
// makes Part3_Pan 8 + 1 = 9 and Part3_Osc2_Level 8 + 3 = 11. Solo follows at 12 and Last at 13. A
// block with a single copy gets its name as prefix but no number, hence Solo_Volume.
TEST_F(ContentLoaderTest, BlockCopiesAreNamedNumberedAndGivenTheirSingle)
{
    const std::string vst = R"(
    <block name="Part" paramid="0" nbblock="3">
      <param name="Volume" processor_instance="organ" processor_paramname="Vol" singleid="IDX_Part" paramid="0"/>
      <param name="Pan" processor_instance="organ" paramid="1"/>
      <block name="Osc" paramid="next" nbblock="2">
        <param name="Level" processor_instance="organ" paramid="0"/>
      </block>
    </block>
    <block name="Solo" paramid="next" nbblock="1">
      <param name="Volume" processor_instance="organ" paramid="0"/>
    </block>
    <param name="Last" processor_instance="organ" paramid="next"/>)";
    DirectLoader loader;
    ASSERT_EQ(loader.Read(Write(Document(vst))), 0);

    const struct {
        const char* mName;
        uint32_t mId;
    } expected[] = {{"Part1_Volume", 0},      {"Part1_Pan", 1},    {"Part1_Osc1_Level", 2},
                    {"Part1_Osc2_Level", 3},  {"Part2_Volume", 4}, {"Part3_Pan", 9},
                    {"Part3_Osc2_Level", 11}, {"Solo_Volume", 12}, {"Last", 13}};
    for (const auto& e : expected)
        EXPECT_EQ(IdOf(e.mName), e.mId) << e.mName;
    // IDX_Part stands for the zero-based number of the copy, so the third copy gets 2 although its
    // name says Part3.
    EXPECT_EQ(ByName("Part3_Volume").mSingleId, 2);
    // The copy prefix is put before the engine name as well, so each copy drives an engine
    // parameter of its own. Pan declares no processor_paramname and is marked as having none,
    // rather than falling back to its own name.
    EXPECT_EQ(ByName("Part2_Volume").mProcessorParamName, "Part2_Vol");
    EXPECT_FALSE(ByName("Part2_Volume").mHasNoProcessorParam);
    EXPECT_TRUE(ByName("Part2_Pan").mHasNoProcessorParam);

    uint8_t major = 0, minor = 0, patch = 0;
    ParameterDescriptors::GetInstance()->GetVersion(major, minor, patch);
    // Folds the three parts into one number: 1 * 100 + 2 * 10 + 3 = 123.
    EXPECT_EQ(major * 100 + minor * 10 + patch, 123);
    // 14 declared, then 16 x 128 hidden helpers; helper (channel 2, controller 7) sits at first + 263.
    EXPECT_EQ(ParameterDescriptors::GetInstance()->GetVstParamCount(), 14u + 2048u);
    // The helpers follow the declared parameters directly, so the first helper index equals the
    // number of declared ones. Channel 2 and controller 7 give 14 + 2 * 128 + 7 = 277. The channel
    // counts from zero in the index but from one in the name, which therefore ends in [3].
    const int32_t first = ParameterDescriptors::GetInstance()->GetFirstMIDICCHelperVstIndex();
    EXPECT_EQ(first, 14);
    const ParameterDescriptor& helper = ParameterDescriptors::GetInstance()->GetDescriptor(first + 2 * 128 + 7);
    EXPECT_EQ(helper.mName, "MIDI CC helper 7 [3]");
    EXPECT_EQ(helper.mHostFlags, kHostFlagMidiCCHelper);
    // A helper is neither stored nor passed to the engine, and its default of -1 lies outside the
    // normalized range from 0 to 1.
    EXPECT_EQ(helper.mStorageFlags & (kSavedInState | kSavedInPreset | kTransmittedToProcessor), 0u);
    EXPECT_FLOAT_EQ(helper.mDefaultValNorm, -1.f);
}

TEST_F(ContentLoaderTest, ItemsRangesDefaultsAndFlags)
{
    // The second item is a range: from 1 to 3 with the text "Ch " expands into three items, each
    // with its number appended to the text. The parameter that refers to the list by name ends up
    // with four items.
    const std::string lists = R"(
  <item_list name="Channels">
    <item text="Any" processorvalue="0"/>
    <item from="1" to="3" text="Ch "/>
  </item_list>)";
    // The raw string needs the ~ delimiter because the mapping attribute contains a closing
    // parenthesis followed by a quote, which would end a plain raw string in the middle of the
    // text.
    const std::string vst = R"~(
    <param name="Auto" processor_instance="organ" processor_paramname="A" default_item="2" paramid="0">
      <item text="a"/><item text="b"/><item text="c"/><item text="d"/>
    </param>
    <param name="Shared" processor_instance="organ" processor_paramname="S" paramid="1">
      <item_list name="Channels"/>
    </param>
    <param name="Knob" processor_instance="organ" processor_paramname="K" defaultvalnorm="0.25" mapping="Exp(3)"
           mapping-min="0.01" mapping-max="13" unit="Hz" automatable="0" notsetmodified="1" savedinstate="1" paramid="2"/>
    <param name="Bypass" processor_instance="organ" bypass="1" savedinpreset="0" paramid="3"/>)~";
    DirectLoader loader;
    ASSERT_EQ(loader.Read(Write(Document(vst, kMandatory, lists))), 0);

    const ParameterDescriptor& autoList = ByName("Auto");
    EXPECT_TRUE(autoList.mIsDiscrete);
    // Items without a processorvalue are numbered from zero in their order. The default item also
    // counts from zero and is normalized over the last index: item 2 of four gives 2 / 3.
    EXPECT_EQ(autoList.mDiscreteProcessorValues, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(autoList.mDefaultValNorm, 2.f / 3.f);

    const ParameterDescriptor& shared = ByName("Shared");
    EXPECT_EQ(shared.mItemTexts, (std::vector<std::string>{"Any", "Ch 1", "Ch 2", "Ch 3"}));
    EXPECT_EQ(shared.mDiscreteProcessorValues, (std::vector<int32_t>{0, 1, 2, 3}));
    // Without default_item or defaultvalnorm a list starts at its first item.
    EXPECT_FLOAT_EQ(shared.mDefaultValNorm, 0.f);

    const ParameterDescriptor& knob = ByName("Knob");
    EXPECT_FALSE(knob.mIsDiscrete);
    EXPECT_FLOAT_EQ(knob.mDefaultValNorm, 0.25f);
    // The description gives no reset value for Knob, so a reset goes back to the default of 0.25.
    EXPECT_FLOAT_EQ(knob.mResetValNorm, 0.25f);
    // automatable="0" leaves no host flag at all. The unit text goes to mUnitName alone, while
    // mUnit stays 0.
    EXPECT_EQ(knob.mHostFlags, kHostFlagNone);
    EXPECT_EQ(knob.mUnit, 0);
    EXPECT_EQ(knob.mUnitName, "Hz");
    EXPECT_FLOAT_EQ(knob.mMapping.GetMin(), 0.01f);
    EXPECT_FLOAT_EQ(knob.mMapping.GetMax(), 13.f);
    // "notsetmodified" clears both saved flags, and a later explicit "savedinstate" wins.
    EXPECT_EQ(knob.mStorageFlags, kNotSetModified | kSavedInState | kTransmittedToProcessor);

    // savedinpreset="0" takes away just the preset flag. Saving in the state and transmission to
    // the processor are not mentioned in the description and stay on by default, which is also why
    // Knob keeps kTransmittedToProcessor.
    const ParameterDescriptor& bypass = ByName("Bypass");
    EXPECT_EQ(bypass.mHostFlags, kHostFlagBypass);
    EXPECT_EQ(bypass.mStorageFlags, kSavedInState | kTransmittedToProcessor);

    // Internal parameters are never MIDI-assignable.
    EXPECT_FALSE(ByName("CPU").mIsMidiAssignable);
    EXPECT_TRUE(ByName("Knob").mIsMidiAssignable);
}

// One faulty document with the exact message expected for it. The messages are compared as a
// whole, so their spelling, spacing and trailing blanks are part of the check, and rewording one
// in the loader means changing it here.
struct Malformed {
    const char* mCase;
    std::string mText;
    std::string mMessage;
};

TEST_F(ContentLoaderTest, MalformedDescriptionsAreRefusedWithTheirMessage)
{
    // The shared pieces are valid by themselves: p names the declared processor and ok is a
    // complete parameter with id 0. Each case then adds one fault, so the message can be traced to
    // that fault and not to a side effect.
    const std::string p = R"(processor_instance="organ")";
    const std::string ok = R"(<param name="P" )" + p + R"( paramid="0"/>)";
    const std::string internalWith = std::string(kMandatory);
    // Appends to the six mandatory parameters instead of replacing them, so the added parameter is
    // the one that gets refused and not the missing mandatory ones.
    auto internal = [&](const std::string& extra) { return Document(ok, internalWith + extra); };
    // Some faults are indirect. A range from 3 to 1 yields no items, so the parameter using that
    // list is a list without items. A lone block has no copy number, so IDX_Part becomes empty
    // text, which explains the two blanks in "Invalid number  for". With P at 0, "next" gives Q
    // the id 1, and R then collides by asking for 1. A default_item of 2 is out of range for two
    // items because it counts from zero. CPU in the vst section collides with the mandatory
    // internal CPU, so names are unique across both sections.
    const Malformed cases[] = {
        {"no root", "<other/>", "Node (rootnode) required not defined "},
        {"short version", R"(<rootnode version="1.0"/>)", "Version without 2 . : 1.0"},
        {"version beyond 8 bits", R"(<rootnode version="1.256.0"/>)", "Version out of range : 1.256.0"},
        {"processor without libpath64",
         R"(<rootnode version="1.0.0"><processor instance="organ" libname="E" libpath="."/></rootnode>)",
         "Attribute (libpath64) required not defined"},
        {"libname with a path",
         R"(<rootnode version="1.0.0"><processor instance="organ" libname="../evil" libpath="." libpath64="."/></rootnode>)",
         "Invalid libname ../evil for processor organ: a library file name without a path is required"},
        {"duplicate item list",
         Document(
             ok, kMandatory,
             R"(<item_list name="L"><item text="a"/></item_list><item_list name="L"><item text="b"/></item_list>)"),
         "Duplicated Item List name L"},
        {"no vst node", R"(<rootnode version="1.0.0"><internal/></rootnode>)", "Node (vst) required not defined "},
        {"two vst nodes", R"(<rootnode version="1.0.0"><vst/><vst/></rootnode>)", "Only one vst node is allowed"},
        {"unknown node", Document("<foo/>"), "Node not enabled foo"},
        {"unknown processor", Document(R"(<param name="P" processor_instance="nope" paramid="0"/>)"),
         "Processor name not defined nope"},
        {"data in vst", Document(R"(<param name="P" )" + p + R"( datasize="4" datatype="data" paramid="0"/>)"),
         "Param Data not allowed in vst params P"},
        {"size without type", internal(R"(<param name="D" )" + p + R"( datasize="4" paramid="6"/>)"),
         "when using param data specify the size and type D"},
        {"float of 8 bytes", internal(R"(<param name="D" )" + p + R"( datasize="8" datatype="float" paramid="6"/>)"),
         "A float param must have a data size of 4 D"},
        {"empty data", internal(R"(<param name="D" )" + p + R"( datasize="0" datatype="data" paramid="6"/>)"),
         "A data param must have a positive data size D"},
        {"unknown data type", internal(R"(<param name="D" )" + p + R"( datasize="4" datatype="int" paramid="6"/>)"),
         "Data type not defined int for param D"},
        {"list without items",
         Document(R"(<param name="P" )" + p + R"( paramid="0"><item_list name="E"/></param>)", kMandatory,
                  R"(<item_list name="E"><item from="3" to="1"/></item_list>)"),
         "List param without item P"},
        {"default item outside the list",
         Document(R"(<param name="P" )" + p +
                  R"( default_item="2" paramid="0"><item text="a"/><item text="b"/></param>)"),
         "default_item out of range 2 for param P"},
        {"id with trailing text", Document(R"(<param name="P" )" + p + R"( paramid="1x"/>)"),
         "Invalid number 1x for attribute paramid in node P"},
        {"comma fraction", Document(R"(<param name="P" )" + p + R"( defaultvalnorm="0,5" paramid="0"/>)"),
         "Invalid number 0,5 for attribute defaultvalnorm in node P"},
        {"not a number", Document(R"(<param name="P" )" + p + R"( vstunitid="nan" paramid="0"/>)"),
         "Invalid number nan for attribute vstunitid in node P"},
        {"duplicate id", Document(ok + R"(<param name="Q" )" + p + R"( paramid="0"/>)"),
         "Duplicated param id 0 for param Q"},
        {"next then the same id",
         Document(ok + R"(<param name="Q" )" + p + R"( paramid="next"/><param name="R" )" + p + R"( paramid="1"/>)"),
         "Duplicated param id 1 for param R"},
        {"gap in ids", Document(ok + R"(<param name="Q" )" + p + R"( paramid="2"/>)"),
         "internal ids are not starting at zero or contiguous"},
        {"name twice across lists", Document(R"(<param name="CPU" )" + p + R"( paramid="0"/>)"),
         "Parameter CPU already existing."},
        {"boolean true", Document(R"(<param name="P" )" + p + R"( resetable="true" paramid="0"/>)"),
         "Invalid argument for attribute resetable in node P: required 0 or 1"},
        {"lower-case unit", Document(R"(<param name="P" )" + p + R"( unit="hz" paramid="0"/>)"),
         "Unit not defined hz for param P"},
        {"bypass 0", Document(R"(<param name="P" )" + p + R"( bypass="0" paramid="0"/>)"), "Useless parameters bypass"},
        {"assignable internal", internal(R"(<param name="I" )" + p + R"( midiassignable="1" paramid="6"/>)"),
         "An internal parameter cannot be midiassignable : I"},
        {"unknown item list", Document(R"(<param name="P" )" + p + R"( paramid="0"><item_list name="Nope"/></param>)"),
         "Item List Nope not existing"},
        {"item too long",
         Document(R"(<param name="P" )" + p + R"( paramid="0"><item text=")" + std::string(257, 'x') +
                  R"("/></param>)"),
         "Item too long " + std::string(257, 'x')},
        {"single of a lone block",
         Document(R"(<block name="Part" paramid="0" nbblock="1"><param name="Volume" )" + p +
                  R"( singleid="IDX_Part" paramid="0"/></block>)"),
         "Invalid number  for attribute singleid in node Part_Volume"},
        {"missing id", Document(R"(<param name="P" )" + p + R"(/>)"), "Error in param ids for node P"},
        {"mapping without range", Document(R"(<param name="P" )" + p + R"~( mapping="X(2)" paramid="0"/>)~"),
         "Attribute (mapping-min) required not defined"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.mCase);
        // A new loader for each case keeps the state of a parse that was broken off out of the
        // next one.
        DirectLoader loader;
        const std::string path = Write(c.mText);
        try {
            loader.Read(path);
            // Reached when Read returns normally. It records the missing exception and lets the
            // loop go on, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const Tessoly::CException& e) {
            EXPECT_EQ(TestSupport::MessageOf(e), c.mMessage);
        }
        // Nothing is published by a refused description.
        EXPECT_EQ(ParameterDescriptors::GetInstance()->GetVstParamCount(), 0u);
        EXPECT_EQ(ParameterDescriptors::GetInstance()->GetInternalParamCount(), 0u);
        // The documents built by Document contain a valid processor node, so a fault in a later
        // parameter also shows that the processor list is not published ahead of the parameters.
        EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetCount(), 0u);
    }
}

// These documents are well-formed and break just the rules for the mandatory set. They go through
// Load(path), so the refusal shows up as kLoadFailed and a log line instead of an exception.
TEST_F(ContentLoaderTest, MandatoryInternalParametersAreChecked)
{
    TestSupport::LogCapture log("description error\n");
    const std::string ok = R"(<param name="P" processor_instance="organ" paramid="0"/>)";
    std::string renamed = kMandatory;
    // The lengths given to replace must match the searched text including its quotes: "MIDI
    // Assign" is 11 + 2 = 13 characters, and the transmittedtoprocessor attribute below is 22 + 4
    // = 26.
    renamed.replace(renamed.find("\"MIDI Assign\""), 13, "\"Learn\"");
    std::string transmitted = kMandatory;
    transmitted.replace(transmitted.find("transmittedtoprocessor=\"0\""), 26, "transmittedtoprocessor=\"1\"");
    std::string fewer = kMandatory;
    // CPU is the last entry, so erasing to the end leaves five whole parameters with ids 0 to 4.
    // They are still contiguous, and the load fails on the missing entry rather than on a gap.
    fewer.erase(fewer.find("<param name=\"CPU\""));

    // The number 2147483649 in the first message is 2^31 + 1, the internal id of paramid 1:
    // internal ids have the top bit set, which separates them from the host-visible ones.
    const struct {
        std::string mInternal;
        const char* mLog;
    } cases[] = {
        {renamed, "[XML] Internal Params Mandatory (2147483649) shoud be MIDI Assign but is Learn"},
        {transmitted, "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged shoud have the flag "
                      "kTransmittedToProcessor = 0"},
        {fewer, "[XML] Missing Internal Params mandatory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mLog);
        // Lines of the previous case are dropped, so a match has to come from this load.
        log.Clear();
        ContentLoader loader;
        EXPECT_EQ(loader.Load(Write(Document(ok, c.mInternal))), Tessoly::MultiThreadLoader::kLoadFailed);
        EXPECT_TRUE(log.Contains(c.mLog));
        EXPECT_EQ(ParameterDescriptors::GetInstance()->GetVstParamCount(), 0u);
    }
}

TEST_F(ContentLoaderTest, AFailedLoadIsLoggedAndStaysFailed)
{
    TestSupport::LogCapture log("description error\n");
    const std::string path = Write(Document(R"(<param name="P" processor_instance="organ" paramid="x"/>)"));
    ContentLoader first;
    EXPECT_EQ(first.Load(path), Tessoly::MultiThreadLoader::kLoadFailed);
    // The expected text stops at the opening parenthesis, so the test does not depend on the
    // detail that the log adds after the message.
    EXPECT_TRUE(
        log.Contains("[XML] Error on parse file " + path + " : Invalid number x for attribute paramid in node P("));
    // A second loader on the same path must report the failure again. An answer of kAlreadyLoaded
    // would make its caller go on with empty parameter tables.
    ContentLoader second;
    EXPECT_EQ(second.Load(path), Tessoly::MultiThreadLoader::kLoadFailed);
    EXPECT_EQ(ParameterDescriptors::GetInstance()->GetVstParamCount(), 0u);
}

// Eight threads, each with its own loader, ask for the same file at once. Exactly one may do the
// work and get 0. The others learn that it was already done or that they waited for it, depending
// on timing, so both answers are accepted.
TEST_F(ContentLoaderTest, TheProductDescriptionLoadsOnceFromRacingThreads)
{
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<int32_t> results(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            // Holds each thread until all eight are running. Without this the first could finish
            // its load before the last one starts, and the loads would not overlap.
            while (ready.load() < kThreads) {}
            ContentLoader loader;
            // Each thread writes its own element of a vector that is not resized, so no lock is
            // needed. The results are read after the joins.
            results[t] = loader.Load(ZEM_CONTENT_DESCRIPTION_PATH);
        });
    for (auto& t : threads)
        t.join();
    int loaded = 0;
    for (int32_t r : results) {
        EXPECT_TRUE(r == 0 || r == Tessoly::MultiThreadLoader::kAlreadyLoaded ||
                    r == Tessoly::MultiThreadLoader::kWaitedForLoad)
            << r;
        loaded += r == 0 ? 1 : 0;
    }
    EXPECT_EQ(loaded, 1);

    ParameterDescriptors* d = ParameterDescriptors::GetInstance();
    const uint32_t declared = static_cast<uint32_t>(d->GetFirstMIDICCHelperVstIndex());
    EXPECT_EQ(declared, 121u);
    EXPECT_EQ(d->GetVstParamCount(), declared + 2048u);
    // Six mandatory parameters, 49 upper keys, 49 lower keys and 13 bass keys make 117, so the ids
    // run from 0 to 116. That agrees with BassKey13 at 116 further down.
    EXPECT_EQ(d->GetInternalParamCount(), 6u + 49u + 49u + 13u);
    ASSERT_EQ(ProcessorDescriptors::GetInstance()->GetCount(), 1u);
    EXPECT_EQ(ProcessorDescriptors::GetInstance()->GetDescriptor(0).mLibraryFileName, "ZemProcessor.so");

    // Every declared host parameter drives an engine parameter of the same name; the organ and
    // effect settings are stored, the actions are not.
    for (uint32_t id = 0; id < declared; ++id) {
        const ParameterDescriptor& p = d->GetDescriptor(id);
        SCOPED_TRACE(p.mName);
        EXPECT_FALSE(p.mHasNoProcessorParam);
        EXPECT_EQ(p.mProcessorParamName, p.mName);
        EXPECT_EQ(p.mProcessorId, 0);
        // These four trigger something instead of holding a setting. Storing them would repeat the
        // action whenever a preset or a state is recalled.
        const bool action =
            p.mName == "Panic" || p.mName == "AllNotesOff" || p.mName == "PrevPreset" || p.mName == "NextPreset";
        EXPECT_EQ(p.HasStorageFlag(kSavedInPreset), !action);
        EXPECT_EQ(p.HasStorageFlag(kSavedInState), !action);
        EXPECT_TRUE(p.mDefaultValNorm >= 0.f && p.mDefaultValNorm <= 1.f);
    }
    EXPECT_EQ(IdOf("UpperFt1"), 24u);
    EXPECT_EQ(IdOf("NextPreset"), 120u);
    // The list has one item more than the 128 MIDI notes. With C4 as note 60, its place at 61
    // shows that the extra item comes before the notes.
    EXPECT_EQ(ByName("UpperSplit").mItemTexts.size(), 129u);
    EXPECT_EQ(ByName("UpperSplit").mItemTexts[61], "C4");
    EXPECT_EQ(ByName("UpperSplit").mDiscreteProcessorValues[61], 61);

    using namespace InternalParamIds;
    EXPECT_EQ(d->GetDescriptor(kParamIdCPU).mName, "CPU");
    EXPECT_TRUE(d->GetDescriptor(kParamIdCPU).mHasNoProcessorParam);
    EXPECT_EQ(ByName("MIDI Channel").mItemTexts.size(), 17u);
    EXPECT_EQ(IdOf("UpperKey1"), MakeInternalId(6));
    EXPECT_EQ(IdOf("BassKey13"), MakeInternalId(116));
    EXPECT_EQ(ByName("LowerKey49").mProcessorParamName, "LowerKey49");
    EXPECT_TRUE(ByName("LowerKey49").HasStorageFlag(kTransmittedToProcessor));
    EXPECT_FALSE(ByName("LowerKey49").HasStorageFlag(kSavedInPreset));
}

} // namespace
