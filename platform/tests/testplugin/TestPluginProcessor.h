/*
 * Declares the test synth's component: three float parameters, a count of held notes, and the one
 * thread that activation starts.
 */
#pragma once
// The test plug-in's component: see TestPlugin.h.
#include "platform/vst3/AudioEffect.h"

#include <thread>

namespace Tessoly::TestPlugin {

class TestPluginProcessor : public Tessoly::Vst3::AudioEffect {
public:
    TestPluginProcessor();
    ~TestPluginProcessor() override;
    static Steinberg::FUnknown* Create(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

private:
    // May be called repeatedly; without a running sender it does nothing.
    void JoinSender();

    // These three start at the controller's defaults, so both sides agree before a first change.
    float mGain = 0.5f;
    // Saved and restored, but the sound does not depend on it.
    float mMode = 0.f;
    float mBypass = 0.f;
    // Carries over from block to block and is not part of the state.
    int mHeld = 0;
    std::thread mSender;
};

} // namespace Tessoly::TestPlugin
