/*
 * Plays the part of an X11 plug-in host for editor tests. The plug-in reaches PlugFrame's run loop
 * through queryInterface and registers descriptors and timers there; nothing is dispatched until a
 * test calls Pump or PumpUntil, which serve them on the calling thread. HostWindow holds the
 * parent window on its own display connection, sends pointer input through XTest and reads pixels
 * back. Input sent there reaches the plug-in's handlers only in a later pump, so tests alternate
 * the two.
 */
#include "EditorTestHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <png.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <set>

using namespace Steinberg;

namespace EditorTest {

// ---- PlugFrame ------------------------------------------------------------------------------

void PlugFrame::RunOnce(int timeoutMs)
{
    // The wait shrinks to the nearest due timer and never goes below zero: with a limit of 100 ms
    // and timers due in 30 ms and 5 ms ago, it becomes 30 and then 0.
    const auto now = Clock::now();
    for (const Timer& t : mTimers) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count();
        timeoutMs = std::max(0, std::min<int>(timeoutMs, static_cast<int>(wait)));
    }
    // Handlers may register or unregister during dispatch, so the loop works on a copy of the
    // pairs. The two vectors share their index: owners[i] belongs to fds[i].
    std::vector<pollfd> fds;
    std::vector<std::pair<Linux::IEventHandler*, int>> owners;
    for (const auto& [handler, fd] : mHandlers) {
        fds.push_back({fd, POLLIN, 0});
        owners.emplace_back(handler, fd);
    }
    // With no descriptors poll simply sleeps for the timeout. A timeout or an error skips the
    // dispatch, but the timers below are still served.
    if (::poll(fds.data(), fds.size(), timeoutMs) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            // Any returned flag counts, not just POLLIN, since poll also reports errors and
            // hang-ups that were not asked for.
            if (fds[i].revents == 0)
                continue;
            // A handler may unregister itself or others while we dispatch.
            const auto range = mHandlers.equal_range(owners[i].first);
            // Handler and descriptor are compared as a pair, because one handler may own several
            // descriptors.
            const bool still =
                std::any_of(range.first, range.second, [&](const auto& e) { return e.second == owners[i].second; });
            if (still)
                owners[i].first->onFDIsSet(owners[i].second);
        }
    }
    // The clock is read again because the poll and the handlers took time, and timers may have
    // come due meanwhile.
    const auto after = Clock::now();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& t : mTimers)
        if (t.due <= after) {
            due.push_back(t.handler);
            // The next due time counts from now, so missed ticks collapse into one: a 20 ms timer
            // due at 100 but served at 175 fires once and is next due at 195.
            t.due = after + t.interval;
        }
    // The handlers were collected first because onTimer may change mTimers, which would break a
    // loop over it. Each one is looked up again, so a timer removed by an earlier callback is not
    // called.
    for (Linux::ITimerHandler* h : due)
        if (std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == h; }))
            h->onTimer();
}

void PlugFrame::Pump(int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The body runs before the test, so Pump(0) still makes one pass without waiting.
    do {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        RunOnce(static_cast<int>(std::max<long long>(0, left)));
    } while (Clock::now() < end);
}

bool PlugFrame::PumpUntil(const std::function<bool()>& done, int ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the first pass and again after the last one, so a result that
    // arrives in the final pass still counts.
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        // Short waits let a condition that changes without any event be noticed after about 10 ms.
        RunOnce(10);
    }
    return true;
}

size_t PlugFrame::HandlerCount() const
{
    // The multimap has one entry per descriptor; the set reduces them to distinct handlers. One
    // handler with two descriptors gives 1 here and 2 in DescriptorCount.
    std::set<Linux::IEventHandler*> handlers;
    for (const auto& e : mHandlers)
        handlers.insert(e.first);
    return handlers.size();
}

size_t PlugFrame::DescriptorCount() const { return mHandlers.size(); }

tresult PLUGIN_API PlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Requests are counted before the arguments are checked. The size is granted by passing it
    // straight to onSize; the host window itself keeps its size.
    ++mResizeRequests;
    return view != nullptr && newSize != nullptr ? view->onSize(newSize) : kInvalidArgument;
}

