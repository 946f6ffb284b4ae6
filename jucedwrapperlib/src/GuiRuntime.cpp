#include "jucedwrapperlib/src/GuiRuntime.h"

#include "jucetessolylib/src/TLookAndFeel.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include "basictools/CLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

namespace Tessoly {
namespace JucedWrapperLib {
namespace GuiRuntime {

namespace {

// The live views in order of construction; touched on the message thread only.
std::vector<JucedBaseView*>& ActiveViews()
{
    static std::vector<JucedBaseView*> views;
    return views;
}

bool sRunning = false;
size_t sStarts = 0;

// The X client libraries JUCE's window system opens at each start and closes at shut-down.
constexpr const char* kJuceXLibraries[] = {"libX11.so.6",      "libXext.so.6",    "libXcursor.so.1",
                                           "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2"};

// One reference of ours to each while the module is loaded: a JUCE start after the last view
// closed then finds them mapped instead of loading and relocating them again (about 1 ms each
// time). A library that is not there is JUCE's to report.
class XLibrariesKept {
public:
    XLibrariesKept()
    {
        for (const char* name : kJuceXLibraries)
            if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))
                mHandles.push_back(handle);
    }
    ~XLibrariesKept()
    {
        for (void* handle : mHandles)
            ::dlclose(handle);
    }
    XLibrariesKept(const XLibrariesKept&) = delete;
    XLibrariesKept& operator=(const XLibrariesKept&) = delete;

private:
    std::vector<void*> mHandles;
};

void KeepXLibrariesLoaded() { static const XLibrariesKept kept; }

void InstallLookAndFeel() { juce::LookAndFeel::setDefaultLookAndFeel(JuceTessolyLib::TLookAndFeel::GetInstance()); }

void ReleaseLookAndFeelAndImages()
{
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    JuceTessolyLib::TLookAndFeel::ReleaseInstance();
    JuceTessolyLib::TessolyImageManager::ReleaseInstance();
}

} // namespace

void StartIfFirst()
{
    if (!ActiveViews().empty() || sRunning)
        return;
    CLog::GetInstance()->Notice("gui", "starting the GUI runtime");
    // JUCE's desktop, made first, may run a child process for the theme name and close its pipe
    // twice: a file another thread opened in between would lose its descriptor. The image
    // threads, which open many, start once it is made.
    KeepXLibrariesLoaded();
    juce::initialiseJuce_GUI();
    juce::Desktop::getInstance();
    // The images are decoded on other threads while the look starts (once per loaded module).
    std::future<void> images;
    try {
        images = std::async(std::launch::async, &JuceTessolyLib::TessolyImageManager::PrefetchResourceImages);
    } catch (const std::system_error&) {
        JuceTessolyLib::TessolyImageManager::PrefetchResourceImages();
    }
    sRunning = true;
    ++sStarts;
    InstallLookAndFeel();
    if (images.valid())
        images.wait();
}

void AddView(JucedBaseView* view) { ActiveViews().push_back(view); }

void RemoveView(JucedBaseView* view)
{
    auto& views = ActiveViews();
    const bool contained = std::find(views.begin(), views.end(), view) != views.end();
    // Log only: this runs in a destructor, where a throw would end the host.
    CLog::GetInstance()->AssertLogOnly(contained, "sActivePlugins.contains(this)", static_cast<unsigned>(__LINE__),
                                       CLog::FileName(__FILE__), "gui", "DTOR JucedBaseView");
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

void ReleaseIfLast()
{
    if (!ActiveViews().empty() || !sRunning)
        return;
    CLog::GetInstance()->Notice("gui", "ending the GUI runtime");
    ReleaseLookAndFeelAndImages();
    juce::shutdownJuce_GUI();
    sRunning = false;
}

size_t LiveViewCount() { return ActiveViews().size(); }

bool IsRunning() { return sRunning; }

size_t StartCount() { return sStarts; }

} // namespace GuiRuntime
} // namespace JucedWrapperLib
} // namespace Tessoly
