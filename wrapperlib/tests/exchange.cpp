// The exchange and the runner with the test engine: what one host block becomes for the
// engine, what comes back, and what happens when hosts, rings or engines misbehave.
#include "wrapperlib/src/TessolyProcessor/CLogLock.h"
#include "wrapperlib/tests/ExchangeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace ExchangeTesting;
using Tessoly::Processor::ParameterPacket;
using Tessoly::Processor::TessolyMIDIPacket;

namespace {

class ExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mHost.mLoaded); }
    // The record is filled by the engine while it processes. The counts and lists checked after
    // Process describe the latest block, except for the mAllParams list, which runs on over
    // several blocks.
    FakeEngine::Record& R() { return *mHost.mRecord; }
    bool Process(HostBlock& block) { return mHost.mRunner.Process(block.mData); }
    static uint32_t Id(const char* name) { return TestSupport::ParamId(name); }

    // Each test gets its own host, and with it a new exchange, runner and engine, so nothing
    // queued by one test can reach the next.
    Host mHost;
};

TEST_F(ExchangeTest, NotesAndPointsReachTheEngineAtTheirOffsets)
{
    HostBlock block(512);
    block.mEvents.AddNoteOn(100, 2, 60, 1.0f);
    block.mEvents.AddNoteOn(0, 0, 64, 0.5f); // host order is kept, offsets travel with the events
    block.mEvents.AddNoteOff(300, 2, 60);
    uint8_t cc[3] = {0xB1, 0x07, 0x64};
    uint8_t noteAsData[3] = {0x91, 0x3C, 0x40};
    // The event holds just a pointer to the bytes, so the two arrays must stay alive until the
    // block has been processed.
    for (uint8_t* bytes : {cc, noteAsData}) {
        Steinberg::Vst::Event e{};
        e.type = Steinberg::Vst::Event::kDataEvent;
        e.sampleOffset = 400;
        e.data.size = 3;
        e.data.bytes = bytes;
        block.mEvents.addEvent(e);
    }
    block.mChanges.AddChange(Id("Volume"), 10, 0.2);
    block.mChanges.AddChange(Id("Volume"), 200, 0.8);
    block.mChanges.AddChange(Id("Mode"), 50, 1.0);
    // A value set off the audio thread comes first, at offset 0.
    const float queued = 0.6f;
    // The value is pushed after the host's points were added and still has to arrive first, so the
    // order in the block does not depend on the order of the calls here.
    ASSERT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(Id("Volume"), &queued, 4, mHost.mEngines));

    ASSERT_TRUE(Process(block));
    ASSERT_EQ(R().mMidiCount, 5u);
    const TessolyMIDIPacket* m = R().mMidi;
    // The status joins the message kind and the channel: a note-on 0x90 on channel 2 gives 0x92.
    // Velocities are scaled by 127 and cut, not rounded: 0.5 * 127 = 63.5 becomes 63.
    EXPECT_EQ(m[0].mStatus, 0x92);
    EXPECT_EQ(m[0].mData1, 60);
    EXPECT_EQ(m[0].mData2, 127);
    EXPECT_EQ(m[0].mSampleOffset, 100);
    EXPECT_EQ(m[1].mStatus, 0x90);
    EXPECT_EQ(m[1].mData2, 63);
    EXPECT_EQ(m[1].mSampleOffset, 0);
    EXPECT_EQ(m[2].mStatus, 0x82);
    EXPECT_EQ(m[2].mSampleOffset, 300);
    EXPECT_EQ(m[3].mStatus, 0xB1);
    EXPECT_EQ(m[3].mData2, 0x64);
    EXPECT_EQ(m[3].mLength, 3u);
    // The refused event still occupies its place in the list with length 0, which is why the count
    // above is five and not four.
    EXPECT_EQ(m[4].mLength, 0u); // a note written as data is not taken

    ASSERT_EQ(R().mParamCount, 4u);
    // Points are grouped by parameter and not sorted by offset over the whole block: Mode at 50
    // comes after Volume at 200. Within one parameter the offsets ascend.
    const ParameterPacket expected[] = {{0, 0, 0.6f}, {0, 10, 0.2f}, {0, 200, 0.8f}, {1, 50, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(R().mParams[i].mIndex, expected[i].mIndex) << i;
        EXPECT_EQ(R().mParams[i].mSampleOffset, expected[i].mSampleOffset) << i;
        EXPECT_FLOAT_EQ(R().mParams[i].mValue, expected[i].mValue) << i;
    }
    // The processor keeps the host's last value of each parameter.
    EXPECT_FLOAT_EQ(mHost.mProcessor->GetVstValue(Id("Volume")), 0.8f);
    EXPECT_FLOAT_EQ(mHost.mProcessor->GetVstValue(Id("Mode")), 1.0f);
    // Both channels were rendered into the host's buffers.
    EXPECT_FLOAT_EQ(block.mLeft[511], 0.25f);
    EXPECT_FLOAT_EQ(block.mRight[0], -0.25f);
    EXPECT_EQ(R().mNumSamples, 512u);
}

