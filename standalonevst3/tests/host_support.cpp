// The VST3 hosting pieces the program builds on: the bounded state stream, the process bus
// buffers, the connection proxies, the component handler's halves and the JUCE run loop.
#include "standalonevst3/src/Vst3ConnectionPointProxy.h"
#include "standalonevst3/src/Vst3PluginHandler.h"

#include "platform/vst3/host/BoundedMemoryStream.h"
#include "platform/vst3/host/JuceRunLoop.h"
#include "platform/vst3/host/ProcessBuffers.h"

#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace Steinberg;
using namespace Tessoly::Standalone;
using Tessoly::Vst3::Host::BoundedMemoryStream;
using Tessoly::Vst3::Host::JuceRunLoop;
using Tessoly::Vst3::Host::ProcessBuffers;

TEST(BoundedMemoryStream, NeverGrowsPastItsCapacity)
{
    std::vector<char> memory(10, 0);
    BoundedMemoryStream stream(memory.data(), 10);
    int32 n = -1;
    EXPECT_EQ(stream.write(const_cast<char*>("123456"), 6, &n), kResultOk);
    EXPECT_EQ(n, 6);
    EXPECT_NE(stream.write(const_cast<char*>("7890X"), 5, &n), kResultOk) << "one byte too many";
    EXPECT_EQ(n, 0);
    EXPECT_EQ(stream.GetPosition(), 6) << "a refused write writes nothing";
    EXPECT_EQ(stream.write(const_cast<char*>("7890"), 4, &n), kResultOk);
    EXPECT_EQ(stream.GetSize(), 10);

    int64 pos = -1;
    EXPECT_EQ(stream.seek(2, IBStream::kIBSeekSet, &pos), kResultOk);
    char out[16] = {};
    EXPECT_EQ(stream.read(out, 16, &n), kResultOk);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::string(out, 8), "34567890");
    EXPECT_NE(stream.seek(11, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_NE(stream.seek(-1, IBStream::kIBSeekSet, &pos), kResultOk);
    EXPECT_EQ(stream.seek(-3, IBStream::kIBSeekEnd, &pos), kResultOk);
    EXPECT_EQ(pos, 7);
    EXPECT_FALSE(stream.SetSize(11));
    EXPECT_TRUE(stream.SetSize(4));
    EXPECT_EQ(stream.read(out, 16, &n), kResultOk);
    EXPECT_EQ(n, 4);
}

namespace {

// A component with the buses a test asks for; every other call is refused.
class BusComponent : public Vst::IComponent {
public:
    explicit BusComponent(std::vector<int32> outputs, std::vector<int32> inputs = {})
        : mOutputs(std::move(outputs)), mInputs(std::move(inputs))
    {}
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
        return type == Vst::kAudio ? static_cast<int32>((dir == Vst::kOutput ? mOutputs : mInputs).size()) : 0;
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType, Vst::BusDirection dir, int32 index, Vst::BusInfo& info) override
    {
        const auto& buses = dir == Vst::kOutput ? mOutputs : mInputs;
        if (index < 0 || index >= static_cast<int32>(buses.size()))
            return kInvalidArgument;
        info = {};
        info.channelCount = buses[static_cast<size_t>(index)];
        return kResultOk;
    }
    tresult PLUGIN_API getControllerClassId(TUID) override { return kResultFalse; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultFalse; }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kResultFalse; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    tresult PLUGIN_API setState(IBStream*) override { return kResultFalse; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultFalse; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<int32> mOutputs;
    std::vector<int32> mInputs;
};

} // namespace

TEST(ProcessBuffers, ChannelsTheDeviceLacksGetBuffersOfTheirOwn)
{
    // Two stereo outputs and a mono input against a stereo device.
    BusComponent component({2, 2}, {1});
    ProcessBuffers buffers;
    ASSERT_TRUE(buffers.Build(&component, 64));
    ASSERT_EQ(buffers.NumOutputs(), 2);
    ASSERT_EQ(buffers.NumInputs(), 1);
    std::vector<float> left(64), right(64);
    float* device[2] = {left.data(), right.data()};
    ASSERT_TRUE(buffers.Bind(device, 2, 64));
    Vst::AudioBusBuffers* out = buffers.Outputs();
    EXPECT_EQ(out[0].channelBuffers32[0], left.data());
    EXPECT_EQ(out[0].channelBuffers32[1], right.data());
    for (int k = 0; k < 2; ++k) {
        float* own = out[1].channelBuffers32[k];
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, left.data());
        own[63] = 1.f; // writable for the whole block
    }
    float* in = buffers.Inputs()[0].channelBuffers32[0];
    ASSERT_NE(in, nullptr);
    in[0] = 5.f;
    ASSERT_TRUE(buffers.Bind(device, 2, 64));
    EXPECT_EQ(buffers.Inputs()[0].channelBuffers32[0][0], 0.f) << "inputs read silence";

    // A mono device: the second channel of the first bus is the host's own.
    ASSERT_TRUE(buffers.Bind(device, 1, 32));
    EXPECT_EQ(out[0].channelBuffers32[0], left.data());
    EXPECT_NE(out[0].channelBuffers32[1], right.data());
    EXPECT_FALSE(buffers.Bind(device, 2, 65)) << "no block above the maximum";
    EXPECT_FALSE(ProcessBuffers().Bind(device, 2, 16)) << "nothing bound before Build";
}

