// Built with ThreadSanitizer: the audio thread processing blocks, the host's thread setting
// values, the working thread delivering outputs and a second instance binding its engine, all
// at once. Any data race fails the program.
#include "wrapperlib/tests/ExchangeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace ExchangeTesting;

TEST(ExchangeThreadsTest, AudioSettingWorkingAndBindingThreadsShareNothingUnsafely)
{
    Host host;
    ASSERT_TRUE(host.mLoaded);
    host.mRecord->mConfig.mParamOutCount = 2;
    host.mRecord->mConfig.mParamOutIndex = 3;
    host.mRecord->mConfig.mParamOutIncrement = true;
    host.mRunner.SetSampleRate(48000.f);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> blocks{0};
    std::thread audio([&] {
        HostBlock block(64);
        int round = 0;
        while (!stop.load()) {
            block.Clear();
            block.mChanges.AddChange(TestSupport::ParamId("Volume"), round % 64, (round % 10) / 10.0);
            block.mChanges.AddChange(TestSupport::ParamId("Mode"), 3, (round % 3) / 2.0);
            block.mEvents.AddNoteOn(round % 64, 0, 60, 0.7f);
            host.mRunner.Process(block.mData);
            ++round;
            ++blocks;
        }
    });
    std::thread setter([&] {
        int i = 0;
        const uint8_t bytes[4] = {1, 2, 3, 4};
        while (!stop.load()) {
            const float v = (i % 100) / 100.f;
            host.mExchange->PushParamDataFromProcessorNotify(TestSupport::ParamId("Volume"), &v, 4, host.mEngines);
            host.mExchange->PushParamDataFromProcessorNotify(TestSupport::ParamId("Blob"), bytes, 4, host.mEngines);
            ++i;
        }
    });
    std::thread binder([&] {
        // Another plug-in instance loading and binding the same engine while this one plays.
        for (int i = 0; i < 3 && !stop.load(); ++i) {
            PlugInsManager other;
            other.CreateHandlers();
            other.LoadEngines();
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    stop = true;
    audio.join();
    setter.join();
    binder.join();
    EXPECT_GT(blocks.load(), 100u);
    EXPECT_FALSE(host.mController.Messages(TestSupport::ParamId("Key1")).empty());
    EXPECT_FALSE(host.mController.Messages(InternalParamIds::kParamIdCPU).empty());
}

} // namespace
