/*
 * Keeps a hosted plug-in connected to whichever audio device is open and routes MIDI inputs into
 * the same streamer. Construction wires the streamer and opens the enabled MIDI inputs,
 * StartDefault opens audio, ConnectPlugin attaches the plug-in. Each setter then raises mChanging,
 * disconnects, changes the device, lowers mChanging and reconnects with what the device reports. A
 * timer compares the MIDI inputs with the last list and, while nothing plays, tries to reopen the
 * chosen type. For JACK a worker thread asks first and passes its answer back through two atomics
 * and an async update.
 */
#include "standalonevst3/src/HostIOManager.h"

#include "basictools/CLog.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

namespace Tessoly::Standalone {

const char* const kPrefDeviceType = "AudioDeviceOutputType";
const char* const kPrefDeviceName = "AudioDeviceOutputName";
const char* const kPrefSampleRate = "AudioDeviceOutputSampleRate";
const char* const kPrefBufferSize = "AudioDeviceOutputBufferSize";
const char* const kPrefMidiDevicePrefix = "MidiDevice";

namespace {
const char* const kCat = "init";
const char* const kJackType = "JACK";
constexpr int kOutputChannels = 2;

// Matches the signature of ALSA's error handler and drops the message. The handler is set for the
// whole process, so it silences ALSA calls made by JUCE as well.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Whether a JACK server answers, asked through the JACK library JUCE itself loads.
bool JackServerRuns()
{
    using Open = void* (*)(const char*, int, int*, ...);
    using Close = int (*)(void*);
    using SetPrinter = void (*)(void (*)(const char*));
    // The static initialiser runs once, so the library is loaded and its error printer replaced on
    // the first call only. A failed load is remembered too: later calls return false without
    // another dlopen. The handle stays open for the life of the process.
    static void* library = [] {
        void* handle = ::dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);
        // The library prints every failed connection to stderr: once every few seconds while no
        // server runs. Our log says what matters.
        if (handle != nullptr)
            if (auto setError = reinterpret_cast<SetPrinter>(::dlsym(handle, "jack_set_error_function")))
                setError([](const char*) {});
        return handle;
    }();
    if (library == nullptr)
        return false;
    auto open = reinterpret_cast<Open>(::dlsym(library, "jack_client_open"));
    auto close = reinterpret_cast<Close>(::dlsym(library, "jack_client_close"));
    if (open == nullptr || close == nullptr)
        return false;
    // With this flag the library only reports whether a server is there. Without it, opening a
    // client could launch a server, and the probe would create what it is looking for.
    constexpr int kJackNoStartServer = 0x01;
    int status = 0;
    void* client = open("ZemVProbe", kJackNoStartServer, &status);
    if (client == nullptr)
        return false;
    // The client served only to get an answer. It is closed at once so that repeated probes leave
    // no clients behind in the server.
    close(client);
    return true;
}
} // namespace

