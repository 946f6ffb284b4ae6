// The main window and the settings panel in process, driven by key and mouse events through
// the window's peer, over the null audio device.
#include "standalone_test_support.h"

#include "standalonevst3/src/DeviceSelector.h"
#include "standalonevst3/src/HostWindow.h"
#include "standalonevst3/src/Vst3Host.h"
#include "standalonevst3/src/Vst3Plugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "x_screenshot.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <map>
#include <set>

using namespace Tessoly::Standalone;
using namespace StandaloneTest;

namespace {

// A device type without devices: the program starts with no audio device open.
class NoDeviceType : public juce::AudioIODeviceType {
public:
    NoDeviceType() : juce::AudioIODeviceType("Nothing") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {}; }
    int getDefaultDeviceIndex(bool) const override { return -1; }
    int getIndexOfDevice(juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override { return nullptr; }
};

// MIDI inputs that come and go as the test says. Like JUCE's device manager, opening an input
// that is open already does nothing: a fresh open is counted only after a close.
struct ChangingMidiInputs {
    juce::Array<juce::MidiDeviceInfo> present;
    std::set<juce::String> open;
    std::map<juce::String, int> opens;

    HostIOManager::MidiInputs Access()
    {
        return {[this] { return present; },
                [this](const juce::MidiDeviceInfo& device, bool wanted) {
                    if (!wanted)
                        open.erase(device.identifier);
                    else if (present.contains(device) && open.insert(device.identifier).second)
                        ++opens[device.identifier];
                    return open.count(device.identifier) > 0;
                }};
    }
};

std::string Output(const std::string& name) { return std::string(ZEM_TEST_OUTPUT_DIR) + "/" + name; }

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!BundleBuilt())
            GTEST_SKIP() << "the plug-in bundle is not built";
        UsePrivateDataFolder();
        IgnoreXErrors();
    }
    void TearDown() override
    {
        if (mHost != nullptr)
            mHost->quit();
        mHost.reset();
    }
    // `beforeStart` prepares the host (and may add to the preferences) before start-up.
    bool Start(std::unique_ptr<juce::AudioIODeviceType> type, std::function<void(Vst3Host&)> beforeStart = {})
    {
        WriteDevicePreferences(type->getTypeName(), NullAudioIODeviceType::kDeviceName, 48000, 512);
        mHost = std::make_unique<Vst3Host>();
        mHost->AddDeviceType(std::move(type));
        if (beforeStart)
            beforeStart(*mHost);
        mHost->SetQuitAction([this] { mQuitRequests++; });
        const bool ok = mHost->commandLineRun("--plugin-path \"" ZEM_BUNDLE_PATH "\"") == 0;
        if (ok)
            mHost->GetWindow()->SetCloseAction([this] { mQuitRequests++; });
        Pump(200);
        return ok;
    }
    HostWindow& Main() { return *mHost->GetWindow(); }
    DeviceSelector* Panel()
    {
        auto* dialog = dynamic_cast<juce::DialogWindow*>(Main().GetSettingsDialog());
        return dialog != nullptr ? dynamic_cast<DeviceSelector*>(dialog->getContentComponent()) : nullptr;
    }

    juce::ScopedJuceInitialiser_GUI mJuce;
    std::unique_ptr<Vst3Host> mHost;
    int mQuitRequests = 0;
    // Outlives the host that lists them.
    ChangingMidiInputs mMidi;
};

} // namespace

