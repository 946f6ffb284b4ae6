#pragma once
// A host around the exchange for tests: the test engine loaded and bound, a processor stand-in
// that keeps values and forwards engine outputs as real messages to a controller stand-in,
// and host blocks with parameter changes, events and output buffers.
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/InternalParamMessage.h"
#include "wrapperlib/src/Params/InternalParamValues.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsManager.h"
#include "wrapperlib/src/TessolyProcessor/PlugInsRunner.h"
#include "wrapperlib/src/TessolyProcessor/ProcessDataManager.h"
#include "wrapperlib/tests/TestSupport.h"

#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ParameterChanges.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ExchangeTesting {

using namespace Tessoly::WrapperLib;

// What the controller stand-in received: decoded from real "setInternalParam" messages.
struct ControllerMessage {
    uint32_t mId;
    float mValue;
    std::chrono::steady_clock::time_point mAt;
};

class MockController {
public:
    void Receive(Steinberg::Vst::IMessage* message)
    {
        uint32_t id = 0, size = 0;
        const void* data = nullptr;
        // Unreadable messages and payloads other than four bytes are dropped, so Count() covers
        // float-sized values only.
        if (!ReadInternalParamMessage(message, id, data, size) || size != 4)
            return;
        float value = 0.f;
        std::memcpy(&value, data, 4);
        std::lock_guard<std::mutex> lock(mMutex);
        // The time is taken under the lock, so the stored times never run backwards in list order.
        mMessages.push_back({id, value, std::chrono::steady_clock::now()});
    }
    // Returns copies in arrival order, so a test can examine them without holding up Receive.
    std::vector<ControllerMessage> Messages(uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::vector<ControllerMessage> out;
        for (const auto& m : mMessages)
            if (m.mId == id)
                out.push_back(m);
        return out;
    }
    size_t Count() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mMessages.size();
    }

private:
    mutable std::mutex mMutex;
    std::vector<ControllerMessage> mMessages;
};

// The audio processor as the exchange sees it: host values as atomics, internal values in
// the locked store, engine outputs passed on to the controller stand-in.
class MockProcessor : public IExchangeProcessor {
public:
    explicit MockProcessor(MockController& controller) : mController(controller)
    {
        // The arrays get their size here once, so the description must be loaded before
        // construction; ids at or above this count are refused later.
        const uint32_t count = ParameterDescriptors::GetInstance()->GetVstParamCount();
        mVstValues = std::make_unique<std::atomic<float>[]>(count);
        mVstStores = std::make_unique<std::atomic<uint32_t>[]>(count);
        mCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            // -1 lies outside the normalised range 0..1 and marks a value nobody has set.
            // GetVstValue returns the same for an unknown id.
            mVstValues[i].store(-1.f);
            mVstStores[i].store(0);
        }
        mInternal.Init();
    }

    float GetVstValue(uint32_t id) override { return id < mCount ? mVstValues[id].load() : -1.f; }
    bool SetVstValue(uint32_t id, float value, int32_t) override
    {
        if (id >= mCount)
            return false;
        mVstValues[id].store(value);
        // Raised after the value is stored, so a thread that sees the new count also sees that
        // value or a later one.
        mVstStores[id].fetch_add(1);
        return true;
    }
    bool GetInternalValue(uint32_t id, ParamValue& value) override
    {
        std::vector<uint8_t> bytes;
        if (!mInternal.Get(id, bytes))
            return false;
        // The type follows from the size alone: four bytes come back as a float, any other length
        // as data.
        if (bytes.size() == 4) {
            float f = 0.f;
            std::memcpy(&f, bytes.data(), 4);
            value.SetFloat(f);
            return true;
        }
        return value.Set(bytes.data(), ParamValue::kTypeData, bytes.size());
    }
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t) override
    {
        // Counts calls, not successes: a set that the store refuses is included.
        mInternalSets.fetch_add(1);
        return mInternal.Set(id, static_cast<int32_t>(size), data);
    }
    bool SendMessageToController(const void* data, uint32_t size, uint32_t id) override
    {
        // Reads and clears the flag in one step, so setting it once makes one send throw and the
        // next go through.
        if (mThrowOnSend.exchange(false))
            throw std::runtime_error("controller gone");
        // The false makes the pointer adopt the reference from new instead of adding a second,
        // which would keep the message alive for good.
        Steinberg::IPtr<Steinberg::Vst::HostMessage> message(new Steinberg::Vst::HostMessage(), false);
        if (!WriteInternalParamMessage(id, data, size, message))
            return false;
        // Delivery happens on the sending thread, before this call returns.
        mController.Receive(message);
        return true;
    }

    float InternalFloat(uint32_t id) const
    {
        // -99 shows up in a failed test when the store had no float to write.
        float f = -99.f;
        mInternal.GetFloat(id, f);
        return f;
    }
    uint32_t VstStores(uint32_t id) const { return mVstStores[id].load(); }

    std::atomic<bool> mThrowOnSend{false};
    std::atomic<uint32_t> mInternalSets{0};