HostIOManager::HostIOManager(juce::PropertiesFile* preferences, Vst3Plugin* plugin,
                             std::vector<std::unique_ptr<juce::AudioIODeviceType>> extraTypes, MidiInputs midiInputs)
    : mPreferences(preferences)
{
    CLog::GetInstance()->Debug(kCat, ZEM_LOG_LOCATION);
    // Each type is scanned before it is handed over, because JUCE expects a scan before device
    // names are read and the pointer is empty after the move.
    for (auto& type : extraTypes) {
        type->scanForDevices();
        mAudioDeviceManager.addAudioDeviceType(std::move(type));
    }
    // ALSA prints to stderr each time its sequencer cannot be opened: every look at the MIDI
    // inputs on a machine without one. Our log says what matters.
    snd_lib_error_set_handler(&QuietAlsa);
    mListMidi = [] { return juce::MidiInput::getAvailableDevices(); };
    mOpenMidiInput = [this](const juce::MidiDeviceInfo& device, bool open) {
        mAudioDeviceManager.setMidiInputDeviceEnabled(device.identifier, open);
        // The callback is taken off in both directions and put back only when opening, so opening
        // an input twice still leaves a single registration.
        mAudioDeviceManager.removeMidiInputDeviceCallback(device.identifier, &mStreamer);
        if (open)
            mAudioDeviceManager.addMidiInputDeviceCallback(device.identifier, &mStreamer);
        // Reports the state JUCE ended up in, not the one requested. EnableMidiDevice relies on
        // this to notice an open or close that did not happen.
        return mAudioDeviceManager.isMidiInputDeviceEnabled(device.identifier);
    };
    // The pair is replaced only as a whole: a lister from one source and an opener from another
    // would disagree about which inputs exist.
    if (midiInputs.list && midiInputs.open) {
        mListMidi = std::move(midiInputs.list);
        mOpenMidiInput = std::move(midiInputs.open);
    }
    mStreamer.SetPlugin(plugin);
    // A device that stops on its own (a JACK server that went away) starts the look for another.
    mStreamer.SetStoppedNotice(this);
    mAudioDeviceManager.addAudioCallback(&mStreamer);
    mAudioDeviceManager.addChangeListener(this);
    // Opens MIDI inputs through mOpenMidiInput, which registers mStreamer, so the opener and the
    // streamer's plug-in have to be set before this. The timer starts last, when the list of known
    // inputs is filled.
    LoadPreferences();
    startTimer(kWatchIntervalMs);
}

// The order matters. Stopping the timer first means no new probe can start. Joining comes before
// cancelPendingUpdate because the probe's last act may be to trigger an update, which would
// otherwise arrive at a destroyed object. The wait lasts as long as a running probe needs.
HostIOManager::~HostIOManager()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
    stopTimer();
    JoinJackProbe();
    // The streamer gives up its pointer to this object before pending updates are cancelled, so a
    // device stopping during the teardown below cannot queue another one.
    mStreamer.SetStoppedNotice(nullptr);
    cancelPendingUpdate();
    mAudioDeviceManager.removeChangeListener(this);
    for (const auto& device : AvailableMidiInputs())
        mAudioDeviceManager.removeMidiInputDeviceCallback(device.identifier, &mStreamer);
    // The plug-in is deactivated before the callback goes, on this thread.
    mStreamer.DisconnectNow();
    mAudioDeviceManager.removeAudioCallback(&mStreamer);
    mAudioDeviceManager.closeAudioDevice();
    CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
}

// Skips leading white space, takes one optional sign, then reads digits up to the first other
// character: "48000 Hz" gives 48000, "-12" gives -12, "abc" and an empty text give 0.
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
        // Checked after each digit, so value is at most 2147483647 before the next multiplication
        // and the long long cannot overflow. "2147483648" returns 0, which LoadPreferences treats
        // as no value.
        if (value > 0x7fffffff)
            return 0;
    }
    return static_cast<int>(negative ? -value : value);
}

// Fills the wanted type, output, rate and size, then brings the MIDI inputs in line with the
// stored names. Without a preferences file the members keep their values and no MIDI name counts
// as enabled, so each present input is closed. The audio device is left as it is.
void HostIOManager::LoadPreferences()
{
    CLog* log = CLog::GetInstance();
    log->Debug(kCat, ZEM_LOG_IN);
    if (mPreferences != nullptr) {
        mPreferredType = mPreferences->getValue(kPrefDeviceType);
        mPreferredOutput = mPreferences->getValue(kPrefDeviceName);
        const int rate = LeadingInteger(mPreferences->getValue(kPrefSampleRate));
        const int size = LeadingInteger(mPreferences->getValue(kPrefBufferSize));
        // Zero and negative values fall back to the default, so text that is not a number never
        // reaches the device as a rate or a size.
        mPreferredRate = rate > 0 ? rate : kDefaultSampleRate;
        mPreferredSize = size > 0 ? size : kDefaultBufferSize;
    }
    mStreamer.SetDeviceSetup(mPreferredOutput, mPreferredRate, mPreferredSize);

    mEnabledMidiNames.clear();
    if (mPreferences != nullptr) {
        const juce::StringPairArray& all = mPreferences->getAllProperties();
        // The part of the key before the first underscore must equal the prefix: "MidiDevice_1"
        // matches, "MidiDevices_1" does not. The value is the input's name, and empty values are
        // skipped.
        for (const juce::String& key : all.getAllKeys())
            if (key.upToFirstOccurrenceOf("_", false, false) == kPrefMidiDevicePrefix && all[key].isNotEmpty())
                mEnabledMidiNames.add(all[key]);
    }
    // Rebuilt from the inputs present now. WatchMidiInputs compares against this list, so inputs
    // handled here do not count as new on the first tick.
    mKnownMidi.clear();
    for (const auto& device : AvailableMidiInputs()) {
        mKnownMidi.add(device);
        EnableMidiDevice(device.name, mEnabledMidiNames.contains(device.name));
    }
    log->Debug(kCat, ZEM_LOG_OUT);
}

