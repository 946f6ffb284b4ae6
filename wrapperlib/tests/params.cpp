// Parameter values, descriptor lookups and conversions, the live parameter objects and the
// processor's internal value store.
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/InternalParamValues.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace Tessoly::WrapperLib;
using Steinberg::Vst::String128;

namespace {

// Widens each byte to one UTF-16 unit, which gives the right text for ASCII alone. The result is a
// temporary, so the c_str() pointers taken from it below last until the end of the full
// expression.
std::u16string Units(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Reads up to the first zero unit, so the buffer must be terminated. The cast drops the upper byte
// of each unit, so again only ASCII survives.
std::string Text(const String128 s)
{
    std::string t;
    for (int i = 0; s[i] != 0; ++i)
        t.push_back(static_cast<char>(s[i]));
    return t;
}

TEST(ParamValueTest, FloatsAndBlocks)
{
    TestSupport::LogCapture log("internal error\n");
    ParamValue v;
    EXPECT_EQ(v.GetType(), ParamValue::kTypeFloat);
    EXPECT_EQ(v.GetSize(), 4u);

    const float f = 0.75f;
    // A wrong size returns false and logs, yet the value is stored. A false result therefore does
    // not mean that v is unchanged.
    EXPECT_FALSE(v.Set(&f, ParamValue::kTypeFloat, 8));
    EXPECT_TRUE(log.Contains("datasize should be 4"));
    EXPECT_FLOAT_EQ(v.GetFloat(), 0.75f); // the float was taken all the same

    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(v.Set(bytes, ParamValue::kTypeData, 3));
    EXPECT_EQ(v.GetSize(), 3u);
    ParamValue copy = v;
    EXPECT_EQ(copy.GetBlock().get(), v.GetBlock().get()); // copies share the block
    // Clearing first ties the next message to the GetFloat call on a block, which gives 0 instead
    // of reading the bytes as a float.
    log.Clear();
    EXPECT_EQ(v.GetFloat(), 0.f);
    EXPECT_TRUE(log.Contains("type is wrong"));
    EXPECT_FALSE(v.Set(bytes, 7, 3));
    EXPECT_FALSE(v.Set(nullptr, ParamValue::kTypeFloat, 4));
}

// The tests share one set of descriptor singletons, loaded once for the whole suite. A change made
// through D() stays visible to the tests that run later, so new tests must allow for the bindings
// set here.
class DescriptorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TestSupport::PrivateDataFolder();
        // Both singletons are dropped before loading, so descriptors left by another suite in the
        // same program cannot shift the ids and counts expected here.
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        const std::string folder = TestSupport::MakeTempFolder("params");
        // The tests depend on these numbers: List has four items, One has a single item, and the
        // internal ids run from 0 to 6. Knob brings a default of 0.25, the selection parameter one
        // of -1, and Blob a size of six bytes.
        const std::string path = TestSupport::WriteFile(folder, "p.xml", R"(<rootnode version="1.0.0">
  <processor instance="organ" libname="Engine" libpath="." libpath64="."/>
  <vst>
    <param name="List" processor_instance="organ" processor_paramname="Mode" paramid="0">
      <item text="a"/><item text="b"/><item text="c"/><item text="d"/>
    </param>
    <param name="One" processor_instance="organ" paramid="1"><item text="only"/></param>
    <param name="Knob" processor_instance="organ" processor_paramname="Volume" defaultvalnorm="0.25" paramid="2"/>
  </vst>
  <internal>
    <param name="Zero" processor_instance="organ" paramid="0"/>
    <param name="MIDI Assign" processor_instance="organ" paramid="1"/>
    <param name="CurrentParamIdSelectedForMidiCCAssignment" processor_instance="organ" defaultvalnorm="-1" paramid="2"/>
    <param name="MIDI Channel" processor_instance="organ" paramid="3"/>
    <param name="ParamIdMidiAssignmentChanged" processor_instance="organ" transmittedtoprocessor="0" paramid="4"/>
    <param name="CPU" processor_instance="organ" paramid="5"/>
    <param name="Blob" processor_instance="organ" datatype="data" datasize="6" paramid="6"/>
  </internal>
</rootnode>)");
        Tessoly::WrapperLib::ContentLoader loader;
        ASSERT_EQ(loader.Load(path), 0);
    }
    static void TearDownTestSuite()
    {
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }
    static ParameterDescriptors* D() { return ParameterDescriptors::GetInstance(); }
};