TEST_F(MainWindow, CtrlCommaOpensTheSettingsPanel)
{
    ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>()));
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Main().getMenuBarNames(), juce::StringArray({"Setup", "About"}));
    EXPECT_EQ(Main().GetSettingsDialog(), nullptr) << "a device is open: no dialog at start";
    EXPECT_EQ(Main().GetEditorArea().getY(), Main().getLookAndFeel().getDefaultMenuBarHeight());

    auto* peer = Main().getPeer();
    ASSERT_NE(peer, nullptr);
    Main().toFront(true);
    Pump(100);
    peer->handleKeyPress(juce::KeyPress(',', juce::ModifierKeys::commandModifier, 0));
    PumpUntil([this] { return Panel() != nullptr; }, 3000);
    DeviceSelector* panel = Panel();
    ASSERT_NE(panel, nullptr) << "Ctrl+, opened the dialog";
    EXPECT_GE(panel->getWidth(), DeviceSelector::kWidth);
    EXPECT_EQ(panel->DeviceTypes().getText(), "Null");
    EXPECT_EQ(panel->Outputs().getText(), NullAudioIODeviceType::kDeviceName);
    EXPECT_EQ(panel->SampleRates().getText(), "48000 Hz");
    EXPECT_EQ(panel->BufferSizes().getText(), "512 samples (10.7 ms)");
    // 480 is not a power of two and not current: left out; the rest offered.
    EXPECT_EQ(panel->BufferSizes().getNumItems(), NullAudioIODevice::kSizes.size() - 1);
    EXPECT_TRUE(WritePng(panel->createComponentSnapshot(panel->getLocalBounds()), Output("settings_panel.png")));

    // A change from the list goes to the device and into the preferences at once.
    for (int i = 0; i < panel->SampleRates().getNumItems(); ++i)
        if (panel->SampleRates().getItemText(i) == "96000 Hz")
            panel->SampleRates().setSelectedItemIndex(i, juce::sendNotificationSync);
    EXPECT_EQ(mHost->GetIOManager()->GetDeviceManager().getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ(mHost->GetIOManager()->GetStreamer().CurrentProcessSetup().sampleRate, 96000.0);
    juce::PropertiesFile saved(juce::File(StateFolder() + kPreferencesName), {});
    EXPECT_EQ(saved.getValue(kPrefSampleRate), "96000");
    EXPECT_FALSE(panel->Message().isVisible());

    // The same command again brings the open dialog forward instead of a second one.
    juce::Component* first = Main().GetSettingsDialog();
    Main().GetCommandManager().invokeDirectly(HostWindow::kCmdPreferences, false);
    EXPECT_EQ(Main().GetSettingsDialog(), first);
}

// The editor's own X window (the first child of the editor area's window), or the area's window.
::Window EditorWindow(Display* display, ::Window area)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window editor = area;
    if (XQueryTree(display, area, &root, &parent, &children, &count) != 0 && count > 0)
        editor = children[0];
    if (children != nullptr)
        XFree(children);
    return editor;
}

TEST_F(MainWindow, CommandKeysWorkWithTheFocusInTheEditor)
{
    ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>()));
    EXPECT_GE(Main().GetWindowKeys().GrabbedKeys(), 1) << "Ctrl+, at least";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto area = static_cast<::Window>(Main().GetSubWindowHandle());
    ASSERT_NE(area, 0u);
    const ::Window editor = EditorWindow(display, area);
    EXPECT_NE(editor, area) << "the editor has its own window";
    // The pointer over the editor and the keyboard focus in it, as after a click on a drawbar.
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, editor, DefaultRootWindow(display), 100, 100, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XSetInputFocus(display, editor, RevertToParent, CurrentTime);
    XSync(display, False);
    Pump(200);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L), comma = XKeysymToKeycode(display, XK_comma);
    XTestFakeKeyEvent(display, control, True, CurrentTime);
    XTestFakeKeyEvent(display, comma, True, CurrentTime);
    XTestFakeKeyEvent(display, comma, False, CurrentTime);
    XTestFakeKeyEvent(display, control, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(PumpUntil([this] { return Panel() != nullptr; }, 3000)) << "Ctrl+, in the editor opened the settings";
}

TEST_F(MainWindow, WithoutADeviceTheSettingsOpenAndStartUpGoesOn)
{
    ASSERT_TRUE(Start(std::make_unique<NoDeviceType>()));
    EXPECT_FALSE(mHost->GetIOManager()->IsDeviceOpen());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_TRUE(Main().isVisible()) << "start-up did not wait for the dialog";
    EXPECT_EQ(Panel()->BufferSizes().getNumItems(), 0);
    EXPECT_EQ(Panel()->BufferSizes().getTextWhenNothingSelected(), " - Not connected - ");
    EXPECT_TRUE(
        WritePng(Panel()->createComponentSnapshot(Panel()->getLocalBounds()), Output("settings_no_device.png")));
    // Quitting with the dialog open takes it down with the window.
    juce::Component::SafePointer<juce::Component> dialog(Main().GetSettingsDialog());
    mHost->quit();
    EXPECT_EQ(dialog.getComponent(), nullptr);
    mHost.reset();
}