namespace {

class RecordingTarget : public Vst::IConnectionPoint {
public:
    std::vector<std::string> ids;
    Vst::IConnectionPoint* forwardTo = nullptr;
    tresult PLUGIN_API connect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        ids.push_back(message->getMessageID());
        // A target may send from inside notify: it must not dead-lock and waits for the next pump.
        if (forwardTo != nullptr)
            forwardTo->notify(message);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

Vst::IMessage* MakeMessage(int i)
{
    auto* m = new Vst::HostMessage;
    m->setMessageID(std::to_string(i).c_str());
    return m;
}

} // namespace

TEST(ConnectionPointProxy, DeliversInOrderAndRefusesWhenFull)
{
    RecordingTarget target;
    auto* proxy = new Vst3ConnectionPointProxy(&target);
    std::vector<Vst::IMessage*> messages;
    for (int i = 0; i < Vst3ConnectionPointProxy::kCapacity; ++i) {
        messages.push_back(MakeMessage(i));
        ASSERT_EQ(proxy->notify(messages.back()), kResultOk) << i;
    }
    Vst::IMessage* extra = MakeMessage(-1);
    EXPECT_EQ(proxy->notify(extra), kResultFalse);
    EXPECT_EQ(proxy->DeliverMessages(), Vst3ConnectionPointProxy::kCapacity);
    ASSERT_EQ(target.ids.size(), static_cast<size_t>(Vst3ConnectionPointProxy::kCapacity));
    for (int i = 0; i < Vst3ConnectionPointProxy::kCapacity; ++i)
        ASSERT_EQ(target.ids[static_cast<size_t>(i)], std::to_string(i));
    // The proxy gave back every reference it took: ours is the last one.
    for (Vst::IMessage* m : messages)
        EXPECT_EQ(m->release(), 0u);
    EXPECT_EQ(extra->release(), 0u);
    proxy->release();
}

TEST(ConnectionPointProxy, MessagesSentWhileDeliveringWaitForTheNextPump)
{
    RecordingTarget target;
    auto* proxy = new Vst3ConnectionPointProxy(&target);
    target.forwardTo = proxy;
    Vst::IMessage* m = MakeMessage(7);
    proxy->notify(m);
    EXPECT_EQ(proxy->DeliverMessages(), 1);
    EXPECT_EQ(proxy->DeliverMessages(), 1);
    target.forwardTo = nullptr;
    EXPECT_EQ(proxy->DeliverMessages(), 1);
    EXPECT_EQ(proxy->DeliverMessages(), 0);
    // Still queued messages are released with the proxy; a detached proxy delivers nothing.
    proxy->notify(m);
    proxy->DetachTarget();
    EXPECT_EQ(proxy->DeliverMessages(), 1);
    EXPECT_EQ(target.ids.size(), 3u);
    proxy->notify(m);
    proxy->release();
    EXPECT_EQ(m->release(), 0u);
}

namespace {
// The points of the one queue for `id` in the half, or empty.
std::vector<std::pair<int32, double>> PointsOf(Vst::IParameterChanges& changes, Vst::ParamID id)
{
    std::vector<std::pair<int32, double>> points;
    for (int32 i = 0; i < changes.getParameterCount(); ++i) {
        Vst::IParamValueQueue* q = changes.getParameterData(i);
        if (q->getParameterId() != id)
            continue;
        for (int32 p = 0; p < q->getPointCount(); ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0;
            q->getPoint(p, offset, value);
            points.emplace_back(offset, value);
        }
    }
    return points;
}
} // namespace

TEST(PluginHandler, EditsReachTheNextBlockOnceAndTheNewestWins)
{
    auto* handler = new Vst3PluginHandler(16);
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(), 0);
    handler->performEdit(3, 0.25);
    handler->performEdit(3, 0.75);
    Vst::IParameterChanges& block = handler->SwapParameterChanges().changes;
    EXPECT_EQ(block.getParameterCount(), 1);
    EXPECT_EQ(PointsOf(block, 3), (std::vector<std::pair<int32, double>>{{0, 0.75}}));
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(), 0) << "each edit reaches one block";

    // More parameters than the controller declared, ids that are no index included.
    for (Vst::ParamID id = 0; id < 16 + 40; ++id)
        EXPECT_EQ(handler->performEdit(id, 0.5), kResultOk);
    EXPECT_EQ(handler->performEdit(0x80000001, 1.0), kResultOk);
    EXPECT_EQ(handler->SwapParameterChanges().changes.getParameterCount(), 16 + 40 + 1);

    // The audio side's own points (MIDI controllers) in the block it holds: a full queue keeps
    // the newest value at its last offset.
    Vst3ParamEditionStruct& current = handler->SwapParameterChanges();
    for (int32 k = 0; k < Vst3PluginHandler::kPointsPerQueue + 5; ++k)
        current.AddPoint(5, k, k / 100.0);
    const auto points = PointsOf(current.changes, 5);
    ASSERT_EQ(points.size(), static_cast<size_t>(Vst3PluginHandler::kPointsPerQueue));
    EXPECT_DOUBLE_EQ(points.back().second, (Vst3PluginHandler::kPointsPerQueue + 4) / 100.0);
    EXPECT_EQ(handler->restartComponent(Vst::kParamValuesChanged), kResultFalse) << "no controller yet";
    EXPECT_EQ(handler->release(), 0u);
}