TEST_F(ExchangeTest, UnknownAndUnboundParametersNeverStopTheBlock)
{
    TestSupport::LogCapture log("process error\n");
    HostBlock block(256);
    // Three rounds with the same two faulty changes show that the good ones around them keep
    // arriving, and give the reports a chance to repeat.
    for (int round = 0; round < 3; ++round) {
        block.Clear();
        block.mChanges.AddChange(Id("Volume"), 5, 0.1);
        block.mChanges.AddChange(9999, 6, 0.5);
        block.mChanges.AddChange(Id("Unbound"), 7, 0.4);
        block.mChanges.AddChange(Id("Switch"), 8, 1.0);
        ASSERT_TRUE(Process(block));
        ASSERT_EQ(R().mParamCount, 2u);
        EXPECT_EQ(R().mParams[0].mIndex, 0u);
        EXPECT_EQ(R().mParams[1].mIndex, 2u);
    }
    // An unbound parameter's value is kept all the same.
    EXPECT_FLOAT_EQ(mHost.mProcessor->GetVstValue(Id("Unbound")), 0.4f);
    // The audio thread leaves its reports to the working thread, so the log can be checked only
    // after that thread has made its passes. Each fault is logged once although it occurred in
    // three blocks.
    mHost.WaitForPasses();
    EXPECT_EQ(log.Count("error paramid unknown 9999"), 1u);
    EXPECT_EQ(log.Count("can't forward parameter Unbound as it was not connected to a processor param"), 1u);
}