TEST_F(MainWindow, CloseDetachesTheEditorOnceAndAsksToQuit)
{
    ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>()));
    Vst3Plugin* plugin = mHost->GetPlugin();
    EXPECT_NE(Main().GetSubWindowHandle(), 0u);
    Main().closeButtonPressed();
    EXPECT_EQ(mQuitRequests, 1);
    EXPECT_FALSE(plugin->HasView());
    plugin->DetachView(); // a second detach does nothing
    Main().closeButtonPressed();
    EXPECT_EQ(mQuitRequests, 2);

    if (Display* display = XOpenDisplay(nullptr)) {
        const ::Window window = static_cast<Window>(reinterpret_cast<uintptr_t>(Main().getPeer()->getNativeHandle()));
        WritePng(CaptureWindow(display, window), Output("main_window_in_process.png"));
        XCloseDisplay(display);
    }
}

TEST_F(MainWindow, KnobModesAreStoredByName)
{
    ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>()));
    struct Case {
        int mode;
        const char* text;
        int readBack;
    };
    for (const Case& c :
         {Case{0, "Circular", 0}, Case{1, "RelativeCircular", 1}, Case{2, "Linear", 2}, Case{7, "", 2}}) {
        Main().SetKnobsMode(c.mode);
        EXPECT_EQ(mHost->GetPreferences()->getValue("KnobsMode"), c.text);
        EXPECT_EQ(Main().GetKnobsMode(), c.readBack);
    }
    Main().GetCommandManager().invokeDirectly(HostWindow::kCmdCircular, false);
    EXPECT_EQ(mHost->GetPreferences()->getValue("KnobsMode"), "Circular");
}

namespace {
int CountEntries(const char* folder)
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}

// Top-level windows of this process on the screen (other tests may share the X server).
int CountOurWindows()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return -1;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int ours = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i)
            if (WindowPid(display, children[i]) == static_cast<unsigned long>(::getpid()) &&
                IsViewableWindow(display, children[i]))
                ++ours;
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(display);
    return ours;
}

struct Footprint {
    int threads, descriptors, windows, components;
    bool operator==(const Footprint& o) const
    {
        return threads == o.threads && descriptors == o.descriptors && windows == o.windows &&
               components == o.components;
    }
};
std::ostream& operator<<(std::ostream& out, const Footprint& f)
{
    return out << f.threads << " threads, " << f.descriptors << " descriptors, " << f.windows << " windows, "
               << f.components << " desktop components";
}
Footprint Measure()
{
    return {CountEntries("/proc/self/task"), CountEntries("/proc/self/fd"), CountOurWindows(),
            juce::Desktop::getInstance().getNumComponents()};
}
} // namespace

TEST_F(MainWindow, RepeatedStartsAndQuitsLeaveNothingBehind)
{
    // 50 by hand (ZEM_STANDALONE_CYCLES=50, under the sanitizers); a few in every run.
    const char* env = getenv("ZEM_STANDALONE_CYCLES");
    const int cycles = env != nullptr ? std::max(2, std::atoi(env)) : 4;
    Footprint baseline{};
    for (int i = 0; i < cycles; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>()));
        ASSERT_TRUE(mHost->GetIOManager()->GetStreamer().IsConnected());
        EXPECT_GE(Measure().windows, 1) << "the window is on the screen";
        Pump(50);
        mHost->quit();
        mHost.reset();
        Pump(100);
        // The first cycle leaves what lives as long as the process (the log's thread, the
        // module's first load): the others leave nothing at all.
        if (i == 0) {
            baseline = Measure();
            EXPECT_EQ(baseline.windows, 0);
            EXPECT_EQ(baseline.components, 0);
            continue;
        }
        Footprint now = Measure();
        // A thread on its way out may need a moment.
        for (int wait = 0; wait < 20 && !(now == baseline); ++wait) {
            Pump(50);
            now = Measure();
        }
        EXPECT_EQ(now, baseline);
    }
}

