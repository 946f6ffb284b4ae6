#include "standalonevst3/src/HostIOManager.h"

#include "basictools/CLog.h"

namespace Tessoly::Standalone {

const char* const kPrefDeviceType = "AudioDeviceOutputType";
const char* const kPrefDeviceName = "AudioDeviceOutputName";
const char* const kPrefSampleRate = "AudioDeviceOutputSampleRate";
const char* const kPrefBufferSize = "AudioDeviceOutputBufferSize";
const char* const kPrefMidiDevicePrefix = "MidiDevice";

namespace {
const char* const kCat = "init";
constexpr int kOutputChannels = 2;

juce::String MidiIdentifierOf(const juce::String& name)
{
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (device.name == name)
            return device.identifier;
    return {};
}
} // namespace

HostIOManager::HostIOManager(juce::PropertiesFile* preferences, Vst3Plugin* plugin,
                             std::vector<std::unique_ptr<juce::AudioIODeviceType>> extraTypes)
    : mPreferences(preferences)
{
    CLog::GetInstance()->Debug(kCat, ZEM_LOG_LOCATION);
    for (auto& type : extraTypes) {
        type->scanForDevices();
        mAudioDeviceManager.addAudioDeviceType(std::move(type));
    }
    mStreamer.SetPlugin(plugin);
    mAudioDeviceManager.addAudioCallback(&mStreamer);
    mAudioDeviceManager.addChangeListener(this);
    LoadPreferences();
}

HostIOManager::~HostIOManager()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
    mAudioDeviceManager.removeChangeListener(this);
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        mAudioDeviceManager.removeMidiInputDeviceCallback(device.identifier, &mStreamer);
    // The plug-in is deactivated before the callback goes, on this thread.
    mStreamer.DisconnectNow();
    mAudioDeviceManager.removeAudioCallback(&mStreamer);
    mAudioDeviceManager.closeAudioDevice();
    CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
}

