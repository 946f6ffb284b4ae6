#pragma once
// Receives the posted preset state notifications on the JUCE message thread and hands them
// to the manager's listeners.
#include <juce_events/juce_events.h>

namespace Tessoly::JuceTessolyLib {

class IPresetManager;

class IPresetManagerMessageListener : public juce::MessageListener {
public:
    explicit IPresetManagerMessageListener(IPresetManager* manager) : mManager(manager) {}
    void handleMessage(const juce::Message& message) override;

private:
    IPresetManager* mManager;
};

} // namespace Tessoly::JuceTessolyLib
