#pragma once
// The panel of the "Audio MIDI Settings" dialog: device type, output device, buffer size and
// sample rate lists, the device's control panel, a test tone, and one toggle row per MIDI input.
// Every change goes through the HostIOManager and is saved to the preferences at once; a refused
// change is shown in red at the top, and so is, while nothing plays, what is missing and what to
// do. The panel follows the manager: a device that opens or MIDI inputs that come and go show.
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace Tessoly::Standalone {

class HostIOManager;
class MidiDeviceList;

// One MIDI input: a square that shows whether it is enabled, and its name.
class MidiDeviceItem : public juce::Component {
public:
    MidiDeviceItem(MidiDeviceList& owner, const juce::String& name, bool enabled);
    juce::String GetDeviceName() const { return mLabel.getText(); }
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    bool mEnabled;
    juce::Label mLabel;
    MidiDeviceList& mOwner;
};

class MidiDeviceList : public juce::Component {
public:
    static constexpr int kRowHeight = 20;
    MidiDeviceList(HostIOManager* manager, juce::PropertiesFile* preferences);
    virtual int GetNumDevices() const;
    void Refresh();
    void OnItemClicked(MidiDeviceItem& item);
    void SaveMidiPreferences();
    int GetNumItems() const { return mItems.size(); }
    MidiDeviceItem* GetItem(int index) const { return mItems[index]; }
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    HostIOManager* mManager;
    juce::PropertiesFile* mPreferences;
    juce::OwnedArray<MidiDeviceItem> mItems;
    juce::Label mNoDevices;
};

// The test tone button, drawn like the rest of the panel.
class AntiBufferOverrunTextButton : public juce::TextButton {
public:
    using juce::TextButton::TextButton;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class DeviceSelector : public juce::Component,
                       private juce::ComboBox::Listener,
                       private juce::Button::Listener,
                       private juce::ChangeListener,
                       private juce::Timer {
public:
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 400;
    // How often a change that left no device open looks again.
    static constexpr int kWaitIntervalMs = 200;
    // Wide enough for "1024 samples (23.2 ms)" in the look's list font.
    static constexpr int kListWidth = 170;

    DeviceSelector(HostIOManager* manager, juce::PropertiesFile* preferences);
    ~DeviceSelector() override;

    void UpdateDeviceTypes();
    void updateLists();
    void ShowError(const juce::String& text);
    void HideError();
    // The advice while nothing plays, or nothing.
    void ShowDeviceAdvice();
    void SaveAudioPreferences();
    bool IsWaitingForDevice() const { return mWaiting; }

    juce::ComboBox& DeviceTypes() { return mDeviceTypes; }
    juce::ComboBox& Outputs() { return mOutputs; }
    juce::ComboBox& BufferSizes() { return mBufferSizes; }
    juce::ComboBox& SampleRates() { return mSampleRates; }
    juce::Label& Message() { return mMessage; }
    MidiDeviceList& MidiList() { return mMidiList; }

    // The text of a buffer size entry: "512 samples (11.6 ms)".
    static juce::String BufferSizeText(int size, double rate);
    // The sizes the list offers: powers of two, the current one, or all when fewer than 5.
    static juce::Array<int> OfferedBufferSizes(const juce::Array<int>& available, int current);

    void visibilityChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    void comboBoxChanged(juce::ComboBox* box) override;
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void AfterChange();
    static void SelectText(juce::ComboBox& box, const juce::String& text);

    HostIOManager* mManager;
    juce::PropertiesFile* mPreferences;
    bool mWaiting = false;
    juce::ComboBox mDeviceTypes{"Device Types"};
    juce::ComboBox mOutputs{"Output Channels"};
    juce::ComboBox mBufferSizes{"Buffer Sizes"};
    juce::ComboBox mSampleRates{"Sample Rates"};
    juce::Label mMessage;
    juce::Label mDeviceCaption{"Device", "Device"};
    juce::Label mBufferCaption{"Buffer size", "Buffer size"};
    juce::Label mRateCaption{"Sample rate", "Sample rate"};
    juce::Label mMidiCaption{"MIDI Devices", "MIDI Devices"};
    MidiDeviceList mMidiList;
    juce::TextButton mControlPanel{"Show Control Panel"};
    AntiBufferOverrunTextButton mTestTone{"Play Test Tone"};
    juce::Viewport mViewport{"midi devies wiewport"};
};

} // namespace Tessoly::Standalone
