/*
 * Keeps the bus lists and the process setup of an audio processor and answers the host's questions
 * from them. The Add helpers fill the lists, and the arrangement methods then compare against them
 * or read from them, so buses have to be added before the host negotiates. The setup starts with
 * defaults and is replaced as a whole when the host sends one with 32-bit samples. No audio is
 * processed here.
 */
#include "platform/vst3/AudioEffect.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::Vst3 {

AudioEffect::AudioEffect()
{
    // Gives GetProcessSetup usable values before the host has called setupProcessing.
    mProcessSetup.processMode = kRealtime;
    mProcessSetup.symbolicSampleSize = kSample32;
    mProcessSetup.maxSamplesPerBlock = 1024;
    mProcessSetup.sampleRate = 44100.0;
}

AudioBus* AudioEffect::AddAudioOutput(const TChar* name, SpeakerArrangement arr, BusType type, int32 flags)
{
    auto* bus = new AudioBus(name, type, flags, arr);
    // `false` makes the IPtr take over the reference from `new` without adding another. The list
    // owns the bus, and the returned pointer is only borrowed.
    audioOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

AudioBus* AudioEffect::AddAudioInput(const TChar* name, SpeakerArrangement arr, BusType type, int32 flags)
{
    auto* bus = new AudioBus(name, type, flags, arr);
    audioInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* AudioEffect::AddEventInput(const TChar* name, int32 channels, BusType type, int32 flags)
{
    auto* bus = new EventBus(name, type, flags, channels);
    eventInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

// Accepts exactly the current layout: the instrument's buses are fixed.
tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if (numIns != static_cast<int32>(audioInputs.size()) || numOuts != static_cast<int32>(audioOutputs.size()))
        return kResultFalse;
    // Null arrays are accepted when their count is 0, as the loop body never runs. With no inputs
    // and one stereo output, `inputs` may be null, but outputs[0] must be exactly that stereo
    // arrangement.
    for (int32 i = 0; i < numIns; ++i) {
        auto* bus = static_cast<AudioBus*>(audioInputs[static_cast<size_t>(i)].get());
        if (!inputs || bus->getArrangement() != inputs[i])
            return kResultFalse;
    }
    for (int32 i = 0; i < numOuts; ++i) {
        auto* bus = static_cast<AudioBus*>(audioOutputs[static_cast<size_t>(i)].get());
        if (!outputs || bus->getArrangement() != outputs[i])
            return kResultFalse;
    }
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = getBusList(kAudio, dir);
    if (!list || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    // The cast relies on the audio lists holding nothing but AudioBus objects, as the Add helpers
    // ensure; an event bus must not be put there.
    arr = static_cast<AudioBus*>(list->at(static_cast<size_t>(index)).get())->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup)
{
    // Checked before the copy, so a refused setup leaves the former one in force.
    if (setup.symbolicSampleSize != kSample32)
        return kResultFalse;
    mProcessSetup = setup;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing(TBool /*state*/) { return kResultOk; }

} // namespace Tessoly::Vst3