int HostIOManager::LeadingInteger(const juce::String& text)
{
    const juce::String t = text.trimStart();
    int i = 0;
    const bool negative = t[0] == '-';
    if (t[0] == '-' || t[0] == '+')
        ++i;
    long long value = 0;
    for (; i < t.length() && juce::CharacterFunctions::isDigit(t[i]); ++i) {
        value = value * 10 + (t[i] - '0');
        if (value > 0x7fffffff)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

void HostIOManager::LoadPreferences()
{
    CLog* log = CLog::GetInstance();
    log->Debug(kCat, ZEM_LOG_IN);
    if (mPreferences != nullptr) {
        mPreferredType = mPreferences->getValue(kPrefDeviceType);
        mPreferredOutput = mPreferences->getValue(kPrefDeviceName);
        const int rate = LeadingInteger(mPreferences->getValue(kPrefSampleRate));
        const int size = LeadingInteger(mPreferences->getValue(kPrefBufferSize));
        mPreferredRate = rate > 0 ? rate : kDefaultSampleRate;
        mPreferredSize = size > 0 ? size : kDefaultBufferSize;
    }
    mStreamer.SetDeviceSetup(mPreferredOutput, mPreferredRate, mPreferredSize);

    juce::StringArray enabled;
    if (mPreferences != nullptr) {
        const juce::StringPairArray& all = mPreferences->getAllProperties();
        for (const juce::String& key : all.getAllKeys())
            if (key.upToFirstOccurrenceOf("_", false, false) == kPrefMidiDevicePrefix && all[key].isNotEmpty())
                enabled.add(all[key]);
    }
    for (const auto& device : juce::MidiInput::getAvailableDevices()) {
        const bool on = enabled.contains(device.name);
        mAudioDeviceManager.setMidiInputDeviceEnabled(device.identifier, on);
        if (on) {
            mAudioDeviceManager.addMidiInputDeviceCallback(device.identifier, &mStreamer);
            log->Debug(kCat, "HOST MIDI device ENABLE:  ", device.name.toStdString());
        } else {
            log->Debug(kCat, "HOST MIDI device DISABLE:  ", device.name.toStdString());
        }
    }
    log->Debug(kCat, ZEM_LOG_OUT);
}

bool HostIOManager::StartDefault()
{
    CLog* log = CLog::GetInstance();
    log->Debug(kCat, ZEM_LOG_IN);
    log->Debug(kCat, "HOST First try with preferred options...");
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = mPreferredOutput;
    setup.sampleRate = mPreferredRate;
    setup.bufferSize = mPreferredSize;
    setup.inputDeviceName = {};
    setup.useDefaultInputChannels = true;
    setup.useDefaultOutputChannels = true;

    mChanging = true;
    mAudioDeviceManager.getAvailableDeviceTypes();
    if (mPreferredType.isNotEmpty())
        for (auto* type : mAudioDeviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == mPreferredType)
                mAudioDeviceManager.setCurrentAudioDeviceType(mPreferredType, true);

    juce::String error = mAudioDeviceManager.initialise(0, kOutputChannels, nullptr, true, {}, &setup);
    if (error.isEmpty() && IsDeviceOpen()) {
        mChanging = false;
        log->Notice(kCat, "HOST Device [type : ", mAudioDeviceManager.getCurrentAudioDeviceType().toStdString(),
                    "] successfully initialised");
        return true;
    }
    log->Warning(kCat, "HOST First try failed: ret=", error.toStdString());
    log->Warning(kCat, "HOST Second try with default device...");
    error = mAudioDeviceManager.initialise(0, kOutputChannels, nullptr, true);
    mChanging = false;
    if (error.isEmpty() && IsDeviceOpen()) {
        log->Notice(kCat, "HOST Device [type : ", mAudioDeviceManager.getCurrentAudioDeviceType().toStdString(),
                    "] successfully initialised");
        return true;
    }
    log->Warning(kCat, "HOST Second try failed: ret=", error.toStdString());
    log->Warning(kCat, "HOST Unable to connect to default devices. Aborting...");
    return false;
}

void HostIOManager::TakeDeviceSetup()
{
    if (auto* device = mAudioDeviceManager.getCurrentAudioDevice())
        mStreamer.SetDeviceSetup(device->getName(), device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

bool HostIOManager::ConnectPlugin()
{
    CLog::GetInstance()->Notice(kCat, ZEM_LOG_LOCATION);
    TakeDeviceSetup();
    mStreamer.PostCommand(HostStreamer::kConnect);
    mStreamer.processCommands();
    return mStreamer.IsConnected();
}

void HostIOManager::Disconnect()
{
    mStreamer.PostCommand(HostStreamer::kDisconnect);
    mStreamer.processCommands();
}

void HostIOManager::Reconnect()
{
    if (!IsDeviceOpen())
        return;
    TakeDeviceSetup();
    // A plug-in never connected (no device at start) connects as soon as a device runs.
    mStreamer.PostCommand(HostStreamer::kReconnect);
    mStreamer.PostCommand(HostStreamer::kConnect);
    mStreamer.processCommands();
}

juce::String HostIOManager::ApplySetup(juce::AudioDeviceManager::AudioDeviceSetup setup)
{
    return mAudioDeviceManager.setAudioDeviceSetup(setup, true);
}

juce::String HostIOManager::SetNewDeviceType(const juce::String& type)
{
    CLog* log = CLog::GetInstance();
    log->Notice(kCat, " setNewDeviceType = ", type.toStdString());
    const juce::String previous = mAudioDeviceManager.getCurrentAudioDeviceType();
    mChanging = true;
    Disconnect();
    mAudioDeviceManager.setCurrentAudioDeviceType(type, true);
    juce::String result = type;
    if (mAudioDeviceManager.getCurrentAudioDeviceType() != type) {
        mAudioDeviceManager.setCurrentAudioDeviceType(previous, true);
        result = mAudioDeviceManager.getCurrentAudioDeviceType() == previous ? previous : juce::String();
    }
    mChanging = false;
    if (result.isNotEmpty()) {
        log->Notice(kCat, "HOST Changed device type. Connecting...");
        Reconnect();
    }
    return result;
}

juce::String HostIOManager::SetDeviceOutput(const juce::String& name)
{
    CLog* log = CLog::GetInstance();
    log->Notice(kCat, "setDeviceOutput = ", name.toStdString());
    auto setup = mAudioDeviceManager.getAudioDeviceSetup();
    const juce::String previous = setup.outputDeviceName;
    mChanging = true;
    Disconnect();
    setup.outputDeviceName = name;
    juce::String result = name;
    const juce::String error = ApplySetup(setup);
    if (error.isNotEmpty()) {
        log->Warning(kCat, "HOST Failed setting device output ", error.toStdString());
        setup.outputDeviceName = previous;
        result = ApplySetup(setup).isEmpty() ? previous : juce::String();
    } else {
        log->Debug(kCat, "HOST device output setted successfully");
        PrintCurrentDeviceSetup();
    }
    mChanging = false;
    if (result.isNotEmpty())
        Reconnect();
    return result;
}

int HostIOManager::SetNewSampleRate(int rate)
{
    CLog* log = CLog::GetInstance();
    log->Notice(kCat, "New samplerate = ", rate);
    auto setup = mAudioDeviceManager.getAudioDeviceSetup();
    const int previous = static_cast<int>(setup.sampleRate);
    mChanging = true;
    Disconnect();
    setup.sampleRate = rate;
    int result = rate;
    const juce::String error = ApplySetup(setup);
    if (error.isNotEmpty()) {
        log->Warning(kCat, "HOST Failed setting new sample rate ", error.toStdString());
        setup.sampleRate = previous;
        if (ApplySetup(setup).isNotEmpty())
            log->Warning(kCat, "HOST plus de callback audio ...");
        result = previous;
    } else {
        log->Debug(kCat, "HOST New sample rate setted successfully");
        // The device may run at the nearest rate it offers: report the one in force.
        if (auto* device = mAudioDeviceManager.getCurrentAudioDevice())
            result = static_cast<int>(device->getCurrentSampleRate());
    }
    mChanging = false;
    Reconnect();
    return result;
}

int HostIOManager::SetNewBufferSize(int size)
{
    CLog* log = CLog::GetInstance();
    log->Notice(kCat, "New size = ", size);
    auto setup = mAudioDeviceManager.getAudioDeviceSetup();
    const int previous = setup.bufferSize;
    mChanging = true;
    Disconnect();
    setup.bufferSize = size;
    int result = size;
    const juce::String error = ApplySetup(setup);
    if (error.isNotEmpty()) {
        log->Warning(kCat, "HOST Failed setting new buffer size ", error.toStdString());
        setup.bufferSize = previous;
        ZEM_ASSERT_LOG_ONLY(ApplySetup(setup).isEmpty(), kCat);
        result = previous;
    } else {
        log->Debug(kCat, "HOST New buffer size setted successfully");
        if (auto* device = mAudioDeviceManager.getCurrentAudioDevice())
            result = device->getCurrentBufferSizeSamples();
    }
    mChanging = false;
    Reconnect();
    return result;
}

void HostIOManager::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Changes made here are handled where they are made; this catches the device's own (a JACK
    // server that changed its block size, a device that went away).
    if (mChanging)
        return;
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    if (device == nullptr) {
        if (mStreamer.IsConnected())
            Disconnect();
        return;
    }
    const auto& setup = mStreamer.CurrentProcessSetup();
    const bool same = mStreamer.IsConnected() && setup.sampleRate == device->getCurrentSampleRate()
                      && setup.maxSamplesPerBlock == device->getCurrentBufferSizeSamples();
    if (!same) {
        Disconnect();
        Reconnect();
    }
}

bool HostIOManager::EnableMidiDevice(const juce::String& name, bool enable)
{
    const juce::String identifier = MidiIdentifierOf(name);
    mAudioDeviceManager.setMidiInputDeviceEnabled(identifier, enable);
    if (enable) {
        mAudioDeviceManager.removeMidiInputDeviceCallback(identifier, &mStreamer);
        mAudioDeviceManager.addMidiInputDeviceCallback(identifier, &mStreamer);
        CLog::GetInstance()->Debug(kCat, "HOST MIDI device ENABLE:  ", name.toStdString());
    } else {
        CLog::GetInstance()->Debug(kCat, "HOST MIDI device DISABLE:  ", name.toStdString());
    }
    return true;
}

void HostIOManager::PrintCurrentDeviceSetup()
{
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const auto setup = mAudioDeviceManager.getAudioDeviceSetup();
    CLog::GetInstance()->Debug(kCat, "Current Audio Device = ", mAudioDeviceManager.getCurrentAudioDeviceType().toStdString(),
                               " : ", device->getActiveOutputChannels().toString(2).toStdString());
    CLog::GetInstance()->Debug(kCat, "buffer size: ", setup.bufferSize, " sample rate : ", setup.sampleRate);
}

bool HostIOManager::ShowCurrentDeviceControlPanel()
{
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    if (device == nullptr) {
        ZEM_ASSERT_LOG_ONLY(false, "deprecated_printf ");
        return false;
    }
    return device->showControlPanel();
}

bool HostIOManager::HasControlPanel()
{
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    return device != nullptr && device->hasControlPanel();
}

bool HostIOManager::IsDeviceOpen() { return mAudioDeviceManager.getCurrentAudioDevice() != nullptr; }

bool HostIOManager::IsAnyMidiInputEnabled()
{
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        if (mAudioDeviceManager.isMidiInputDeviceEnabled(device.identifier))
            return true;
    return false;
}

void HostIOManager::PlayTestSound() { mAudioDeviceManager.playTestSound(); }

} // namespace Tessoly::Standalone