namespace {
// A run-loop handler that counts the references the loop takes and offers no other interface.
template <class Handler>
class Counted : public Handler {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    uint32 refs = 1;
};

// Runs JUCE's message loop until `done` holds or `ms` pass.
template <class Done>
void RunMessageLoopUntil(Done done, int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

class CountingTimer : public Counted<Linux::ITimerHandler> {
public:
    int calls = 0;
    Linux::IRunLoop* loop = nullptr;
    void PLUGIN_API onTimer() override
    {
        if (++calls == 3 && loop != nullptr)
            loop->unregisterTimer(this); // from inside its own callback
    }
};

class CountingFd : public Counted<Linux::IEventHandler> {
public:
    int calls = 0;
    int fd = -1;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor ready) override
    {
        char c;
        while (::read(ready, &c, 1) > 0)
            ++calls;
    }
};
} // namespace

TEST(JuceRunLoop, RunsTimersAndDescriptorsOnTheMessageThread)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    CountingTimer timer;
    CountingFd handler;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    {
        JuceRunLoop loop;
        timer.loop = &loop;
        ASSERT_EQ(loop.registerTimer(&timer, 5), kResultOk);
        ASSERT_EQ(loop.registerEventHandler(&handler, fds[0]), kResultOk);
        EXPECT_NE(loop.registerEventHandler(&handler, fds[0]), kResultOk) << "one watcher per descriptor";
        EXPECT_NE(loop.registerTimer(nullptr, 5), kResultOk);
        ASSERT_EQ(::write(fds[1], "ab", 2), 2);
        RunMessageLoopUntil([&] { return timer.calls >= 3 && handler.calls >= 2; }, 2000);
        EXPECT_EQ(timer.calls, 3) << "the timer unregistered itself from its callback";
        EXPECT_EQ(handler.calls, 2);
        EXPECT_EQ(timer.refs, 1u);
        EXPECT_EQ(loop.CountTimers(), 0u);
        EXPECT_EQ(handler.refs, 2u) << "held while registered";
        // The loop lets go of what is still registered when it ends.
    }
    EXPECT_EQ(handler.refs, 1u);
    ::close(fds[0]);
    ::close(fds[1]);
}

