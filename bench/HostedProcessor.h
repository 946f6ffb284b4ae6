// The audio side of one plug-in instance as a host drives it: the module factory's component,
// initialised, set up, its buses on and processing, and one process data over a stereo output
// and the inputs the caller owns. Released in the host's order. The process data alone serves
// a processor that another host started.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <vector>

namespace ZemBench {

// The process data of real-time blocks of `block` samples over a stereo output of its own, with
// the inputs and output changes given (null: none).
class StereoProcessData {
public:
    StereoProcessData() = default;
    StereoProcessData(const StereoProcessData&) = delete;
    StereoProcessData& operator=(const StereoProcessData&) = delete;

    void Prepare(Steinberg::int32 block, Steinberg::Vst::IEventList* events,
                 Steinberg::Vst::IParameterChanges* changes = nullptr,
                 Steinberg::Vst::IParameterChanges* outputs = nullptr)
    {
        mLeft.assign(static_cast<size_t>(block), 0.f);
        mRight.assign(static_cast<size_t>(block), 0.f);
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mChannels;
        mData.processMode = Steinberg::Vst::kRealtime;
        mData.symbolicSampleSize = Steinberg::Vst::kSample32;
        mData.numSamples = block;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = events;
        mData.inputParameterChanges = changes;
        mData.outputParameterChanges = outputs;
    }
    Steinberg::Vst::ProcessData& Data() { return mData; }
    const std::vector<float>& Left() const { return mLeft; }
    const std::vector<float>& Right() const { return mRight; }

private:
    std::vector<float> mLeft, mRight;
    float* mChannels[2] = {nullptr, nullptr};
    Steinberg::Vst::AudioBusBuffers mBus{};
    Steinberg::Vst::ProcessData mData{};
};

class HostedProcessor {
public:
    HostedProcessor() = default;
    HostedProcessor(const HostedProcessor&) = delete;
    HostedProcessor& operator=(const HostedProcessor&) = delete;
    ~HostedProcessor() { Release(); }

    // Create, Initialize, SetUp, Activate and Connect in one: false when a step fails.
    bool Start(Steinberg::IPluginFactory* factory, double rate, Steinberg::int32 block,
               Steinberg::Vst::IEventList* events, Steinberg::Vst::IParameterChanges* changes = nullptr,
               Steinberg::Vst::IParameterChanges* outputs = nullptr, Steinberg::FUnknown* context = nullptr)
    {
        if (!Create(factory) || !Initialize(context))
            return false;
        SetUp(rate, block);
        Activate();
        Connect(events, changes, outputs);
        return true;
    }

    // The factory's first class; false when there is none.
    bool Create(Steinberg::IPluginFactory* factory)
    {
        Steinberg::PClassInfo info;
        if (factory == nullptr || factory->getClassInfo(0, &info) != Steinberg::kResultOk)
            return false;
        factory->createInstance(info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        return mComponent != nullptr;
    }
    // Initialised with `context` (the host application, or none); false without an audio processor.
    bool Initialize(Steinberg::FUnknown* context = nullptr)
    {
        if (mComponent->initialize(context) != Steinberg::kResultOk)
            return false;
        mComponent->queryInterface(Steinberg::Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        return mProcessor != nullptr;
    }
    // Real-time processing at `rate` in blocks of `block` samples; the last set-up is the one played.
    void SetUp(double rate, Steinberg::int32 block)
    {
        Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, block, rate};
        mProcessor->setupProcessing(setup);
        mRate = rate;
        mBlock = block;
    }
    // The audio output and the event input on, active and processing.
    void Activate()
    {
        mComponent->activateBus(Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, 0, true);
        mComponent->activateBus(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 0, true);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mActive = true;
    }
    // The process data of one block over the stereo output, with these inputs and output changes
    // (null: none).
    void Connect(Steinberg::Vst::IEventList* events, Steinberg::Vst::IParameterChanges* changes = nullptr,
                 Steinberg::Vst::IParameterChanges* outputs = nullptr)
    {
        mProcess.Prepare(mBlock, events, changes, outputs);
    }
    // Processing stopped and inactive; nothing when it was not active.
    void Deactivate()
    {
        if (!mActive)
            return;
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        mActive = false;
    }
    // Deactivated, terminated and let go: what is left of a created instance.
    void Release()
    {
        Deactivate();
        if (mProcessor != nullptr)
            mProcessor->release();
        mProcessor = nullptr;
        if (mComponent != nullptr) {
            mComponent->terminate();
            mComponent->release();
        }
        mComponent = nullptr;
    }

    void Block() { mProcessor->process(mProcess.Data()); }
    // How many blocks make `seconds` at the set-up rate.
    int BlocksIn(double seconds) const { return static_cast<int>(seconds * mRate / mBlock); }

    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    Steinberg::int32 BlockSize() const { return mBlock; }
    const std::vector<float>& Left() const { return mProcess.Left(); }
    const std::vector<float>& Right() const { return mProcess.Right(); }

private:
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    bool mActive = false;
    double mRate = 0.0;
    Steinberg::int32 mBlock = 0;
    StereoProcessData mProcess;
};

} // namespace ZemBench