TEST_F(DescriptorsTest, LookupsFallBackOutsideTheLists)
{
    TestSupport::LogCapture log("internal error\n");
    using namespace InternalParamIds;
    EXPECT_EQ(D()->GetDescriptor(MakeInternalId(0)).mName, "Zero");
    // With internal indices 0 to 6 the count is 7, the first index past the end. GetDescriptor
    // answers with a nameless descriptor and logs the index, while FindDescriptor reports the same
    // miss with a null pointer and so needs a check by its caller.
    const uint32_t beyond = MakeInternalId(D()->GetInternalParamCount());
    EXPECT_TRUE(D()->GetDescriptor(beyond).mName.empty());
    EXPECT_TRUE(log.Contains("out of range internal param id "));
    EXPECT_TRUE(log.Contains("[LOG] ## id = 7"));
    EXPECT_EQ(D()->FindDescriptor(beyond), nullptr);
    EXPECT_TRUE(D()->GetDescriptor(D()->GetVstParamCount()).mName.empty());
    EXPECT_TRUE(log.Contains("out of range vst param id "));
    // This text is read before the binding test below gives the same shared descriptor the
    // processor index 17, so it relies on the tests running in the order they are written.
    EXPECT_EQ(D()->GetDescriptor(2).ToString(), "Name Knob , Bind {0, Volume: -1}");
}

TEST_F(DescriptorsTest, BindingsAreFoundBothWays)
{
    // Binds parameter 2 to index 17 of processor 0. The reverse lookup needs both numbers to
    // match: (0, 17) yields id 2, while (1, 17) finds nothing.
    EXPECT_TRUE(D()->SetDescriptorPlugInsBinding(2, 0, 17));
    uint32_t id = 0;
    EXPECT_TRUE(D()->FindBoundParameter(0, 17, id));
    EXPECT_EQ(id, 2u);
    EXPECT_EQ(D()->GetDescriptor(2).mProcessorParamIndex.Get(), 17);
    EXPECT_FALSE(D()->FindBoundParameter(1, 17, id));
    EXPECT_FALSE(D()->SetDescriptorPlugInsBinding(2, 1, 3)); // the parameter belongs to processor 0
    EXPECT_FALSE(D()->SetDescriptorPlugInsBinding(InternalParamIds::MakeInternalId(99), 0, 3));
}

TEST_F(DescriptorsTest, ProcessorDescriptors)
{
    ProcessorDescriptors* p = ProcessorDescriptors::GetInstance();
    ASSERT_EQ(p->GetCount(), 1u);
    EXPECT_EQ(p->ToString(), "ProcessorDescriptor idx0 Type:./Engine.so Name:organ Id:0\n");
    // A miss yields a descriptor whose processor id is -1, both by name and by index. Callers must
    // test that id, as there is no null to check.
    EXPECT_EQ(p->FindDescriptor("nope").mProcessorId, -1);
    TestSupport::LogCapture log("description error\n");
    EXPECT_EQ(p->GetDescriptor(5).mProcessorId, -1);
    EXPECT_TRUE(log.Contains("parameter not found"));
    EXPECT_FALSE(p->AddDescriptor("x.so", ""));
    EXPECT_TRUE(log.Contains("empty id or type of descriptor"));
}

// Keeps a count and the last call. The value is copied out during the callback, and through
// GetFloat, so a block value would be recorded as 0.
struct Recorder : IParamListener {
    void OnParamChanged(uint32_t id, const ParamValue* value, int32_t type) override
    {
        ++mCalls;
        mId = id;
        mValue = value->GetFloat();
        mType = type;
    }
    int mCalls = 0;
    uint32_t mId = 0;
    float mValue = -1;
    int32_t mType = -1;
};

