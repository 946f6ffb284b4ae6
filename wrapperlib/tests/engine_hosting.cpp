// Engine hosting with the test engine: loading, initialising, binding by name, value scaling,
// and the failures of each step.
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"
#include "wrapperlib/tests/TestSupport.h"

#include <gtest/gtest.h>

using namespace Tessoly::WrapperLib;
using Tessoly::Processor::ParameterPacket;
using Tessoly::Processor::ProcessorParamInfo;

namespace {

class EngineHostingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestSupport::PrivateDataFolder(); }
    void SetUp() override
    {
        // The record is what the test and the fake engine share: the test configures the engine
        // through it and reads from it what the engine was asked to do. A null record ends the
        // set-up, and gtest then skips the test body.
        mRecord = TestSupport::FakeRecord();
        ASSERT_NE(mRecord, nullptr);
    }
    void TearDown() override
    {
        // The managers are locals of the test bodies, so they have released their engines before
        // the descriptors they were bound through are destroyed here.
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }
    // Gives a reference into the published table, so it must not be kept beyond DestroyInstance.
    // Tests call it anew for each check, which also lets them see an index that was bound in the
    // meantime.
    static const ParameterDescriptor& Desc(const std::string& name)
    {
        return ParameterDescriptors::GetInstance()->GetDescriptor(TestSupport::ParamId(name));
    }

    FakeEngine::Record* mRecord = nullptr;
};

TEST_F(EngineHostingTest, LoadsInitialisesAndBindsByName)
{
    ASSERT_TRUE(TestSupport::LoadDescription(TestSupport::FakeDescription()));
    {
        // The manager lives in an inner block so that its destructor has run before the counts of
        // terminated and destroyed processors are checked.
        PlugInsManager engines;
        ASSERT_TRUE(engines.CreateHandlers());
        ASSERT_TRUE(engines.LoadEngines());
        PlugInHandler* handler = engines.GetHandler(0);
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(handler->IsInitialized());
        EXPECT_EQ(handler->GetInfo()->mParameterNumber, FakeEngine::kParameterCount);
        EXPECT_EQ(engines.GetHandler(1), nullptr);

        // Loading fills in the engine index by looking up each processor_paramname among the names
        // the engine reports. A parameter without an engine name keeps -1.
        EXPECT_EQ(Desc("Volume").mProcessorParamIndex.Get(), 0);
        EXPECT_EQ(Desc("Mode").mProcessorParamIndex.Get(), 1);
        EXPECT_EQ(Desc("Dup").mProcessorParamIndex.Get(), 6); // two engine names alike: the higher index
        EXPECT_EQ(Desc("Unbound").mProcessorParamIndex.Get(), -1);
        EXPECT_EQ(Desc("Key1").mProcessorParamIndex.Get(), 3);
        uint32_t id = 0;
        // The reverse lookup, from processor 0 and engine index 3 back to the parameter id, is
        // what engine outputs depend on, since the engine knows just its own indexes.
        ASSERT_TRUE(ParameterDescriptors::GetInstance()->FindBoundParameter(0, 3, id));
        EXPECT_EQ(id, TestSupport::ParamId("Key1"));

        // Every bound float parameter starts the engine at its default, scaled for the engine.
        std::map<uint32_t, float> initial;
        // Later calls overwrite earlier ones in the map, so it holds the value each engine
        // parameter ended up with. Item B of three is index 1 and is scaled to 1 / (3 - 1) = 0.5.
        for (uint32_t i = 0; i < mRecord->mSetParameters; ++i)
            initial[mRecord->mSetParameterIndex[i]] = mRecord->mSetParameterValue[i];
        EXPECT_FLOAT_EQ(initial.at(0), 0.3f);
        EXPECT_FLOAT_EQ(initial.at(1), 0.5f); // item B of three
        EXPECT_FLOAT_EQ(initial.at(2), 0.f);
        EXPECT_EQ(initial.count(7), 0u); // a data parameter has no float to start with
        EXPECT_EQ(mRecord->mInitialized, 1);

        const float rate = 48000.f;
        EXPECT_TRUE(engines.SetUpProcessing(&rate));
        // The engine receives the caller's own pointer and not the address of a copy, so that a
        // later change of rate can be seen through the same address.
        EXPECT_EQ(mRecord->mLastRatePointer, &rate);
    }
    // The manager's end terminates the engine, then destroys it.
    EXPECT_EQ(mRecord->mTerminated, 1);
    EXPECT_EQ(mRecord->mDestroyedProcessors, 1);
}

