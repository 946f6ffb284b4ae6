#pragma once
// Receives the posted preset state notifications on the JUCE message thread and hands them
// to the preset manager's listeners.
#include <juce_events/juce_events.h>

namespace Tessoly::JuceTessolyLib {

class PresetStore;

class IPresetManagerMessageListener : public juce::MessageListener {
public:
    explicit IPresetManagerMessageListener(PresetStore* manager) : mManager(manager) {}
    void handleMessage(const juce::Message& message) override;

private:
    PresetStore* mManager;
};

} // namespace Tessoly::JuceTessolyLib