namespace {
// A descriptor handler whose call closes another one, as a key that closes the editor does:
// the other is unregistered and let go in the same round of the loop in which it was ready.
class ClosingFd : public Counted<Linux::IEventHandler> {
public:
    JuceRunLoop* loop = nullptr;
    Linux::IEventHandler* closes = nullptr;
    bool* closedAlive = nullptr;
    int calls = 0;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor ready) override
    {
        char c;
        while (::read(ready, &c, 1) > 0) {}
        ++calls;
        if (closes != nullptr) {
            loop->unregisterEventHandler(closes);
            *closedAlive = false;
            closes = nullptr;
        }
    }
};

// Fails the test when called once its owner said it is gone.
class GoneFd : public Counted<Linux::IEventHandler> {
public:
    bool alive = true;
    int callsWhileGone = 0;
    int calls = 0;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor ready) override
    {
        char c;
        while (::read(ready, &c, 1) > 0) {}
        ++calls;
        if (!alive)
            ++callsWhileGone;
    }
};
} // namespace

TEST(JuceRunLoop, AHandlerUnregisteredByAnotherOfTheSameRoundIsNotCalled)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    // Either order of the two in the round: the closing one first is the fault's case.
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order);
        int a[2], b[2];
        ASSERT_EQ(::pipe2(a, O_NONBLOCK), 0);
        ASSERT_EQ(::pipe2(b, O_NONBLOCK), 0);
        JuceRunLoop loop;
        ClosingFd closing;
        GoneFd gone;
        closing.loop = &loop;
        closing.closes = &gone;
        closing.closedAlive = &gone.alive;
        const int closingFd = order == 0 ? a[0] : b[0];
        const int goneFd = order == 0 ? b[0] : a[0];
        ASSERT_EQ(loop.registerEventHandler(&closing, closingFd), kResultOk);
        ASSERT_EQ(loop.registerEventHandler(&gone, goneFd), kResultOk);
        // Both ready before the loop looks: one round serves both.
        ASSERT_EQ(::write(a[1], "x", 1), 1);
        ASSERT_EQ(::write(b[1], "y", 1), 1);
        RunMessageLoopUntil([&] { return closing.calls > 0; }, 1000);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        EXPECT_EQ(closing.calls, 1);
        EXPECT_EQ(gone.callsWhileGone, 0) << "called after it was unregistered and let go";
        EXPECT_EQ(gone.refs, 1u);
        EXPECT_EQ(loop.CountEventHandlers(), 1u);
        for (int fd : {a[0], a[1], b[0], b[1]})
            ::close(fd);
    }
}
