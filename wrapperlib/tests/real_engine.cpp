// The product's content description with the real engine library: every declared parameter
// binds, every list item maps into the engine's range, and notes played through the exchange
// sound and come back as key outputs.
#include "basictools/Resources.h"
#include "wrapperlib/tests/ExchangeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ExchangeTesting;

namespace {

class RealEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The engine is looked for beside the module: here, the bundle folder of the build.
        Tessoly::Resources::GetInstance()->InitSearchFolders(std::string(ZEM_BUNDLE_DIR) + "/Zem V.so",
                                                             TestSupport::PrivateDataFolder() + "/");
        ContentLoader loader;
        sLoaded = loader.Load(ZEM_CONTENT_DESCRIPTION_PATH) == 0;
    }
    void SetUp() override { ASSERT_TRUE(sLoaded); }
    static bool sLoaded;
};
bool RealEngineTest::sLoaded = false;

TEST_F(RealEngineTest, EveryDeclaredParameterBindsAndEveryItemMaps)
{
    TestSupport::LogCapture log("parameters error\ninternal error\n");
    PlugInsManager engines;
    ASSERT_TRUE(engines.CreateHandlers());
    ASSERT_TRUE(engines.LoadEngines()) << "see the log for the parameter that did not bind";
    PlugInHandler* handler = engines.GetHandler(0);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetInfo()->mParameterNumber, 233u);

    const ParameterDescriptors* d = ParameterDescriptors::GetInstance();
    auto check = [&](uint32_t id) {
        const ParameterDescriptor& p = d->GetDescriptor(id);
        if (p.mHasNoProcessorParam)
            return;
        SCOPED_TRACE(p.mName);
        const int32_t index = p.mProcessorParamIndex.Get();
        ASSERT_GE(index, 0);
        Tessoly::Processor::ProcessorParamInfo info = PlugInHandler::PrefilledParamInfo();
        ASSERT_TRUE(handler->GetParameterInfo(static_cast<uint32_t>(index), &info));
        EXPECT_EQ(std::string(info.mName), p.mProcessorParamName);
        if (!p.mIsDiscrete)
            return;
        const auto n = static_cast<int32_t>(p.mItemTexts.size());
        for (int32_t item = 0; item < n; ++item) {
            const float normalised = n > 1 ? static_cast<float>(item) / static_cast<float>(n - 1) : 0.f;
            float engineValue = -1.f;
            ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(p, normalised, info, engineValue)) << item;
            // The engine decodes int(v x N), N - 1 at the top: it must find the item's value again.
            const int32_t values = info.mValuesNb == 0 ? 2 : info.mValuesNb;
            int32_t decoded = static_cast<int32_t>(engineValue * values);
            if (decoded >= values)
                decoded = values - 1;
            EXPECT_EQ(decoded, p.mDiscreteProcessorValues[static_cast<size_t>(item)]) << item;
        }
    };
    const uint32_t declared = static_cast<uint32_t>(d->GetFirstMIDICCHelperVstIndex());
    for (uint32_t id = 0; id < declared; ++id)
        check(id);
    for (uint32_t i = 0; i < d->GetInternalParamCount(); ++i)
        check(InternalParamIds::MakeInternalId(i));
    EXPECT_FALSE(log.Contains("not found in the engine"));
}

TEST_F(RealEngineTest, ANotePlayedThroughTheExchangeSoundsAndReportsItsKey)
{
    PlugInsManager engines;
    ASSERT_TRUE(engines.CreateHandlers());
    ASSERT_TRUE(engines.LoadEngines());
    MockController controller;
    MockProcessor processor(controller);
    ProcessDataManager exchange;
    exchange.SetUp(&processor);
    PlugInsRunner runner;
    runner.SetProcessDataManager(&exchange);
    runner.SetPlugInsManager(&engines);
    runner.SetSampleRate(48000.f);

    HostBlock block(512);
    block.mEvents.AddNoteOn(100, 0, 60, 1.0f);
    block.mChanges.AddChange(TestSupport::ParamId("Swell"), 0, 1.0);
    float energy = 0.f;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(runner.Process(block.mData));
        if (i == 0) {
            // Only the noise floor before the note's offset; the note from there on.
            double before = 0.0, after = 0.0;
            for (int s = 0; s < 100; ++s)
                before += block.mLeft[s] * block.mLeft[s];
            for (int s = 100; s < 512; ++s)
                after += block.mLeft[s] * block.mLeft[s];
            EXPECT_GT(after / 412.0, 10.0 * before / 100.0);
        }
        for (int s = 0; s < 512; ++s)
            energy += block.mLeft[s] * block.mLeft[s] + block.mRight[s] * block.mRight[s];
        block.Clear();
    }
    EXPECT_GT(energy, 0.f);
    EXPECT_TRUE(std::isfinite(energy));

    // MIDI note 60 is key 25 of the upper manual in the default routing.
    const uint32_t key = TestSupport::ParamId("UpperKey25");
    ASSERT_TRUE(Host::WaitFor([&] { return !controller.Messages(key).empty(); }, std::chrono::milliseconds(1000)));
    EXPECT_FLOAT_EQ(controller.Messages(key).back().mValue, 1.0f);
    EXPECT_FLOAT_EQ(processor.InternalFloat(key), 1.0f);
}

} // namespace