juce::Array<juce::MidiDeviceInfo> HostIOManager::AvailableMidiInputs() const
{
    return mListMidi ? mListMidi() : juce::Array<juce::MidiDeviceInfo>();
}

// Makes two attempts: the preferred type, output, rate and size, then JUCE's own defaults. Success
// takes both an empty error and an existing device. It leaves the plug-in alone; ConnectPlugin is
// a separate step. After a false return the watch timer goes on looking.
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

    // Held up over both attempts so that a device change reported meanwhile does not make
    // changeListenerCallback reconnect the plug-in halfway. Both ways out of the function lower it
    // again.
    mChanging = true;
    mAudioDeviceManager.getAvailableDeviceTypes();
    // A stored type that this machine does not offer is passed over, and the current type stays
    // selected for the attempt.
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

// Copies what the device really runs at, which may differ from the preferred values. With no
// device the streamer keeps its earlier setup.
void HostIOManager::TakeDeviceSetup()
{
    if (auto* device = mAudioDeviceManager.getCurrentAudioDevice())
        mStreamer.SetDeviceSetup(device->getName(), device->getCurrentSampleRate(),
                                 device->getCurrentBufferSizeSamples());
}

// Posts the command and runs the queue on the calling thread, so IsConnected already gives the
// outcome when it is read.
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

// Does nothing without a device, so the setters can call it after a failed change too. The setup
// is taken before the commands are posted, because they run with the streamer's copy of it.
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

// Returns the type now in force: the one asked for, the previous one if the switch failed, or an
// empty string if the previous one could not be restored either. In that last case the plug-in
// stays disconnected.
juce::String HostIOManager::SetNewDeviceType(const juce::String& type)
{
    CLog* log = CLog::GetInstance();
    log->Notice(kCat, " setNewDeviceType = ", type.toStdString());
    const juce::String previous = mAudioDeviceManager.getCurrentAudioDeviceType();
    mChanging = true;
    Disconnect();
    mAudioDeviceManager.setCurrentAudioDeviceType(type, true);
    juce::String result = type;
    // The switch itself returns nothing, so success is judged by reading the current type back.
    if (mAudioDeviceManager.getCurrentAudioDeviceType() != type) {
        mAudioDeviceManager.setCurrentAudioDeviceType(previous, true);
        result = mAudioDeviceManager.getCurrentAudioDeviceType() == previous ? previous : juce::String();
    }
    mChanging = false;
    // The type asked for is the one to look for while nothing plays, even when it failed now.
    mPreferredType = type;
    if (result.isNotEmpty()) {
        log->Notice(kCat, "HOST Changed device type. Connecting...");
        Reconnect();
    }
    return result;
}

// Returns the output in force, by the same scheme as SetNewDeviceType. Going from "A" to "B", a
// refusal with a working way back returns "A", and if "A" fails as well the result is empty and
// nothing is reconnected.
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
    // Unlike the type, the output is remembered only once it worked, so TryOpenChosenDevice does
    // not go looking for a name the device manager refused.
    if (result == name)
        mPreferredOutput = name;
    if (result.isNotEmpty())
        Reconnect();
    return result;
}