// Each case damages a stereo block in a different way before it is processed. The engine must
// still get two valid channel pointers, so it has to be given other buffers than the host's. What
// the engine rendered there is not copied to an incomplete output, which receives silence instead.
TEST_F(ExchangeTest, MissingOrMonoOutputsAreRenderedAsideAndSilenced)
{
    struct Case {
        const char* mName;
        std::function<void(HostBlock&)> mBreak;
    };
    const Case cases[] = {
        {"mono bus", [](HostBlock& b) { b.mBus.numChannels = 1; }},
        {"null right channel", [](HostBlock& b) { b.mPointers[1] = nullptr; }},
        {"no channel array", [](HostBlock& b) { b.mBus.channelBuffers32 = nullptr; }},
        {"no output bus", [](HostBlock& b) { b.mData.numOutputs = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        HostBlock block(128);
        // The value 9 is neither silence nor anything the engine renders, so it shows which
        // samples were written.
        std::fill(block.mLeft.begin(), block.mLeft.end(), 9.f);
        c.mBreak(block);
        ASSERT_TRUE(Process(block));
        EXPECT_FALSE(R().mLeftNull);
        EXPECT_FALSE(R().mRightNull);
        // Without a bus or a channel array the host's buffer cannot be reached through the block,
        // so there is nothing to silence and the check is left out.
        if (block.mData.numOutputs > 0 && block.mBus.channelBuffers32 != nullptr) {
            EXPECT_FLOAT_EQ(block.mLeft[0], 0.f);
            EXPECT_FLOAT_EQ(block.mLeft[127], 0.f);
        }
        EXPECT_FLOAT_EQ(block.mLeft[128], 9.f); // nothing past the block
    }
}

TEST_F(ExchangeTest, HostPointsBeyondTheListKeepTheLastValue)
{
    TestSupport::LogCapture log("process error\n");
    // The block is longer than the 1100 points, so each point has a valid offset of its own and is
    // lost for no reason but the length of the list.
    HostBlock block(2048);
    for (int i = 0; i < 1100; ++i)
        block.mChanges.AddChange(Id("Volume"), i, i / 2000.0);
    ASSERT_TRUE(Process(block));
    ASSERT_EQ(R().mParamCount, 1024u);
    // The first 1023 points keep their places 0 to 1022. The last place is overwritten by each
    // further point, so it ends with offset 1099 and the value 1099 / 2000, and the engine does
    // not stay on an outdated value.
    EXPECT_EQ(R().mParams[1022].mSampleOffset, 1022);
    EXPECT_EQ(R().mParams[1023].mSampleOffset, 1099);
    EXPECT_FLOAT_EQ(R().mParams[1023].mValue, 1099 / 2000.f);
    mHost.WaitForPasses();
    EXPECT_TRUE(log.Contains("too many param messages in input, overflow, some message are ignored"));
}

TEST_F(ExchangeTest, AFullInputRingLosesNoLatestValue)
{
    // 1024 queued values fill the ring and the block; the host's change then has no room and
    // enters the next block, and values set meanwhile wait aside with their latest value.
    for (int i = 0; i < 1500; ++i) {
        const float v = i / 1500.f;
        // The push reports success even when the ring is full, because the value is then kept
        // aside as the latest one for its parameter and not refused.
        ASSERT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(Id("Volume"), &v, 4, mHost.mEngines));
    }
    const float mode = 1.f;
    ASSERT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(Id("Mode"), &mode, 4, mHost.mEngines));
    HostBlock block(256);
    // Added while the queued values already take up the whole block, so this change cannot reach
    // the engine in the first block.
    block.mChanges.AddChange(Id("Switch"), 30, 1.0);
    ASSERT_TRUE(Process(block));
    EXPECT_EQ(R().mParamCount, 1024u);

    // Clearing removes Switch from the host's changes. If it still arrives in one of the two
    // following blocks, the exchange itself has kept it.
    block.Clear();
    ASSERT_TRUE(Process(block));
    block.Clear();
    ASSERT_TRUE(Process(block));

    // The packets are read in order of arrival and later ones overwrite earlier ones, so the map
    // holds the value each engine parameter is left with. Intermediate values may be missing
    // without failing the test.
    std::map<uint32_t, float> last;
    for (uint32_t i = 0; i < R().mAllParamCount; ++i)
        last[R().mAllParams[i].mIndex] = R().mAllParams[i].mValue;
    EXPECT_FLOAT_EQ(last.at(0), 1499 / 1500.f);
    EXPECT_FLOAT_EQ(last.at(1), 1.f);
    EXPECT_FLOAT_EQ(last.at(2), 1.f);
}

