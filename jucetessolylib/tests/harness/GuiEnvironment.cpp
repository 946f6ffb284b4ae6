#include "jucetessolylib/tests/harness/GuiEnvironment.h"

#include "basictools/tests/support/TempFolder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

namespace {
// Xvfb runs no window manager, so some of the atoms JUCE names do not exist; JUCE installs its
// forgiving X error handler only in stand-alone applications, and Xlib's default one ends the
// process. Tests ignore X errors as a plug-in's host would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
} // namespace

void EnsureJuceGui()
{
    // Deliberately never destroyed: the process ends with the GUI still up.
    static auto* gui = [] {
        // A private data folder, so a developer's own "log.conf" never reaches the tests.
        if (std::getenv("TESSOLY_DATA_DIR") == nullptr) {
            const std::string folder = Tessoly::Testing::MakeProgramTempFolder("zem_widgets_data_");
            if (!folder.empty())
                ::setenv("TESSOLY_DATA_DIR", (folder + "/").c_str(), 1);
        }
        auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
        XSetErrorHandler(IgnoreXError);
        return initialiser;
    }();
    (void)gui;
}

void PumpMessages(int milliseconds)
{
    EnsureJuceGui();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds > 0 ? milliseconds : 1);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    constexpr int kSliceMs = 5;
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        PumpMessages(kSliceMs);
    return done();
}

static void ParkRealPointer()
{
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
    juce::Desktop::setMousePosition(area.getBottomRight() - juce::Point<int>(1, 1));
}

TestWindow::TestWindow(juce::Component& content, juce::Point<int> screenPosition) : mContent(content)
{
    EnsureJuceGui();
    ParkRealPointer();
    setOpaque(true);
    addAndMakeVisible(mContent);
    setBounds(screenPosition.x, screenPosition.y, juce::jmax(1, mContent.getWidth()),
              juce::jmax(1, mContent.getHeight()));
    addToDesktop(0); // borderless, takes key presses
    setVisible(true);
    PumpMessages(20);
}

TestWindow::~TestWindow()
{
    removeChildComponent(&mContent);
    removeFromDesktop();
}

juce::ComponentPeer& TestWindow::GetPeer() const
{
    auto* peer = getPeer();
    jassert(peer != nullptr);
    return *peer;
}

void TestWindow::resized() { mContent.setTopLeftPosition(0, 0); }

juce::Image TestWindow::Snapshot() const
{
    return mContent.createComponentSnapshot(mContent.getLocalBounds(), true, 1.0f);
}

juce::File TestWindow::SaveSnapshot(const juce::String& fileName) const
{
    const auto file = SnapshotFolder().getChildFile(fileName);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(Snapshot(), out);
    return file;
}

juce::Image ReadScreen(juce::Rectangle<int> screenArea)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || screenArea.isEmpty())
        return {};
    XSync(display, False);
    juce::Image pixels;
    if (XImage* image = XGetImage(display, DefaultRootWindow(display), screenArea.getX(), screenArea.getY(),
                                  static_cast<unsigned>(screenArea.getWidth()),
                                  static_cast<unsigned>(screenArea.getHeight()), AllPlanes, ZPixmap)) {
        pixels = juce::Image(juce::Image::RGB, screenArea.getWidth(), screenArea.getHeight(), false);
        for (int y = 0; y < screenArea.getHeight(); ++y)
            for (int x = 0; x < screenArea.getWidth(); ++x)
                pixels.setPixelAt(
                    x, y, juce::Colour(0xff000000u | (static_cast<juce::uint32>(XGetPixel(image, x, y)) & 0xffffffu)));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

juce::File SnapshotFolder()
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile("snapshots");
    folder.createDirectory();
    return folder;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
