// The bench's XSETTINGS manager. Xlib is reached at run time, as JUCE and the bench's host window
// reach it, so that the bench program links no X library of its own.
#include "DesktopSettings.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <dlfcn.h>

#include <cstring>

namespace EditorBench {

namespace {

// These values are written as they stand, as the first byte of each setting, so they belong to the
// published format and must not be renumbered.
enum SettingType : unsigned char { kIntegerSetting = 0, kStringSetting = 1 };

constexpr const char* kSettingsProperty = "_XSETTINGS_SETTINGS";
constexpr const char* kSelectionPrefix = "_XSETTINGS_S";
constexpr const char* kManagerMessage = "MANAGER";

// Padding counts from the start of the whole vector, not from the last item. This works because
// the header and each setting end on a multiple of four: with 29 bytes present, three zeros bring
// it to 32.
void Pad(std::vector<unsigned char>& bytes)
{
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}

// Copies the value's bytes as they lie in memory, so numbers come out in host byte order. Callers
// spell out the type, because its size decides how many bytes are written.
template <class Value>
void Append(std::vector<unsigned char>& bytes, Value value)
{
    unsigned char raw[sizeof(Value)];
    std::memcpy(raw, &value, sizeof(Value));
    bytes.insert(bytes.end(), raw, raw + sizeof(Value));
}

// Writes no length: the caller puts the unpadded size in front, which lets a reader tell text from
// padding.
void AppendText(std::vector<unsigned char>& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    Pad(bytes);
}

bool LittleEndian()
{
    const uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// The Xlib calls the manager makes, from the library JUCE also loads.
struct Xlib {
    // A missing library or symbol gives a null pointer rather than an error, which Loaded() then
    // detects. The handle is never closed, so the pointers stay valid until the process ends.
    template <class Function>
    static Function Load(const char* name)
    {
        static void* library = dlopen("libX11.so.6", RTLD_NOW);
        return library != nullptr ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
    }

    decltype(&::XOpenDisplay) openDisplay = Load<decltype(&::XOpenDisplay)>("XOpenDisplay");
    decltype(&::XCloseDisplay) closeDisplay = Load<decltype(&::XCloseDisplay)>("XCloseDisplay");
    decltype(&::XDefaultScreen) defaultScreen = Load<decltype(&::XDefaultScreen)>("XDefaultScreen");
    decltype(&::XRootWindow) rootWindow = Load<decltype(&::XRootWindow)>("XRootWindow");
    decltype(&::XInternAtom) internAtom = Load<decltype(&::XInternAtom)>("XInternAtom");
    decltype(&::XCreateSimpleWindow) createWindow = Load<decltype(&::XCreateSimpleWindow)>("XCreateSimpleWindow");
    decltype(&::XDestroyWindow) destroyWindow = Load<decltype(&::XDestroyWindow)>("XDestroyWindow");
    decltype(&::XSelectInput) selectInput = Load<decltype(&::XSelectInput)>("XSelectInput");
    decltype(&::XChangeProperty) changeProperty = Load<decltype(&::XChangeProperty)>("XChangeProperty");
    decltype(&::XWindowEvent) windowEvent = Load<decltype(&::XWindowEvent)>("XWindowEvent");
    decltype(&::XSetSelectionOwner) setOwner = Load<decltype(&::XSetSelectionOwner)>("XSetSelectionOwner");
    decltype(&::XGetSelectionOwner) getOwner = Load<decltype(&::XGetSelectionOwner)>("XGetSelectionOwner");
    decltype(&::XSendEvent) sendEvent = Load<decltype(&::XSendEvent)>("XSendEvent");
    decltype(&::XSync) sync = Load<decltype(&::XSync)>("XSync");

    // Must hold before anything else is called through X(), since one missing symbol would mean a
    // call through null.
    bool Loaded() const
    {
        return openDisplay && closeDisplay && defaultScreen && rootWindow && internAtom && createWindow &&
               destroyWindow && selectInput && changeProperty && windowEvent && setOwner && getOwner && sendEvent &&
               sync;
    }
};

const Xlib& X()
{
    static const Xlib xlib;
    return xlib;
}

// The name carries the screen number, such as "_XSETTINGS_S0" for screen 0. Passing False creates
// the atom if it does not exist yet.
Atom SelectionAtom(Display* display)
{
    const std::string name = kSelectionPrefix + std::to_string(X().defaultScreen(display));
    return X().internAtom(display, name.c_str(), False);
}

// The server's time now, which selection ownership needs (the conventions forbid CurrentTime):
// read from the notification of an empty append to our own window's property.
Time ServerTime(Display* display, Window window, Atom property)
{
    // Has to come before the append: without the mask no notification would arrive, and
    // windowEvent below would block for ever.
    X().selectInput(display, window, PropertyChangeMask);
    X().changeProperty(display, window, property, property, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    X().windowEvent(display, window, PropertyChangeMask, &event);
    // Later changes to the property, such as the real publication, then queue no events that
    // nobody reads.
    X().selectInput(display, window, NoEventMask);
    return event.xproperty.time;
}

} // namespace

// With the two typical settings, the header takes 12 bytes. The theme's type, filler and name
// length reach 16, its 13-character name pads to 32, serial and text length reach 40, and
// "Adwaita" pads to 48. The scale's 23-character name then runs from 52 to 76, and its serial and
// value end the block at 84.
std::vector<unsigned char> EncodeDesktopSettings(const std::vector<DesktopSetting>& settings, uint32_t serial)
{
    std::vector<unsigned char> bytes;
    bytes.push_back(static_cast<unsigned char>(LittleEndian() ? LSBFirst : MSBFirst));
    Pad(bytes);
    Append<uint32_t>(bytes, serial);
    Append<uint32_t>(bytes, static_cast<uint32_t>(settings.size()));
    for (const DesktopSetting& setting : settings) {
        bytes.push_back(setting.isString ? kStringSetting : kIntegerSetting);
        bytes.push_back(0);
        Append<uint16_t>(bytes, static_cast<uint16_t>(setting.name.size()));
        AppendText(bytes, setting.name);
        Append<uint32_t>(bytes, serial); // last changed in this, the first, publication
        if (setting.isString) {
            Append<uint32_t>(bytes, static_cast<uint32_t>(setting.text.size()));
            AppendText(bytes, setting.text);
        } else {
            Append<int32_t>(bytes, setting.integer);
        }
    }
    return bytes;
}

std::vector<DesktopSetting> TypicalDesktopSettings()
{
    DesktopSetting theme;
    theme.name = "Net/ThemeName";
    theme.isString = true;
    theme.text = "Adwaita";
    DesktopSetting scale;
    scale.name = "Gdk/WindowScalingFactor";
    scale.integer = 1;
    return {theme, scale};
}

// The display is set as soon as a connection exists, while a window of 0 means the constructor
// stopped before creating one.
struct DesktopSettingsManager::Connection {
    Display* display = nullptr;
    Window window = 0;
};

// Each early return leaves mOwns false. The connection is stored as soon as the display opens, so
// the destructor closes it however far the constructor got.
DesktopSettingsManager::DesktopSettingsManager(const std::vector<DesktopSetting>& settings)
{
    if (!X().Loaded())
        return;
    Display* display = X().openDisplay(nullptr);
    if (display == nullptr)
        return;
    mConnection = std::make_unique<Connection>();
    mConnection->display = display;
    const Atom selection = SelectionAtom(display);
    if (X().getOwner(display, selection) != None)
        return; // the display's own manager stays in charge
    const Window root = X().rootWindow(display, X().defaultScreen(display));
    // Never mapped, so it does not appear on screen; it exists to own the selection and carry the
    // property.
    const Window window = X().createWindow(display, root, -1, -1, 1, 1, 0, 0, 0);
    mConnection->window = window;
    const Atom property = X().internAtom(display, kSettingsProperty, False);
    const Time now = ServerTime(display, window, property);
    X().setOwner(display, selection, window, now);
    // Setting the owner reports no failure, and another client may have claimed the selection
    // since the first check, so the server is asked who holds it.
    if (X().getOwner(display, selection) != window)
        return;

    // Published before the announcement, so that a client woken by it finds the settings.
    const std::vector<unsigned char> bytes = EncodeDesktopSettings(settings, 0);
    X().changeProperty(display, window, property, property, 8, PropModeReplace, bytes.data(),
                       static_cast<int>(bytes.size()));
    XEvent announce{};
    announce.xclient.type = ClientMessage;
    announce.xclient.window = root;
    announce.xclient.message_type = X().internAtom(display, kManagerMessage, False);
    announce.xclient.format = 32;
    announce.xclient.data.l[0] = static_cast<long>(now);
    announce.xclient.data.l[1] = static_cast<long>(selection);
    announce.xclient.data.l[2] = static_cast<long>(window);
    X().sendEvent(display, root, False, StructureNotifyMask, &announce);
    // Waits until the server has handled the requests, so clients on other connections find the
    // settings once the constructor returns.
    X().sync(display, False);
    mOwns = true;
}

DesktopSettingsManager::~DesktopSettingsManager()
{
    if (mConnection == nullptr)
        return;
    if (mConnection->window != 0)
        X().destroyWindow(mConnection->display, mConnection->window); // the selection goes with it
    X().sync(mConnection->display, False);
    X().closeDisplay(mConnection->display);
}

// Uses a short-lived connection of its own, so it needs no manager object and also sees one owned
// by this process. False can also mean that Xlib or the display was unavailable.
bool DesktopSettingsManager::DisplayHasManager()
{
    if (!X().Loaded())
        return false;
    Display* display = X().openDisplay(nullptr);
    if (display == nullptr)
        return false;
    const bool owned = X().getOwner(display, SelectionAtom(display)) != None;
    X().closeDisplay(display);
    return owned;
}

} // namespace EditorBench