// A burst far above every ring and block list, from the host, from the setting thread and from
// the engine: intermediate values may merge, but the newest value of every parameter reaches
// the engine, the processor's copy and (for engine outputs) the controller, and no report of
// the burst is lost on the way to the log.
TEST_F(ExchangeTest, ABurstLosesNoNewestValue)
{
    TestSupport::LogCapture log("process error\n");
    std::map<uint32_t, float> engine; // the newest value each engine index received
    // The packets are collected after each block, because the list in the record covers one block
    // and the newest value of a parameter may have come in an earlier one.
    auto run = [&](HostBlock& b) {
        ASSERT_TRUE(Process(b));
        for (uint32_t i = 0; i < R().mParamCount; ++i)
            engine[R().mParams[i].mIndex] = R().mParams[i].mValue;
    };
    constexpr int kBlocks = 40;
    constexpr int kHostPoints = 2000;   // per block, against 1024 entries of a block's list
    constexpr int kQueuedValues = 1500; // per block, against a ring of 1024
    constexpr int kOutputs = 200;       // per block, against an output ring of 256 per pass
    HostBlock block(256);
    double volume = 0.0;
    R().mConfig.mParamOutCount = kOutputs;
    R().mConfig.mParamOutIndex = 3; // "Key1", an internal parameter
    for (int b = 0; b < kBlocks; ++b) {
        block.Clear();
        for (int i = 0; i < kHostPoints; ++i) {
            volume = (b * kHostPoints + i) / static_cast<double>(kBlocks * kHostPoints);
            // Spreads the 2000 points over the 256 samples, several to one offset: the last is
            // 1999 * 256 / 2000 = 255, still inside the block.
            block.mChanges.AddChange(Id("Volume"), i * 256 / kHostPoints, volume);
        }
        for (int i = 0; i < kQueuedValues; ++i) {
            // The 1500 values alternate and end on an odd i, so 1 is the newest. An engine left on
            // 0 would show that an older value had won.
            const float mode = static_cast<float>(i % 2); // ends on 1 after a 0
            ASSERT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(Id("Mode"), &mode, 4, mHost.mEngines));
        }
        R().mConfig.mParamOutValue = static_cast<float>(b) / 100.f;
        run(block);
    }
    // The engine stops sending and three blocks without new changes follow, which gives the values
    // kept aside room to reach the engine.
    R().mConfig.mParamOutCount = 0;
    for (int b = 0; b < 3; ++b) {
        block.Clear();
        run(block);
    }
    EXPECT_FLOAT_EQ(engine.at(0), static_cast<float>(volume));
    EXPECT_FLOAT_EQ(engine.at(1), 1.f);
    EXPECT_FLOAT_EQ(mHost.mProcessor->GetVstValue(Id("Volume")), static_cast<float>(volume));

    const uint32_t key = Id("Key1");
    const float lastOutput = (kBlocks - 1) / 100.f;
    // The controller is served by the working thread, so the test polls for up to two seconds.
    // Comparing floats for equality works here because both sides come from the same division, 39
    // / 100.f.
    ASSERT_TRUE(Host::WaitFor(
        [&] {
            const auto m = mHost.mController.Messages(key);
            return !m.empty() && m.back().mValue == lastOutput;
        },
        std::chrono::milliseconds(2000)));
    EXPECT_FLOAT_EQ(mHost.mProcessor->InternalFloat(key), lastOutput);
    mHost.WaitForPasses();
    EXPECT_FALSE(log.Contains("audio thread reports lost"));
    EXPECT_FALSE(log.Contains("engine output dropped"));
}

TEST_F(ExchangeTest, EngineOutputsReachTheInternalValuesAndTheController)
{
    R().mConfig.mParamOutCount = 1;
    R().mConfig.mParamOutIndex = 3; // "Key1", bound to an internal parameter
    R().mConfig.mParamOutValue = 0.7f;
    HostBlock block(64);
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(Process(block));
    const uint32_t key = Id("Key1");
    ASSERT_TRUE(
        Host::WaitFor([&] { return !mHost.mController.Messages(key).empty(); }, std::chrono::milliseconds(1000)));
    const auto messages = mHost.mController.Messages(key);
    EXPECT_FLOAT_EQ(messages[0].mValue, 0.7f);
    // The time is taken before the block starts, so the limit of 250 ms covers the block and the
    // wait for the next pass of the working thread.
    EXPECT_LE(messages[0].mAt - sent, std::chrono::milliseconds(250));
    EXPECT_FLOAT_EQ(mHost.mProcessor->InternalFloat(key), 0.7f);

    // The same value again is neither stored nor sent.
    const uint32_t sets = mHost.mProcessor->mInternalSets.load();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Process(block));
    mHost.WaitForPasses();
    EXPECT_EQ(mHost.mController.Messages(key).size(), 1u);
    EXPECT_EQ(mHost.mProcessor->mInternalSets.load(), sets);
}

