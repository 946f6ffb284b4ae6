/*
 * Joins the SDK component and the audio processor interface into one object with a single
 * reference count, leaving the actual audio processing to a derived class. A derived class adds
 * its buses through the helpers, and the host then checks layouts and hands over a setup, which is
 * stored for later reading.
 */
#pragma once
// Base of an audio processor component: the SDK's Component plus IAudioProcessor with
// bus helpers and the usual defaults (32-bit float only, no latency, no tail).
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "public.sdk/source/vst/vstcomponent.h"

namespace Tessoly::Vst3 {

// `process` is not overridden here, so the class stays abstract until a derived class supplies it.
class AudioEffect : public Steinberg::Vst::Component, public Steinberg::Vst::IAudioProcessor {
public:
    AudioEffect();

    // The returned bus belongs to the component's bus list; callers must not release it.
    Steinberg::Vst::AudioBus* AddAudioOutput(const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arr,
                                             Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                             Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::AudioBus* AddAudioInput(const Steinberg::Vst::TChar* name, Steinberg::Vst::SpeakerArrangement arr,
                                            Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);
    Steinberg::Vst::EventBus* AddEventInput(const Steinberg::Vst::TChar* name, Steinberg::int32 channels = 16,
                                            Steinberg::Vst::BusType type = Steinberg::Vst::kMain,
                                            Steinberg::int32 flags = Steinberg::Vst::BusInfo::kDefaultActive);

    // Returns a reference to the live member, so values read through it change with the next
    // accepted setupProcessing.
    const Steinberg::Vst::ProcessSetup& GetProcessSetup() const { return mProcessSetup; }

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    // Agrees with setupProcessing, which refuses the same sample sizes; a change to one needs the
    // same change in the other.
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return Steinberg::Vst::kNoTail; }

    // The macros let queryInterface answer for IAudioProcessor and pass other ids on to Component.
    // Both bases derive from FUnknown, so the reference methods are forwarded to Component, which
    // keeps one count whichever interface the host holds.
    OBJ_METHODS(AudioEffect, Component)
    DEFINE_INTERFACES
    DEF_INTERFACE(IAudioProcessor)
    END_DEFINE_INTERFACES(Component)
    REFCOUNT_METHODS(Component)

protected:
    // Protected, so derived classes can read it directly; the braces zero the fields before the
    // constructor sets its defaults.
    Steinberg::Vst::ProcessSetup mProcessSetup{};
};

} // namespace Tessoly::Vst3