TEST_F(DescriptorsTest, ListParameterTexts)
{
    const ParameterDescriptor& d = D()->GetDescriptor(0);
    VstParam p(0, d.mIsDiscrete, d.mName, d.mUnitName, d.mDefaultValNorm, d.mHostFlags, d.mItemTexts, 0, d.mMapping);
    // Four items make three steps, so a normalized 1.0 maps to plain value 3, the index of the
    // last item.
    EXPECT_EQ(p.getInfo().stepCount, 3);
    EXPECT_DOUBLE_EQ(p.toPlain(1.0), 3.0);
    String128 s;
    // 0.74 selects index 2, "c". Rounding 0.74 * 3 = 2.22 and truncating 0.74 * 4 = 2.96 both lead
    // there.
    p.toString(0.74, s);
    EXPECT_EQ(Text(s), "c");

    Steinberg::Vst::ParamValue n = -1;
    // An item text is turned into its index over the step count, so "b" gives 1 / 3. A text that
    // matches no item is tried as an index: "3" gives 3 / 3 = 1.
    EXPECT_TRUE(p.fromString(Units("b").c_str(), n));
    EXPECT_NEAR(n, 1.0 / 3.0, 1e-6);
    EXPECT_TRUE(p.fromString(Units("3").c_str(), n));
    EXPECT_DOUBLE_EQ(n, 1.0);
    // 4 is one past the last index and -1 lies below the first. The empty text and "x" are neither
    // an item nor a number.
    for (const char* bad : {"4", "-1", "", "x"})
        EXPECT_FALSE(p.fromString(Units(bad).c_str(), n)) << bad;

    const ParameterDescriptor& one = D()->GetDescriptor(1);
    // One item leaves zero steps, although the parameter is created as discrete.
    VstParam single(1, true, one.mName, "", 0.f, 1, one.mItemTexts, 0, one.mMapping);
    EXPECT_EQ(single.getInfo().stepCount, 0);
}

TEST_F(DescriptorsTest, ContinuousParameterTextsAndValues)
{
    const ParameterDescriptor& d = D()->GetDescriptor(2);
    VstParam p(2, false, d.mName, "Hz", d.mDefaultValNorm, d.mHostFlags, d.mItemTexts, 3, d.mMapping);
    EXPECT_DOUBLE_EQ(p.getNormalized(), 0.25);
    EXPECT_EQ(p.getInfo().unitId, 3);
    String128 s;
    p.toString(0.5, s);
    // Four decimals and no unit: the "Hz" given above is not part of the text.
    EXPECT_EQ(Text(s), "0.5000");
    Steinberg::Vst::ParamValue n = -1;
    EXPECT_TRUE(p.fromString(Units(" 0.75").c_str(), n));
    EXPECT_NEAR(n, 0.75, 1e-6);
    EXPECT_FALSE(p.fromString(Units("abc").c_str(), n));
    EXPECT_FALSE(p.fromString(nullptr, n));

    Recorder listener;
    p.AddListener(&listener);
    p.AddListener(&listener);
    // Listeners are called before SetValue returns, so the counters can be read on the next line.
    p.SetValue(ParamValue::FromFloat(0.6f), kNotifyHost);
    EXPECT_EQ(listener.mCalls, 2); // added twice, told twice
    EXPECT_FLOAT_EQ(listener.mValue, 0.6f);
    // The expected value is the float widened to double. The double literal 0.6 differs from it by
    // about 2e-8 and would fail this comparison.
    EXPECT_DOUBLE_EQ(p.getNormalized(), 0.6f);
    // Values from outside 0..1 never reach the host.
    p.SetValue(ParamValue::FromFloat(-1.f), kNotifyState);
    EXPECT_DOUBLE_EQ(p.getNormalized(), 0.0);

    // Each removal takes out one registration, so two adds need two removals. The third finds
    // nothing, returns false and logs a warning.
    EXPECT_TRUE(p.RemoveListener(&listener));
    EXPECT_TRUE(p.RemoveListener(&listener));
    TestSupport::LogCapture log("internal warning\n");
    EXPECT_FALSE(p.RemoveListener(&listener));
    EXPECT_TRUE(log.Contains("could not find listener to remove "));
}