// An engine may report back values of internal parameters alone. Index 0 belongs to a host-visible
// parameter, whose value the host decides. Index 5 is the lower of two engine parameters with the
// same name, and the binding went to the higher one, so no parameter is found for it. Both cases
// are logged and leave the controller without a message.
TEST_F(ExchangeTest, EngineOutputsForHostParametersOrUnboundIndexesAreDropped)
{
    TestSupport::LogCapture log("parameters error\n");
    HostBlock block(64);
    R().mConfig.mParamOutCount = 1;
    R().mConfig.mParamOutIndex = 0; // "Volume", host-visible
    R().mConfig.mParamOutValue = 0.9f;
    ASSERT_TRUE(Process(block));
    R().mConfig.mParamOutIndex = 5; // the lower "Dup", bound to nothing
    ASSERT_TRUE(Process(block));
    mHost.WaitForPasses();
    EXPECT_TRUE(log.Contains("Audio Engine cannot send vst parameter to processor (ParamId = 0)"));
    EXPECT_TRUE(log.Contains("Audio Engine parameter not found on processor (ProcessorParamId =5)"));
    EXPECT_EQ(mHost.mController.Count(), 0u);
}

TEST_F(ExchangeTest, TooManyEngineOutputsAreCut)
{
    TestSupport::LogCapture log("process error\n");
    // The engine offers 300 values and 300 messages in one block, more than the output side takes
    // in. The block itself must still succeed, and the excess has to be reported.
    R().mConfig.mParamOutCount = 300;
    R().mConfig.mParamOutIndex = 3;
    R().mConfig.mMessageOutCount = 300;
    R().mConfig.mMessageOutId = 99;
    HostBlock block(64);
    ASSERT_TRUE(Process(block));
    mHost.WaitForPasses();
    EXPECT_TRUE(log.Contains("overflow too many output messages"));
}

TEST_F(ExchangeTest, TheLoadIsReportedEveryHalfSecond)
{
    struct Rate {
        float mRate;
        int32_t mBlock;
        int mBlocksPerReport;
    };
    // Half a second is 22050 samples at 44100: 43 blocks of 512 make 22016, just short of it, and
    // the 44th passes it. At 48000 the 375 blocks of 64 make exactly 24000, so reaching the limit
    // is enough.
    for (const Rate r : {Rate{44100.f, 512, 44}, Rate{48000.f, 64, 375}}) {
        SCOPED_TRACE(r.mRate);
        // Each rate gets a new host, so the count of samples starts at zero and the first report
        // falls on the expected block.
        Host host;
        ASSERT_TRUE(host.mLoaded);
        host.mRunner.SetSampleRate(r.mRate);
        HostBlock block(r.mBlock);
        const uint32_t cpu = InternalParamIds::kParamIdCPU;
        for (int i = 0; i < r.mBlocksPerReport - 1; ++i)
            ASSERT_TRUE(host.mRunner.Process(block.mData));
        // One block before the limit there must be no report. The wait rules out that one is
        // merely still on its way.
        host.WaitForPasses();
        EXPECT_EQ(host.mController.Messages(cpu).size(), 0u);
        ASSERT_TRUE(host.mRunner.Process(block.mData));
        ASSERT_TRUE(
            Host::WaitFor([&] { return host.mController.Messages(cpu).size() == 1; }, std::chrono::milliseconds(1000)));
        const float load = host.mController.Messages(cpu)[0].mValue;
        EXPECT_GT(load, 0.f);
        EXPECT_LT(load, 1.f);
        EXPECT_FLOAT_EQ(host.mRunner.GetLoad(), load);
    }
}

TEST_F(ExchangeTest, TheSampleRateReachesEveryEngineThroughOnePointer)
{
    mHost.mRunner.SetSampleRate(96000.f);
    EXPECT_FLOAT_EQ(R().mLastRate, 96000.f);
    // The runner keeps one variable for the rate and hands out its address. The address must stay
    // the same over changes, because an engine that holds it reads the new rate from there.
    const float* pointer = R().mLastRatePointer;
    mHost.mRunner.SetSampleRate(48000.f);
    EXPECT_EQ(R().mLastRatePointer, pointer);
    EXPECT_FLOAT_EQ(*pointer, 48000.f);
    const int setUps = R().mSetUps;
    // A rate of zero must leave both sides alone: the engine gets no further set-up call and the
    // runner keeps 48000.
    mHost.mRunner.SetSampleRate(0.f); // refused: the engine keeps its rate
    EXPECT_EQ(R().mSetUps, setUps);
    EXPECT_FLOAT_EQ(mHost.mRunner.GetSampleRate(), 48000.f);
}