TEST_F(EngineHostingTest, AnEngineNameTheEngineLacksFailsTheLoadButBindsTheRest)
{
    TestSupport::LogCapture log("parameters error\n");
    ASSERT_TRUE(TestSupport::LoadDescription(TestSupport::FakeDescription(
        R"(<param name="Ghost" processor_instance="fake" processor_paramname="Nope" paramid="5"/>)")));
    PlugInsManager engines;
    ASSERT_TRUE(engines.CreateHandlers());
    // The load as a whole reports failure because of the one missing name, but the binding does
    // not stop there: parameters before and after Ghost still get their index.
    EXPECT_FALSE(engines.LoadEngines());
    EXPECT_TRUE(log.Contains("param Nope not found in the engine ./FakeEngine.so"));
    EXPECT_EQ(Desc("Ghost").mProcessorParamIndex.Get(), -1);
    EXPECT_EQ(Desc("Volume").mProcessorParamIndex.Get(), 0);
    EXPECT_EQ(Desc("Key1").mProcessorParamIndex.Get(), 3); // internal ones after the failure too
}

TEST_F(EngineHostingTest, FailuresOfEachStepAreReported)
{
    // The cases follow the order of loading: find the library, create the processor, initialize
    // it, read its parameters. The last one fails at parameter 4, part of the way through the
    // list, and must still leave the handler uninitialized.
    const struct {
        const char* mCase;
        std::string mLibName;
        void (*mConfigure)(FakeEngine::Config&);
        const char* mLog;
    } cases[] = {
        {"missing library", "NoSuchEngine", [](FakeEngine::Config&) {}, "could not find the engine ./NoSuchEngine.so"},
        {"null processor", "FakeEngine", [](FakeEngine::Config& c) { c.mNullProcessor = true; },
         "ERROR : Processor could not be created"},
        {"initialize refused", "FakeEngine", [](FakeEngine::Config& c) { c.mFailInitialize = true; },
         "could not init the engine "},
        {"parameter info refused", "FakeEngine", [](FakeEngine::Config& c) { c.mFailParameterInfoAt = 4; },
         "ERROR : Processor Parameters info can not be accessed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCase);
        // The record is taken anew for each case. Otherwise the flag for a null processor would
        // still be set in the next case, which would then fail too early and with the wrong
        // message.
        mRecord = TestSupport::FakeRecord();
        c.mConfigure(mRecord->mConfig);
        TestSupport::LogCapture log("internal error\nprocess error\n");
        ASSERT_TRUE(TestSupport::LoadDescription(TestSupport::FakeDescription("", "", c.mLibName)));
        PlugInsManager engines;
        ASSERT_TRUE(engines.CreateHandlers());
        EXPECT_FALSE(engines.LoadEngines());
        EXPECT_TRUE(log.Contains(c.mLog));
        PlugInHandler* handler = engines.GetHandler(0);
        // CreateHandlers has made the handler before the engine is looked for, so it exists even
        // when the library is missing. Callers have to ask IsInitialized and cannot rely on a null
        // check.
        ASSERT_NE(handler, nullptr);
        EXPECT_FALSE(handler->IsInitialized());
        // An engine that never initialised is never called.
        Tessoly::Processor::TessolyProcessData data{};
        EXPECT_FALSE(handler->Process(&data));
        const float rate = 44100.f;
        EXPECT_FALSE(engines.SetUpProcessing(&rate));
        EXPECT_EQ(mRecord->mBlocks, 0u);
        ProcessorParamInfo info = PlugInHandler::PrefilledParamInfo();
        EXPECT_FALSE(handler->GetParameterInfo(0, &info));
        EXPECT_TRUE(log.Contains(" The Pluginhandler is not initialized "));
    }
}

// The scaling is a static function and needs no engine. The host value picks an item, the item
// gives the engine's value, and that is divided by the highest value the engine knows: 0.5 of
// three items is item 1, value 1, and 1 / (3 - 1) = 0.5. A list of two also fits a continuous
// engine value as its two ends, while a list of three is refused there.
TEST_F(EngineHostingTest, ListValuesAreScaledToTheEngine)
{
    ParameterDescriptor three;
    three.mIsDiscrete = true;
    three.mItemTexts = {"a", "b", "c"};
    three.mDiscreteProcessorValues = {0, 1, 2};
    ParameterDescriptor two;
    two.mIsDiscrete = true;
    two.mItemTexts = {"off", "on"};
    two.mDiscreteProcessorValues = {0, 1};
    ParameterDescriptor beyond = three;
    // The last item asks for engine value 3, but an engine with three values knows 0, 1 and 2.
    // This is the 3 that appears in the expected log line.
    beyond.mDiscreteProcessorValues = {0, 1, 3};

    ProcessorParamInfo threeValues = PlugInHandler::PrefilledParamInfo();
    threeValues.mValuesNb = 3;
    const ProcessorParamInfo continuous = PlugInHandler::PrefilledParamInfo();
    const struct {
        const char* mCase;
        const ParameterDescriptor* mDesc;
        const ProcessorParamInfo* mInfo;
        float mValue;
        bool mOk;
        float mOut;
    } cases[] = {
        {"middle item", &three, &threeValues, 0.5f, true, 0.5f},
        {"last item", &three, &threeValues, 1.0f, true, 1.0f},
        {"below zero", &three, &threeValues, -0.5f, true, 0.0f},
        {"two items on a continuous engine value", &two, &continuous, 0.9f, true, 1.0f},
        {"engine value beyond the engine's count", &beyond, &threeValues, 1.0f, false, 0.f},
        {"list on a continuous engine value", &three, &continuous, 0.5f, false, 0.f},
    };
    TestSupport::LogCapture log("parameters error\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mCase);
        // The start value lies outside the normalized range, so a call that reports success
        // without writing a result fails the comparison.
        float out = -7.f;
        EXPECT_EQ(PlugInHandler::ScaleParamValueToIProcessor(*c.mDesc, c.mValue, *c.mInfo, out), c.mOk);
        if (c.mOk) {
            EXPECT_FLOAT_EQ(out, c.mOut);
        }
    }
    EXPECT_TRUE(log.Contains("wrong value to map"));
    EXPECT_TRUE(log.Contains("[LOG] ## _tmp_mapped = 3"));
}

TEST_F(EngineHostingTest, PacketsThatCannotBeMappedAreRefused)
{
    ASSERT_TRUE(TestSupport::LoadDescription(TestSupport::FakeDescription(
        R"(<param name="Wide" processor_instance="fake" processor_paramname="Mode" paramid="5">
             <item text="x" processorvalue="0"/><item text="y" processorvalue="7"/></param>)")));
    PlugInsManager engines;
    ASSERT_TRUE(engines.CreateHandlers());
    // "Wide" starts at item 0, which the engine knows; item 1 maps beyond its three values.
    ASSERT_TRUE(engines.LoadEngines());
    const PlugInHandler* handler = engines.GetHandler(0);
    ParameterPacket packet{};
    // Both Wide and Mode are bound to engine index 1, which has three values. Item 0 sends value 0
    // and fits; item 1 sends 7, beyond the highest value 2, so no packet may be made from it.
    EXPECT_TRUE(handler->CreateParameterPacket(Desc("Wide"), 0.f, packet));
    EXPECT_EQ(packet.mIndex, 1u);
    TestSupport::LogCapture log("parameters error\n");
    EXPECT_FALSE(handler->CreateParameterPacket(Desc("Wide"), 1.f, packet));
    EXPECT_TRUE(log.Contains("couldnot map"));
    // CreateParameterPacket answers with a bool, whereas MakeParameterPacket gives the reason,
    // here that an unbound parameter has no engine information to scale with.
    EXPECT_EQ(handler->MakeParameterPacket(Desc("Unbound"), 0.5f, packet), PlugInHandler::PacketResult::kNoParamInfo);
}

TEST_F(EngineHostingTest, EngineMessagesGoToTheLog)
{
    TestSupport::LogCapture log("external notice\n");
    // Messages can be logged through a handler that has loaded no engine. The second argument of
    // Log selects the level: 2 is an error, 1 a warning and 0 a notice.
    PlugInHandler handler("x");
    handler.Log("## Zem V Processor - Invalid parameter ID.", 2);
    handler.Log("## Zem V Processor - Reverb may not be available.", 1);
    handler.Log("hello", 0);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("| external        | error  | ## Zem V Processor - Invalid parameter ID."),
              std::string::npos);
    EXPECT_NE(lines[1].find("| warning | ## Zem V Processor - Reverb"), std::string::npos);
    EXPECT_NE(lines[2].find("| notice | hello"), std::string::npos);
}

} // namespace
