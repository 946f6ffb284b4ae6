/*
 * Makes the application's command keys work while a foreign X11 window has the keyboard focus.
 * Grab opens its own X connection, grabs every mapped key it can translate on the given window and
 * has JUCE's event loop watch the connection. ReadEvents then compares each key press with the
 * stored list and invokes the command. Release undoes this in reverse, and a non-null mDisplay
 * marks that there is something to undo.
 */
#include "standalonevst3/src/WindowKeys.h"

#include "basictools/CLog.h"

namespace Tessoly::Standalone {
namespace {

// The keys the manager maps, read before X11's headers (whose KeyPress is a macro) come in.
struct MappedKey {
    // JUCE's key code, which still has to become an X symbol and then a keycode of the keyboard.
    int keyCode;
    juce::ModifierKeys modifiers;
    juce::CommandID command;
};

std::vector<MappedKey> MappedKeysOf(juce::ApplicationCommandManager& commands)
{
    std::vector<MappedKey> keys;
    juce::KeyPressMappingSet* mappings = commands.getKeyMappings();
    // Yields one entry per key press, so a command with two shortcuts appears twice and one
    // without shortcuts not at all.
    for (int i = 0; i < commands.getNumCommands(); ++i)
        if (const juce::ApplicationCommandInfo* info = commands.getCommandForIndex(i))
            for (const auto& key : mappings->getKeyPressesAssignedToCommand(info->commandID))
                keys.push_back({key.getKeyCode(), key.getModifiers(), info->commandID});
    return keys;
}

} // namespace
} // namespace Tessoly::Standalone

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace Tessoly::Standalone {

namespace {

// A grab matches its modifiers exactly: the same key is taken again with Caps Lock and Num Lock.
const unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kCommandModifiers = ShiftMask | ControlMask | Mod1Mask;

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// Must produce only bits that kCommandModifiers contains; a key stored with another bit would be
// grabbed but never matched.
unsigned int ModifiersOf(const juce::ModifierKeys& keys)
{
    return (keys.isShiftDown() ? ShiftMask : 0u) | (keys.isCtrlDown() ? ControlMask : 0u) |
           (keys.isAltDown() ? Mod1Mask : 0u);
}

// The X key symbol of a JUCE key code: printable characters are their Latin-1 symbol.
KeySym SymbolOf(int keyCode)
{
    // Letters use their unshifted symbol: 'S' (0x53) becomes 's' (0x73). Shift is carried by the
    // modifiers instead.
    if (keyCode >= 'A' && keyCode <= 'Z')
        return static_cast<KeySym>(keyCode - 'A' + 'a');
    if (keyCode >= 0x20 && keyCode <= 0xff)
        return static_cast<KeySym>(keyCode);
    // Grab leaves out keys whose code is outside 0x20 to 0xff.
    return NoSymbol;
}

// Errors of our own connection (a key another program holds) are only logged.
int IgnoreError(Display*, XErrorEvent* event)
{
    CLog::GetInstance()->Debug("gui", "HOST X error ", static_cast<int>(event->error_code), " on a key grab");
    return 0;
}

} // namespace

WindowKeys::~WindowKeys() { Release(); }

bool WindowKeys::Grab(unsigned long window, juce::ApplicationCommandManager& commands)
{
    // Old grabs go first, even when the new window turns out to be 0.
    Release();
    if (window == 0)
        return false;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    mDisplay = display;
    mWindow = window;
    mCommands = &commands;
    // Xlib's default handler ends the program on an error, and the handler applies to the whole
    // process, so it is replaced only for the grabs.
    auto* previous = XSetErrorHandler(IgnoreError);
    for (const MappedKey& key : MappedKeysOf(commands)) {
        const KeySym symbol = SymbolOf(key.keyCode);
        const int keycode = symbol != NoSymbol ? XKeysymToKeycode(display, symbol) : 0;
        if (keycode == 0)
            continue;
        const unsigned int modifiers = ModifiersOf(key.modifiers);
        // Ctrl+S is grabbed with the states 0x04, 0x06, 0x14 and 0x16, but stored once with 0x04.
        for (const unsigned int lock : kLockVariants)
            XGrabKey(display, keycode, modifiers | lock, static_cast<Window>(window), False, GrabModeAsync,
                     GrabModeAsync);
        mKeys.push_back({keycode, modifiers, key.command});
    }
    // Grab errors arrive asynchronously; this waits for them while IgnoreError is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    juce::LinuxEventLoop::registerFdCallback(ConnectionNumber(display), [this](int) { ReadEvents(); });
    // True means that the connection is open, not that every key was grabbed.
    return true;
}

void WindowKeys::Release()
{
    if (mDisplay == nullptr)
        return;
    Display* display = AsDisplay(mDisplay);
    // Comes before XCloseDisplay, so that no callback runs on a closed connection.
    juce::LinuxEventLoop::unregisterFdCallback(ConnectionNumber(display));
    auto* previous = XSetErrorHandler(IgnoreError);
    // The window may be gone already; the grabs go with it then.
    for (const Key& key : mKeys)
        for (const unsigned int lock : kLockVariants)
            XUngrabKey(display, key.keycode, key.modifiers | lock, static_cast<Window>(mWindow));
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    mDisplay = nullptr;
    mKeys.clear();
    mCommands = nullptr;
}

void WindowKeys::ReadEvents()
{
    Display* display = AsDisplay(mDisplay);
    if (display == nullptr)
        return;
    // Xlib may read several events from the socket at once. The loop empties its queue, because
    // the descriptor does not signal again for events already read.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type != KeyPress || mCommands == nullptr)
            continue;
        // Drops the lock bits: Ctrl with Num Lock arrives as 0x14 and is compared as 0x04.
        const unsigned int modifiers = event.xkey.state & kCommandModifiers;
        for (const Key& key : mKeys) {
            if (key.keycode != static_cast<int>(event.xkey.keycode) || key.modifiers != modifiers)
                continue;
            try {
                juce::ApplicationCommandTarget::InvocationInfo invocation(key.command);
                invocation.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromKeyPress;
                // Invoked asynchronously, so a command that leads to Release does not change mKeys
                // during this loop.
                mCommands->invoke(invocation, true);
            } catch (const std::exception& e) {
                CLog::GetInstance()->Error("gui", "HOST command key failed: ", e.what());
            }
            // If two commands share a key, only the first one in the manager's order runs.
            break;
        }
    }
}

} // namespace Tessoly::Standalone