// Blob is declared with a fixed size of 4 bytes. Such data has no float value to scale, so it goes
// to the engine as a message carrying the engine index 7 and the bytes, not as a parameter packet.
TEST_F(ExchangeTest, DataBlocksTravelAsMessages)
{
    const uint32_t blob = Id("Blob");
    const uint8_t bytes[4] = {42, 1, 2, 3};
    ASSERT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(blob, bytes, 4, mHost.mEngines));
    TestSupport::LogCapture log("internal error\n");
    // A size other than the declared one is refused before anything is queued, which is why the
    // engine sees one message further down and not two.
    EXPECT_FALSE(mHost.mExchange->PushParamDataFromProcessorNotify(blob, bytes, 3, mHost.mEngines));
    EXPECT_TRUE(log.Contains("message and data size are not coherent for param Blob"));
    HostBlock block(64);
    ASSERT_TRUE(Process(block));
    ASSERT_EQ(R().mMessageCount, 1u);
    EXPECT_EQ(R().mMessageIds[0], 7u);
    EXPECT_EQ(R().mMessageSizes[0], 4u);
    EXPECT_EQ(R().mMessageFirstBytes[0], 42);
}

// There are three different outcomes: an internal parameter that must not be transmitted is
// refused, a parameter without an engine name is accepted with nothing to do, and an unknown id is
// refused. The two refusals leave a line in the log with their reason.
TEST_F(ExchangeTest, RefusedValuesSayWhy)
{
    TestSupport::LogCapture log("internal warning\nprocess error\n");
    const float v = 0.5f;
    EXPECT_FALSE(
        mHost.mExchange->PushParamDataFromProcessorNotify(InternalParamIds::kParamIdMidiAssign, &v, 4, mHost.mEngines));
    EXPECT_TRUE(log.Contains("this message should not be transmitted to the processor for param MIDI Assign"));
    // A parameter that names no engine parameter is accepted and goes nowhere.
    EXPECT_TRUE(mHost.mExchange->PushParamDataFromProcessorNotify(Id("Unbound"), &v, 4, mHost.mEngines));
    EXPECT_FALSE(mHost.mExchange->PushParamDataFromProcessorNotify(12345, &v, 4, mHost.mEngines));
    EXPECT_TRUE(log.Contains("message could not be delivered because descriptor does not exist for param 12345"));
}

TEST_F(ExchangeTest, AnExceptionInAPassDoesNotEndTheThread)
{
    TestSupport::LogCapture log("message error\n");
    R().mConfig.mParamOutCount = 1;
    R().mConfig.mParamOutIndex = 3;
    R().mConfig.mParamOutValue = 0.1f;
    mHost.mProcessor->mThrowOnSend = true;
    HostBlock block(64);
    ASSERT_TRUE(Process(block));
    mHost.WaitForPasses();
    EXPECT_TRUE(log.Contains("exception in the working thread: controller gone"));
    // The second block sends a different value, since a repeat of the first could be dropped as
    // unchanged. The single message that arrives shows that the thread is still running and that
    // the failed send was not recorded.
    R().mConfig.mParamOutValue = 0.2f;
    ASSERT_TRUE(Process(block));
    ASSERT_TRUE(Host::WaitFor([&] { return mHost.mController.Messages(Id("Key1")).size() == 1; },
                              std::chrono::milliseconds(1000)));
}

TEST_F(ExchangeTest, AStoppedExchangeNeverCallsTheProcessorAgain)
{
    R().mConfig.mParamOutCount = 1;
    R().mConfig.mParamOutIndex = 3;
    // With changing values each block brings something new to send, so silence after the stop
    // cannot be explained by repeated values being dropped.
    R().mConfig.mParamOutIncrement = true;
    HostBlock block(64);
    ASSERT_TRUE(Process(block));
    mHost.mExchange->StopWorkingThread();
    // Counted after the stop, because the first block may or may not have been delivered by then.
    // From here on the number must not change, even though blocks are still processed.
    const size_t before = mHost.mController.Count();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Process(block));
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(mHost.mController.Count(), before);
    mHost.mExchange.reset(); // releases what is still queued
}