namespace {
// What the panel's MIDI list shows: each row's name and whether its square says enabled.
std::map<std::string, bool> Offered(DeviceSelector& panel)
{
    std::map<std::string, bool> rows;
    for (int i = 0; i < panel.MidiList().GetNumItems(); ++i) {
        const MidiDeviceItem* item = panel.MidiList().GetItem(i);
        if (item->isShowing())
            rows[item->GetDeviceName().toStdString()] = item->IsEnabled();
    }
    return rows;
}

// A left click in the middle of `component`, through its window's peer.
void Click(juce::Component& component)
{
    juce::ComponentPeer* peer = component.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = peer->getComponent().getLocalPoint(&component, component.getLocalBounds().getCentre().toFloat());
    static juce::int64 time = 1000;
    for (const int buttons : {int(juce::ModifierKeys::leftButtonModifier), 0})
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(buttons),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time += 100);
}

// The MIDI inputs the preferences file on disk enables, sorted: "Keys A, Pads B".
std::string SavedMidiNames()
{
    juce::PropertiesFile saved(juce::File(StateFolder() + kPreferencesName), {});
    juce::StringArray names;
    for (const juce::String& key : saved.getAllProperties().getAllKeys())
        if (key.startsWith(juce::String(kPrefMidiDevicePrefix) + "_") && saved.getValue(key).isNotEmpty())
            names.add(saved.getValue(key));
    names.sort(false);
    return names.joinIntoString(", ").toStdString();
}
} // namespace

TEST_F(MainWindow, MidiInputsThatComeLaterAreOfferedAndOpenedWhenThePreferencesSaySo)
{
    const juce::MidiDeviceInfo keys("Keys A", "20-0"), pads("Pads B", "24-0");
    ChangingMidiInputs& midi = mMidi;
    ASSERT_TRUE(Start(std::make_unique<NullAudioIODeviceType>(), [&midi](Vst3Host& host) {
        juce::PropertiesFile prefs(juce::File(StateFolder() + kPreferencesName), {});
        prefs.setValue(juce::String(kPrefMidiDevicePrefix) + "_1", "Keys A");
        prefs.saveIfNeeded();
        host.SetMidiInputs(midi.Access());
    }));
    HostIOManager& manager = *mHost->GetIOManager();
    Main().GetCommandManager().invokeDirectly(HostWindow::kCmdPreferences, false);
    ASSERT_TRUE(PumpUntil([this] { return Panel() != nullptr; }, 3000));
    DeviceSelector& panel = *Panel();
    EXPECT_TRUE(Offered(panel).empty());
    // Each change is seen by the watch within one of its periods.
    const int seen = 2 * HostIOManager::kWatchIntervalMs + 500;
    using Rows = std::map<std::string, bool>;

    midi.present = {keys, pads};
    EXPECT_TRUE(PumpUntil([&] { return Offered(panel).size() == 2; }, seen));
    EXPECT_EQ(Offered(panel), (Rows{{"Keys A", true}, {"Pads B", false}}));
    EXPECT_EQ(midi.opens[keys.identifier], 1);
    EXPECT_EQ(midi.opens[pads.identifier], 0) << "offered, not opened";
    EXPECT_TRUE(manager.IsMidiInputEnabled(keys.identifier));

    // Unplugged: gone from the list and closed; switching the other input on keeps it enabled.
    midi.present = {pads};
    EXPECT_TRUE(PumpUntil([&] { return Offered(panel).size() == 1; }, seen));
    EXPECT_EQ(midi.open.count(keys.identifier), 0u);
    EXPECT_FALSE(manager.IsMidiInputEnabled(keys.identifier));
    ASSERT_EQ(panel.MidiList().GetNumItems(), 1);
    Click(*panel.MidiList().GetItem(0));
    EXPECT_EQ(Offered(panel), (Rows{{"Pads B", true}}));
    EXPECT_EQ(midi.opens[pads.identifier], 1);
    EXPECT_EQ(SavedMidiNames(), "Keys A, Pads B");

    // Plugged in again under the same identifier: opened afresh.
    midi.present = {pads, keys};
    EXPECT_TRUE(PumpUntil([&] { return Offered(panel).size() == 2; }, seen));
    EXPECT_EQ(Offered(panel), (Rows{{"Keys A", true}, {"Pads B", true}}));
    EXPECT_EQ(midi.opens[keys.identifier], 2);
    EXPECT_EQ(midi.open, (std::set<juce::String>{keys.identifier, pads.identifier}));
    EXPECT_TRUE(manager.IsAnyMidiInputEnabled());
}
