/*
 * Opens a small top-level X11 window on a display connection of its own and hands it out as the
 * parent of a plug-in's editor. The constructor decides whether there is a display at all; without
 * one mDisplay stays null, the queries answer 0 or false, and size requests are still recorded. A
 * snapshot goes from screen pixels to raw RGB rows, through a small PNG writer built on zlib, and
 * then to the file. The error counter belongs to the process, not to one container.
 */
#include "platform/aax/host/X11ViewContainer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>

#include <atomic>

namespace Tessoly::AaxTestHost {

namespace {
constexpr unsigned kInitialWidth = 200;
constexpr unsigned kInitialHeight = 100;
Display* AsDisplay(void* d) { return static_cast<Display*>(d); }

// Atomic because Xlib calls the handler on the thread that happens to read the error, while
// another thread may ask for the count.
std::atomic<int> gXErrors{0};

// Like any host, it keeps protocol errors of an embedded editor from ending the process: Xlib's
// default handler exits, and a plug-in installs none of its own.
int CountXError(Display*, XErrorEvent*)
{
    ++gXErrors;
    return 0;
}
} // namespace

int X11ViewContainer::CountXErrors() { return gXErrors.load(); }

X11ViewContainer::X11ViewContainer()
{
    // A local static is initialised once per process, so a second container does not install the
    // handler again. The comma expression drops the previous handler that the call returns and
    // leaves a bool. It comes before XOpenDisplay so that errors of the new connection are counted
    // from the start.
    static const bool handlerInstalled = (XSetErrorHandler(&CountXError), true);
    (void)handlerInstalled;
    Display* display = XOpenDisplay(nullptr);
    // Leaves mDisplay null and mWindow 0, which IsOpen reports as not open.
    if (display == nullptr)
        return;
    mDisplay = display;
    mWindow =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kInitialWidth, kInitialHeight, 0,
                            BlackPixel(display, DefaultScreen(display)), BlackPixel(display, DefaultScreen(display)));
    XMapWindow(display, mWindow);
    // Xlib queues requests; this waits until the server has handled them, so the window exists
    // before a plug-in uses its id over another connection.
    XSync(display, False);
}

X11ViewContainer::~X11ViewContainer()
{
    if (mDisplay == nullptr)
        return;
    // The window id is used through the connection, so it goes before the connection is closed.
    if (mWindow != 0)
        XDestroyWindow(AsDisplay(mDisplay), mWindow);
    XCloseDisplay(AsDisplay(mDisplay));
}

int X11ViewContainer::CountChildren() const
{
    if (mDisplay == nullptr)
        return 0;
    XSync(AsDisplay(mDisplay), False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(AsDisplay(mDisplay), mWindow, &root, &parent, &children, &count) == 0)
        return 0;
    // XQueryTree allocates the list even though just the count is wanted, and the caller has to
    // free it.
    if (children != nullptr)
        XFree(children);
    return static_cast<int>(count);
}

namespace {

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    // Highest byte first, as PNG stores integers: 200 becomes 0, 0, 0, 200.
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    // The length covers the data alone, while the checksum covers type and data; that is why
    // `start` is taken after the length has been written.
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit RGB PNG of the rows.
std::vector<unsigned char> EncodePng(int width, int height, const std::vector<unsigned char>& rows)
{
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutU32(header, static_cast<uint32_t>(width));
    PutU32(header, static_cast<uint32_t>(height));
    // Eight bits per channel, colour type 2 (RGB), the standard compression and filter methods, no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(png, "IHDR", header);
    // compressBound gives the largest size the packed rows can need; compress then stores the real
    // size, and the resize cuts the buffer to it.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::vector<unsigned char> packed(size);
    compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

} // namespace

bool X11ViewContainer::SaveSnapshot(const std::string& path) const
{
    if (mDisplay == nullptr)
        return false;
    Display* display = AsDisplay(mDisplay);
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, mWindow, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
        return false;
    // Read from the screen, so embedded windows of any depth show as they are seen.
    int x0 = 0, y0 = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, mWindow, DefaultRootWindow(display), 0, 0, &x0, &y0, &child);
    XImage* image = XGetImage(display, DefaultRootWindow(display), x0, y0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // The rectangle is read from the root window, so a window partly off the screen makes
    // XGetImage fail; the process survives that and the snapshot answers false.
    if (image == nullptr)
        return false;
    std::vector<unsigned char> rows;
    // One filter byte and three colour bytes per pixel: 200 by 100 needs 100 * 601 = 60100 bytes.
    rows.reserve(static_cast<size_t>(attributes.height) * (1 + 3 * static_cast<size_t>(attributes.width)));
    for (int y = 0; y < attributes.height; ++y) {
        rows.push_back(0); // no filter
        for (int x = 0; x < attributes.width; ++x) {
            // Presumes red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 gives
            // 0x33, 0x66, 0x99.
            const unsigned long pixel = XGetPixel(image, x, y);
            rows.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
            rows.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
            rows.push_back(static_cast<unsigned char>(pixel & 0xFF));
        }
    }
    XDestroyImage(image);
    const std::vector<unsigned char> png = EncodePng(attributes.width, attributes.height, rows);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // The result is kept rather than returned, because the file must be closed after a short write
    // too; fclose flushes, so its failure counts as well.
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

AAX_Result X11ViewContainer::SetViewSize(AAX_Point& size)
{
    // Recorded before the checks, so requests that cannot be carried out show up in Sizes too.
    mSizes.push_back(size);
    // X refuses a width or height of 0, and the comparison also turns away values that are not
    // numbers. Fractions are cut: 300.9 becomes 300.
    if (mDisplay != nullptr && size.horz >= 1.f && size.vert >= 1.f) {
        XResizeWindow(AsDisplay(mDisplay), mWindow, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
        XSync(AsDisplay(mDisplay), False);
    }
    return AAX_SUCCESS;
}

} // namespace Tessoly::AaxTestHost