TEST(MidiPacketTest, HostEventsAreClampedIntoMidi)
{
    using Steinberg::Vst::Event;
    struct Case {
        int16_t mChannel;
        int16_t mPitch;
        float mVelocity;
        uint8_t mStatus, mData1, mData2;
    };
    // Channels are limited to 0 to 15, pitches to 0 to 127 and velocities to 0 to 1: channel 20
    // gives 0x90 + 15 = 0x9F, pitch 200 gives 127, and 0.1 * 127 = 12.7 is cut to 12. NaN counts
    // as 0. A velocity of 0 keeps the note-on status and is not turned into a note-off.
    const Case cases[] = {
        {2, 60, 1.0f, 0x92, 60, 127}, {2, 60, 0.5f, 0x92, 60, 63}, {0, 60, 1.5f, 0x90, 60, 127},
        {0, 60, -1.f, 0x90, 60, 0},   {0, 60, NAN, 0x90, 60, 0},   {20, 200, 0.1f, 0x9F, 127, 12},
        {-3, -5, 0.1f, 0x90, 0, 12},
    };
    for (const Case& c : cases) {
        Event e{};
        e.type = Event::kNoteOnEvent;
        e.sampleOffset = 17;
        e.noteOn.channel = c.mChannel;
        e.noteOn.pitch = c.mPitch;
        e.noteOn.velocity = c.mVelocity;
        TessolyMIDIPacket p{};
        ASSERT_TRUE(ProcessDataManager::SteinbergToTessolyMIDIPacket(e, p, false));
        EXPECT_EQ(p.mStatus, c.mStatus) << c.mChannel;
        EXPECT_EQ(p.mData1, c.mData1) << c.mPitch;
        EXPECT_EQ(p.mData2, c.mData2) << c.mVelocity;
        EXPECT_EQ(p.mSampleOffset, 17);
        EXPECT_EQ(p.mLength, 3u);
    }
    Event pressure{};
    pressure.type = Event::kPolyPressureEvent;
    pressure.polyPressure.channel = 1;
    pressure.polyPressure.pitch = 61;
    pressure.polyPressure.pressure = 0.5f;
    TessolyMIDIPacket p{};
    ASSERT_TRUE(ProcessDataManager::SteinbergToTessolyMIDIPacket(pressure, p, false));
    EXPECT_EQ(p.mStatus, 0xA1);
    EXPECT_EQ(p.mData2, 63);
    // A chord event describes harmony for the host and has no MIDI message, so the conversion
    // returns false.
    Event chord{};
    chord.type = Event::kChordEvent;
    EXPECT_FALSE(ProcessDataManager::SteinbergToTessolyMIDIPacket(chord, p, false));
}

// The limit is 200 ms, but reports follow whole seconds. The first pass of 1150 ms contains one
// full second and gives one report. The second one, at 300 ms, is over the limit but short of a
// second and adds none. Each Pass sits in its own block because its lifetime is the time measured.
TEST(WatchdogTest, ASlowPassIsReportedEachWholeSecondPastTheLimit)
{
    TestSupport::LogCapture log("common error\n");
    Tessoly::WrapperLib::CLogLock watchdog("slow work", 200);
    {
        Tessoly::WrapperLib::CLogLock::Pass pass(watchdog);
        std::this_thread::sleep_for(std::chrono::milliseconds(1150));
    }
    {
        Tessoly::WrapperLib::CLogLock::Pass pass(watchdog);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    EXPECT_EQ(watchdog.GetReports(), 1u);
    EXPECT_EQ(log.Count("Execution time too long : slow work"), 1u);
}

// The runner refuses a block in two situations: before any manager is set, and with a manager that
// has no handler at index 0. Setting the manager a second time is refused too, even with the same
// object, so the order of set-up matters to callers.
TEST(RunnerTest, WithoutEngineZeroNothingIsRendered)
{
    PlugInsRunner runner;
    HostBlock block(64);
    EXPECT_FALSE(runner.Process(block.mData));
    PlugInsManager none;
    ProcessDataManager exchange;
    EXPECT_TRUE(runner.SetPlugInsManager(&none));
    EXPECT_FALSE(runner.SetPlugInsManager(&none));
    EXPECT_TRUE(runner.SetProcessDataManager(&exchange));
    EXPECT_FALSE(runner.Process(block.mData));
}

} // namespace