private:
    MockController& mController;
    std::unique_ptr<std::atomic<float>[]> mVstValues;
    std::unique_ptr<std::atomic<uint32_t>[]> mVstStores;
    uint32_t mCount = 0;
    InternalParamValues mInternal;
};

// One host block: two channels of output, parameter changes and events.
class HostBlock {
public:
    // Buffers hold 8192 samples for each of two channels, so samples must not exceed 8192 nor
    // channels 2; neither is checked here.
    explicit HostBlock(int32_t samples = 512, int32_t channels = 2)
        : mChanges(16, 2048), mEvents(2048), mLeft(8192, 0.f), mRight(8192, 0.f)
    {
        // From here on the block points into its own members, so it must be used in place: a copy
        // would still refer to the original's buffers and queues.
        mPointers[0] = mLeft.data();
        mPointers[1] = mRight.data();
        mBus.numChannels = channels;
        mBus.channelBuffers32 = mPointers;
        mData.numSamples = samples;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputParameterChanges = &mChanges;
        mData.inputEvents = &mEvents;
    }
    // Call between blocks when reusing one, or the old changes and events are still queued. The
    // output samples stay as they are.
    void Clear()
    {
        mChanges.Clear();
        mEvents.Clear();
    }

    Tessoly::Vst3::Host::ParameterChanges mChanges;
    Tessoly::Vst3::Host::EventList mEvents;
    std::vector<float> mLeft, mRight;
    float* mPointers[2];
    Steinberg::Vst::AudioBusBuffers mBus;
    Steinberg::Vst::ProcessData mData;
};

// The test engine loaded and bound, with its exchange, runner and stand-ins.
struct Host {
    Host()
    {
        TestSupport::PrivateDataFolder();
        mRecord = TestSupport::FakeRecord();
        // Each step needs the one before, and the chain stops at the first failure. The rest of
        // the constructor still runs, so a test has to check mLoaded.
        mLoaded = mRecord != nullptr && TestSupport::LoadDescription(TestSupport::FakeDescription()) &&
                  mEngines.CreateHandlers() && mEngines.LoadEngines();
        // Must follow LoadDescription, because MockProcessor sizes its arrays from the descriptor
        // table.
        mProcessor = std::make_unique<MockProcessor>(mController);
        mExchange = std::make_unique<ProcessDataManager>();
        mExchange->SetUp(mProcessor.get());
        mRunner.SetProcessDataManager(mExchange.get());
        mRunner.SetPlugInsManager(&mEngines);
    }
    ~Host()
    {
        // Members are destroyed only after this body, so without the explicit reset the exchange
        // would outlive the descriptor tables deleted below.
        mExchange.reset();
        ParameterDescriptors::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // Waits until pred holds or the time is up; true when it held.
    static bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            // Checked only after pred has failed, so pred runs at least once even with a limit of
            // zero.
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Waits for two complete passes of the working thread.
    void WaitForPasses()
    {
        const uint64_t start = mExchange->GetPasses();
        // One pass is not enough: with start at 7, reaching 8 may just end a pass already under
        // way, while 9 ends one that began after this call. Gives up silently after two seconds.
        WaitFor([&] { return mExchange->GetPasses() >= start + 2; }, std::chrono::milliseconds(2000));
    }

    FakeEngine::Record* mRecord = nullptr;
    bool mLoaded = false;
    PlugInsManager mEngines;
    // Declared before mProcessor, which holds a reference to it, so it is destroyed later.
    MockController mController;
    std::unique_ptr<MockProcessor> mProcessor;
    std::unique_ptr<ProcessDataManager> mExchange;
    PlugInsRunner mRunner;
};

} // namespace ExchangeTesting
