#include "platform/aax/host/X11ViewContainer.h"

#include <X11/Xlib.h>

namespace Tessoly::AaxTestHost {

namespace {
constexpr unsigned kInitialWidth = 200;
constexpr unsigned kInitialHeight = 100;
Display* AsDisplay(void* d) { return static_cast<Display*>(d); }
} // namespace

X11ViewContainer::X11ViewContainer() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    mDisplay = display;
    mWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kInitialWidth, kInitialHeight, 0,
                                  BlackPixel(display, DefaultScreen(display)),
                                  BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, mWindow);
    XSync(display, False);
}

X11ViewContainer::~X11ViewContainer() {
    if (mDisplay == nullptr)
        return;
    if (mWindow != 0)
        XDestroyWindow(AsDisplay(mDisplay), mWindow);
    XCloseDisplay(AsDisplay(mDisplay));
}

int X11ViewContainer::CountChildren() const {
    if (mDisplay == nullptr)
        return 0;
    XSync(AsDisplay(mDisplay), False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(AsDisplay(mDisplay), mWindow, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

AAX_Result X11ViewContainer::SetViewSize(AAX_Point& size) {
    mSizes.push_back(size);
    if (mDisplay != nullptr && size.horz >= 1.f && size.vert >= 1.f) {
        XResizeWindow(AsDisplay(mDisplay), mWindow, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
        XSync(AsDisplay(mDisplay), False);
    }
    return AAX_SUCCESS;
}

} // namespace Tessoly::AaxTestHost