TEST_F(DescriptorsTest, MidiHelpersStartAtZeroOnTheHostSide)
{
    const uint32_t first = static_cast<uint32_t>(D()->GetFirstMIDICCHelperVstIndex());
    const ParameterDescriptor& h = D()->GetDescriptor(first);
    VstParam p(first, false, h.mName, "", h.mDefaultValNorm, h.mHostFlags, h.mItemTexts, 0, h.mMapping);
    // The descriptor keeps its default of -1, but the host side works in 0..1 and therefore starts
    // at 0.
    EXPECT_DOUBLE_EQ(p.getNormalized(), 0.0);
    EXPECT_FLOAT_EQ(h.mDefaultValNorm, -1.f);
}

TEST_F(DescriptorsTest, InternalParametersNotifyButNeverReachTheHost)
{
    InternalParam p(InternalParamIds::kParamIdCPU, false, "CPU", ParamValue::FromFloat(0.f), {});
    Recorder listener;
    p.AddListener(&listener);
    p.SetValue(ParamValue::FromFloat(0.4f), kNotifyRefresh);
    EXPECT_EQ(listener.mCalls, 1);
    EXPECT_EQ(listener.mId, InternalParamIds::kParamIdCPU);
    EXPECT_EQ(listener.mType, kNotifyRefresh);
    EXPECT_FLOAT_EQ(p.GetValue()->GetFloat(), 0.4f);
    EXPECT_EQ(p.BaseParameter::GetName(), "CPU");
}

TEST_F(DescriptorsTest, InternalValueStore)
{
    InternalParamValues store;
    EXPECT_FALSE(store.IsInitialised());
    // Init fills the store from the loaded descriptors: the float takes its declared -1, and the
    // block becomes six zero bytes.
    ASSERT_TRUE(store.Init());
    float value = 0.f;
    ASSERT_TRUE(store.GetFloat(InternalParamIds::kParamIdCurrentSelectedForMidiCC, value));
    EXPECT_FLOAT_EQ(value, -1.f);
    std::vector<uint8_t> blob;
    ASSERT_TRUE(store.Get(InternalParamIds::MakeInternalId(6), blob));
    EXPECT_EQ(blob, std::vector<uint8_t>(6, 0));

    TestSupport::LogCapture log("parameters error\n");
    const float f = 0.5f;
    // The size must match the stored four bytes. The refusal has to come before any copy, because
    // only four bytes lie behind f.
    EXPECT_FALSE(store.Set(InternalParamIds::kParamIdCPU, 8, &f));
    EXPECT_TRUE(log.Contains("value.mSize == inDataByteSize"));
    // A plain 3 is a host id. Internal ids must be made with MakeInternalId or taken from the
    // constants.
    EXPECT_FALSE(store.Set(3, 4, &f));
    EXPECT_TRUE(log.Contains("InternalParamIds::IsInternalParam(inParamId)"));
    EXPECT_FALSE(store.Set(InternalParamIds::kParamIdCPU, 4, nullptr));
    ASSERT_TRUE(store.GetFloat(InternalParamIds::kParamIdCPU, value));
    EXPECT_FLOAT_EQ(value, 0.5f); // the default, untouched

    // Two threads writing and reading at once see whole values only.
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) {
            // All six bytes of one write are equal, so a read that mixed two writes would show up
            // as differing bytes. The value wraps after 255, which does not disturb the
            // comparison.
            const uint8_t bytes[6] = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
            store.Set(InternalParamIds::MakeInternalId(6), 6, bytes);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        std::vector<uint8_t> b;
        ASSERT_TRUE(store.Get(InternalParamIds::MakeInternalId(6), b));
        for (uint8_t x : b)
            ASSERT_EQ(x, b[0]);
    }
    // The writer uses the store by reference, so it must end before the store goes out of scope.
    writer.join();
}

} // namespace