tresult PLUGIN_API PlugFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    if (mRefuseDescriptors)
        return kResultFalse;
    mHandlers.emplace(handler, fd);
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    // Erasing by key drops all descriptors of the handler at once; an unknown handler is also
    // answered with kResultOk.
    mHandlers.erase(handler);
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds(milliseconds);
    // The first tick comes one interval after registration, not at once.
    mTimers.push_back({handler, interval, Clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; }),
                  mTimers.end());
    return kResultOk;
}

tresult PLUGIN_API PlugFrame::queryInterface(const TUID iid, void** obj)
{
    // Both bases derive from FUnknown, so the cast goes through IPlugFrame to pick one of them. No
    // reference is added, as counting is a no-op here.
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPlugFrame*>(this);
        return kResultOk;
    }
    // With the offer switched off the query falls through to kNoInterface, as from a host without
    // a run loop.
    if (mOfferRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

// ---- HostWindow -----------------------------------------------------------------------------

namespace {

// Like a real host: an X error is reported, not fatal. Without a window manager (Xvfb) some
// atoms a toolkit asks for only if they exist are missing, and setting them fails.
int ReportXError(Display* display, XErrorEvent* event)
{
    if (event->error_code == BadAtom)
        return 0;
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error (ignored by the test host): %s, request %d\n", text, event->request_code);
    return 0;
}

} // namespace

HostWindow::HostWindow(int width, int height)
{
    // Xlib keeps one error handler per process, so this also covers errors on other connections
    // made through the same library.
    XSetErrorHandler(&ReportXError);
    mDisplay = XOpenDisplay(nullptr);
    // Without a display the object stays empty; EditorInstance::Ok() tests for this, and the other
    // methods need a display.
    if (mDisplay == nullptr)
        return;
    const int screen = DefaultScreen(mDisplay);
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), 0, BlackPixel(mDisplay, screen),
                                  0x00ff00ff); // magenta: whatever the editor leaves unpainted shows
    XStoreName(mDisplay, mWindow, "Zem V editor test host");
    XMapWindow(mDisplay, mWindow);
    // The server must know the window before its ID is handed out, since a plug-in on another
    // connection could otherwise name a window that does not exist yet.
    XSync(mDisplay, False);
}

HostWindow::~HostWindow()
{
    if (mDisplay == nullptr)
        return;
    if (mWindow != 0)
        XDestroyWindow(mDisplay, mWindow);
    XCloseDisplay(mDisplay);
}

void HostWindow::Resize(int width, int height)
{
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(mDisplay, False);
}

int HostWindow::ChildCount() const
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // -1 marks a failed query, so it cannot be taken for a window without children.
    if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count) == 0)
        return -1;
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

std::vector<uint32_t> HostWindow::Capture(int& width, int& height) const
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(mDisplay, mWindow, &attributes);
    width = attributes.width;
    height = attributes.height;
    // XGetImage fails if the window is not viewable or lies partly off the screen. The result is
    // then empty, though width and height are already set.
    XImage* image = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    std::vector<uint32_t> pixels;
    if (image == nullptr)
        return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
    XDestroyImage(image);
    return pixels;
}

bool HostWindow::SaveScreenshot(const std::string& path) const
{
    int w = 0;
    int h = 0;
    const std::vector<uint32_t> pixels = Capture(w, h);
    return !pixels.empty() && WritePng(path, pixels, w, h);
}

void HostWindow::Move(int x, int y)
{
    XMoveWindow(mDisplay, mWindow, x, y);
    XSync(mDisplay, False);
}

void HostWindow::MovePointer(int x, int y) const
{
    int rx = 0;
    int ry = 0;
    Window child = 0;
    // XTest moves the pointer in screen coordinates, so the point is translated first: with the
    // window's origin at (100, 50), (48, 72) becomes (148, 122).
    XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(mDisplay, DefaultScreen(mDisplay), rx, ry, CurrentTime);
    XFlush(mDisplay);
}

void HostWindow::PressButton(bool down) const
{
    XTestFakeButtonEvent(mDisplay, 1, down ? True : False, CurrentTime);
    XFlush(mDisplay);
}

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so failed allocations and later write
    // errors share one clean-up. A partly written file stays on disk.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows lie one after another without padding, so rgb must hold width * height values.
            const uint32_t p = rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // The casts keep the low 8 bits: 0x336699 is stored as 0x33, 0x66, 0x99, the order PNG
            // expects.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

} // namespace EditorTest