// Returns the rate the plug-in should expect, not necessarily the one passed in. A refused rate is
// replaced by the earlier one, and Reconnect then hands the streamer whatever the device reports.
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
        // The device has the last word: if 300 is asked for and it runs at 256, 256 is returned,
        // and Reconnect sets the streamer up with the same number.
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
    sendChangeMessage();
    // Listeners were already told above, so changes made by this class reach them too. Only the
    // reconnecting is skipped, since the method that raised the flag does that itself.
    if (mChanging)
        return;
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    // With no device there is nothing to reconnect to. The plug-in is detached here, and the watch
    // timer looks for a replacement.
    if (device == nullptr) {
        if (mStreamer.IsConnected())
            Disconnect();
        return;
    }
    const auto& setup = mStreamer.CurrentProcessSetup();
    // Decides whether the plug-in's setup still fits. Set up for 48000 Hz and 256 samples with the
    // device now at 512, it is reconnected. A notice that arrives late, after a setter has
    // finished, finds equal values and causes no interruption. A plug-in that is not connected
    // counts as different, so it gets connected here.
    const bool same = mStreamer.IsConnected() && setup.sampleRate == device->getCurrentSampleRate() &&
                      setup.maxSamplesPerBlock == device->getCurrentBufferSizeSamples();
    if (!same) {
        Disconnect();
        Reconnect();
    }
}

// Works by name, so inputs that share a name are switched together. The wish is stored even when
// no such input is present or opening fails; WatchMidiInputs uses it when the input appears. The
// result is true in each case, and IsMidiInputEnabled tells what is really open.
bool HostIOManager::EnableMidiDevice(const juce::String& name, bool enable)
{
    for (const auto& device : AvailableMidiInputs()) {
        if (device.name != name)
            continue;
        // The set follows the state reported by the opener: an input that refuses to close stays
        // in mOpenMidi.
        const bool open = mOpenMidiInput && mOpenMidiInput(device, enable);
        if (open)
            mOpenMidi.insert(device.identifier);
        else
            mOpenMidi.erase(device.identifier);
        CLog::GetInstance()->Notice(kCat, "HOST MIDI device ", name.toStdString(), open ? " open" : " closed");
        if (open != enable)
            CLog::GetInstance()->Error(kCat, "HOST MIDI device ", name.toStdString(), " could not be ",
                                       enable ? "opened" : "closed");
    }
    // Removing before adding keeps a name from being listed twice when it is enabled again.
    mEnabledMidiNames.removeString(name);
    if (enable)
        mEnabledMidiNames.add(name);
    return true;
}

void HostIOManager::WatchMidiInputs()
{
    const auto devices = AvailableMidiInputs();
    // Compares entries in order. A list that is merely reordered gets past this test, but then
    // opens and closes nothing, as both loops look entries up by content.
    if (devices == mKnownMidi)
        return;
    // An input that went away is closed (its name stays enabled): an input left open would
    // still be "open" when it comes back under the same identifier, listening to a port that
    // is gone, and opening it again would do nothing.
    for (const auto& gone : mKnownMidi) {
        if (devices.contains(gone))
            continue;
        CLog::GetInstance()->Notice(kCat, "HOST MIDI input gone: ", gone.name.toStdString());
        // Only inputs that were open are closed. The erase comes first and gives the answer, and
        // it goes straight to the opener because EnableMidiDevice would also drop the name from
        // the enabled ones.
        if (mOpenMidi.erase(gone.identifier) > 0 && mOpenMidiInput)
            mOpenMidiInput(gone, false);
    }
    for (const auto& device : devices) {
        if (mKnownMidi.contains(device))
            continue;
        CLog::GetInstance()->Notice(kCat, "HOST MIDI input appeared: ", device.name.toStdString());
        if (mEnabledMidiNames.contains(device.name))
            EnableMidiDevice(device.name, true);
    }
    // Updated after both loops, which need the old list to tell what went and what came.
    mKnownMidi = devices;
    sendChangeMessage();
}

