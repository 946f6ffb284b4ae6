#pragma once
// Reads a window's pixels back from the X server (the editor lives in native child windows that
// a JUCE snapshot cannot see) and writes them as a PNG into the build tree.
#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

// Xlib's names that clash with JUCE's.
#undef KeyPress
#undef KeyRelease

namespace StandaloneTest {

// JUCE installs an X error handler only inside a JUCE application; a test without one gets
// Xlib's default, which ends the process on a harmless error (an atom a window manager would
// have made). This stands in for JUCE's.
inline void IgnoreXErrors()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

// The process that made the window (_NET_WM_PID), or 0.
inline unsigned long WindowPid(Display* display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    if (pidAtom == 0)
        return 0;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pid;
}

inline bool IsViewableWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// Depth-first search for a window on the screen whose name is `name` (and, when pid is not 0,
// made by that process); 0 when none.
inline Window FindWindowNamed(Display* display, Window root, const std::string& name, unsigned long pid = 0)
{
    // JUCE names its windows in UTF-8, which XFetchName does not return.
    XTextProperty title{};
    if (XGetWMName(display, root, &title) != 0 && title.value != nullptr) {
        const bool match = name == std::string(reinterpret_cast<const char*>(title.value), title.nitems);
        XFree(title.value);
        if (match && (pid == 0 || WindowPid(display, root) == pid) && IsViewableWindow(display, root))
            return root;
    }
    Window rootOut = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &rootOut, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = FindWindowNamed(display, children[i], name, pid);
    if (children != nullptr)
        XFree(children);
    return found;
}

// The window's pixels with everything inside it; an invalid image when it cannot be read.
inline juce::Image CaptureWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return {};
    XImage* x = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (x == nullptr)
        return {};
    juce::Image image(juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int xPos = 0; xPos < attributes.width; ++xPos) {
            const unsigned long p = XGetPixel(x, xPos, y);
            image.setPixelAt(xPos, y,
                             juce::Colour(static_cast<juce::uint8>((p >> 16) & 0xff),
                                          static_cast<juce::uint8>((p >> 8) & 0xff),
                                          static_cast<juce::uint8>(p & 0xff)));
        }
    XDestroyImage(x);
    return image;
}

inline bool WritePng(const juce::Image& image, const std::string& path)
{
    if (!image.isValid())
        return false;
    juce::File file(path);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

// True when the image holds more than one colour (something was drawn).
inline bool HasContent(const juce::Image& image)
{
    if (!image.isValid())
        return false;
    const juce::Colour first = image.getPixelAt(0, 0);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            if (image.getPixelAt(x, y) != first)
                return true;
    return false;
}

} // namespace StandaloneTest