// Stricter than IsDeviceOpen: the device must exist, be open and be calling back. A device that
// stopped by itself fails this test while the manager still holds it, which is how the watch
// notices it.
bool HostIOManager::IsPlaying()
{
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

juce::String HostIOManager::ChosenType()
{
    return mPreferredType.isNotEmpty() ? mPreferredType : mAudioDeviceManager.getCurrentAudioDeviceType();
}

juce::String HostIOManager::DescribeOutput()
{
    if (IsPlaying()) {
        auto* device = mAudioDeviceManager.getCurrentAudioDevice();
        return "Plays through " + mAudioDeviceManager.getCurrentAudioDeviceType() + ": " + device->getName() + ", " +
               juce::String(static_cast<int>(device->getCurrentSampleRate())) + " Hz";
    }
    return ChosenType().isNotEmpty() ? "Plays through nothing (waiting for " + ChosenType() + ")"
                                     : juce::String("Plays through nothing");
}

juce::String HostIOManager::NoDeviceAdvice()
{
    if (IsPlaying())
        return {};
    if (ChosenType() == kJackType)
        return "No sound: no JACK server is running. Start JACK (for example with QjackCtl or "
               "\"jackd -d alsa\"), or choose ALSA and connect a sound card. The program connects as "
               "soon as a device appears.";
    return "No sound: no audio device could be opened. Connect a sound card, or start JACK and choose "
           "it here. The program connects as soon as a device appears.";
}

void HostIOManager::timerCallback() { WatchDevices(); }

// Reached from the streamer's stopped notice and from a successful probe. Several triggers can
// merge into one call, so it looks at the present state and does not assume a sender. After a mere
// stop it clears the device away, and the next timer tick starts the search.
void HostIOManager::handleAsyncUpdate()
{
    if (!mChanging && !IsPlaying()) {
        ForgetStoppedDevice();
        // The exchange uses up the answer, so one successful probe leads to one attempt to open.
        // If a change is in progress the answer stays set for the timer to pick up.
        if (mJackFound.exchange(false))
            TryOpenChosenDevice();
    }
    sendChangeMessage();
}

// MIDI is checked on each tick, audio only while nothing plays. For JACK a tick either uses an
// answer that is waiting or starts a probe; other types are tried directly on this thread.
void HostIOManager::WatchDevices()
{
    WatchMidiInputs();
    if (mChanging || IsPlaying())
        return;
    ForgetStoppedDevice();
    if (ChosenType() == kJackType) {
        // Opening a client of a server that hangs can take the server's whole timeout: ask on a
        // thread; the open follows on this thread when the server answered.
        if (mJackFound.exchange(false))
            TryOpenChosenDevice();
        else
            StartJackProbe();
        return;
    }
    TryOpenChosenDevice();
}

// Callers must have checked that nothing plays: this tests only that a device exists and would
// close a running one as well.
void HostIOManager::ForgetStoppedDevice()
{
    // JUCE's JACK device keeps a port check queued for this thread that reads its dead client's
    // ports, while the probe's failed client open on another thread unmaps libjack's shared
    // memory: the device goes before any probe starts, and its queued check with it.
    if (mAudioDeviceManager.getCurrentAudioDevice() != nullptr)
        mAudioDeviceManager.closeAudioDevice();
}

void HostIOManager::StartJackProbe()
{
    // At most one probe runs at a time. A server that takes longer than a tick to answer just
    // makes the following ticks return here.
    if (mProbeRunning.load())
        return;
    // A finished thread stays joinable, and assigning a new one over it would end the program. As
    // the flag is already down, this join waits only for the thread's last few instructions.
    JoinJackProbe();
    mProbeRunning.store(true);
    mJackProbe = std::thread([this] {
        bool found = false;
        // An exception leaving a thread function would end the program, so a failed probe simply
        // counts as no server found.
        try {
            found = JackServerRuns();
        } catch (...) {}
        // The answer is stored before the running flag drops, so whoever sees the probe finished
        // also sees its result. A later store could overwrite the answer of the next probe.
        mJackFound.store(found);
        mProbeRunning.store(false);
        if (found)
            triggerAsyncUpdate();
    });
}

void HostIOManager::JoinJackProbe()
{
    if (mJackProbe.joinable())
        mJackProbe.join();
}

// Makes one attempt at the chosen type and returns true only when sound really runs. On the way it
// detaches the plug-in and closes the old device, so callers use it only while nothing plays.
bool HostIOManager::TryOpenChosenDevice()
{
    const juce::String type = ChosenType();
    if (type.isEmpty())
        return false;
    mChanging = true;
    if (mStreamer.IsConnected())
        Disconnect();
    mAudioDeviceManager.closeAudioDevice();
    if (mAudioDeviceManager.getCurrentAudioDeviceType() != type)
        mAudioDeviceManager.setCurrentAudioDeviceType(type, true);
    juce::AudioIODeviceType* typeObject = mAudioDeviceManager.getCurrentDeviceTypeObject();
    // Holds the reason to log if a step below is not reached. It changes from "no device type" to
    // "no device" and then to JUCE's own message, or empty on success.
    juce::String error = "no device type " + type;
    if (typeObject != nullptr && typeObject->getTypeName() == type) {
        // Scanned on each attempt, since a sound card plugged in after the last scan would not be
        // in the names.
        typeObject->scanForDevices();
        const juce::StringArray names = typeObject->getDeviceNames(false);
        error = "no " + type + " device";
        if (!names.isEmpty()) {
            auto setup = mAudioDeviceManager.getAudioDeviceSetup();
            // Takes the preferred output if present, else the first: with "A" and "B" on offer and
            // "C" preferred, "A" is opened. The preference itself is not overwritten, so "C" is
            // still favoured in a later search.
            setup.outputDeviceName = names.contains(mPreferredOutput) ? mPreferredOutput : names[0];
            setup.inputDeviceName = {};
            setup.sampleRate = mPreferredRate;
            setup.bufferSize = mPreferredSize;
            setup.useDefaultOutputChannels = true;
            error = ApplySetup(setup);
        }
    }
    mChanging = false;
    // An empty error is not enough: a device that opened but does not call back counts as a
    // failure, and the next tick tries again.
    if (error.isNotEmpty() || !IsPlaying()) {
        CLog::GetInstance()->Debug(kCat, "HOST still nothing to play through: ", error.toStdString());
        return false;
    }
    CLog::GetInstance()->Notice(kCat, "HOST ", DescribeOutput().toStdString());
    Reconnect();
    sendChangeMessage();
    return true;
}

void HostIOManager::PrintCurrentDeviceSetup()
{
    auto* device = mAudioDeviceManager.getCurrentAudioDevice();
    if (device == nullptr)
        return;
    const auto setup = mAudioDeviceManager.getAudioDeviceSetup();
    // The channel mask is printed in binary, so the first two outputs being active shows as "11".
    CLog::GetInstance()->Debug(kCat,
                               "Current Audio Device = ", mAudioDeviceManager.getCurrentAudioDeviceType().toStdString(),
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

// Tells only that the manager holds a device. One that has stopped still counts until
// ForgetStoppedDevice removes it; IsPlaying is the test for sound.
bool HostIOManager::IsDeviceOpen() { return mAudioDeviceManager.getCurrentAudioDevice() != nullptr; }

// Looks at inputs that are really open, not at the enabled names, which may belong to absent
// inputs.
bool HostIOManager::IsAnyMidiInputEnabled() { return !mOpenMidi.empty(); }

void HostIOManager::PlayTestSound() { mAudioDeviceManager.playTestSound(); }

} // namespace Tessoly::Standalone
