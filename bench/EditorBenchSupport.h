#pragma once
// What the editor benchmarks share: a host's run loop and plug frame, a plain X11 host window,
// the build tree's bundle, a data folder of their own, the host that holds them with the edit
// controllers and views of a layout, and the CPU clocks they read. Needs a display (run under
// xvfb-run).
#include "jucedwrapperlib/src/JucedBaseView.h"

#include "basictools/Resources.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "pluginterfaces/gui/iplugview.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace EditorBench {

namespace fs = std::filesystem;
using namespace Steinberg;

// The build tree's bundle beside this program's folder: found from the program itself, so the
// benchmarks run from any working folder.
inline fs::path BundleBinary()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "Zem V.vst3" / "Contents" / "x86_64-linux";
}

// A host's run loop: poll() over the registered descriptors and the timers, plus an optional
// tick of the host's own (its automation playback) at a fixed interval.
class Frame : public IPlugFrame, public Linux::IRunLoop {
public:
    using Clock = std::chrono::steady_clock;

    void SetHostTick(std::function<void()> tick, std::chrono::microseconds interval)
    {
        mHostTick = std::move(tick);
        mHostInterval = interval;
        mHostDue = Clock::now() + interval;
    }
    void ClearHostTick() { mHostTick = nullptr; }

    void Pump(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            std::vector<pollfd> fds;
            std::vector<Linux::IEventHandler*> owners;
            for (const auto& [fd, handler] : mHandlers) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(handler);
            }
            const auto now = Clock::now();
            auto wake = std::min(end, now + std::chrono::seconds(1));
            for (const auto& [handler, timer] : mTimers)
                wake = std::min(wake, timer.second);
            if (mHostTick)
                wake = std::min(wake, mHostDue);
            // Rounded up: a wait cut short would spin until the deadline.
            const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
            const int timeout = static_cast<int>(std::max<long long>(0, waitMs));
            bool served = false;
            if (::poll(fds.data(), fds.size(), timeout) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if (fds[i].revents != 0 && mHandlers.count(fds[i].fd) != 0) {
                        owners[i]->onFDIsSet(fds[i].fd);
                        served = true;
                    }
            // A handler may unregister from inside its own onTimer: the due ones are taken first.
            const auto after = Clock::now();
            std::vector<Linux::ITimerHandler*> due;
            for (auto& [handler, timer] : mTimers)
                if (timer.second <= after) {
                    timer.second = after + timer.first;
                    due.push_back(handler);
                }
            for (Linux::ITimerHandler* handler : due)
                if (mTimers.count(handler) != 0) {
                    handler->onTimer();
                    served = true;
                }
            if (mHostTick && mHostDue <= after) {
                mHostDue += mHostInterval;
                if (mHostDue < after)
                    mHostDue = after + mHostInterval; // fell behind: no burst to catch up
                mHostTick();
                ++mHostTicks;
            }
            mWakeups += served ? 1 : 0;
        }
    }
    // How often the loop woke to serve a descriptor or a timer of the editor.
    size_t Wakeups() const { return mWakeups; }
    size_t HostTicks() const { return mHostTicks; }
    size_t TimerCount() const { return mTimers.size(); }

    tresult PLUGIN_API resizeView(IPlugView*, ViewRect*) override { return kResultFalse; }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        mHandlers[fd] = handler;
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        for (auto it = mHandlers.begin(); it != mHandlers.end();)
            it = it->second == handler ? mHandlers.erase(it) : std::next(it);
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        mTimers[handler] = {std::chrono::milliseconds(ms), Clock::now()};
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        mTimers.erase(handler);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::map<int, Linux::IEventHandler*> mHandlers;
    std::map<Linux::ITimerHandler*, std::pair<std::chrono::milliseconds, Clock::time_point>> mTimers;
    std::function<void()> mHostTick;
    std::chrono::microseconds mHostInterval{0};
    Clock::time_point mHostDue;
    size_t mWakeups = 0;
    size_t mHostTicks = 0;
};

// Without a window manager (Xvfb) some atoms that a toolkit asks for only if they exist are
// missing; as a host does, X errors are reported, not fatal.
inline int IgnoreXError(void*, void*) { return 0; }

inline void* X11()
{
    static void* library = dlopen("libX11.so.6", RTLD_NOW);
    return library;
}

template <class Function>
Function X11Function(const char* name)
{
    return X11() != nullptr ? reinterpret_cast<Function>(dlsym(X11(), name)) : nullptr;
}

inline void TolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    if (auto set = X11Function<Handler (*)(Handler)>("XSetErrorHandler"))
        set(&IgnoreXError);
}

// A plain X11 top-level window, as a host that is not JUCE has: what the editor costs is then
// the editor's alone. Xlib is reached at run time (JUCE loads it the same way).
class HostWindow {
public:
    // Large enough for the instrument's editor.
    static constexpr unsigned kHostWidth = 1280;
    static constexpr unsigned kHostHeight = 720;

    HostWindow()
    {
        auto open = X11Function<void* (*)(const char*)>("XOpenDisplay");
        auto root = X11Function<unsigned long (*)(void*)>("XDefaultRootWindow");
        auto create = X11Function<unsigned long (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned,
                                                    unsigned long, unsigned long)>("XCreateSimpleWindow");
        auto map = X11Function<int (*)(void*, unsigned long)>("XMapWindow");
        auto flush = X11Function<int (*)(void*)>("XFlush");
        if (!open || !root || !create || !map || !flush || (mDisplay = open(nullptr)) == nullptr)
            return;
        mWindow = create(mDisplay, root(mDisplay), 0, 0, kHostWidth, kHostHeight, 0, 0, 0);
        map(mDisplay, mWindow);
        flush(mDisplay);
    }
    void* Handle() const { return reinterpret_cast<void*>(mWindow); }

private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

// The bench's data folder, removed when the program ends.
class DataFolder {
public:
    explicit DataFolder(const std::string& prefix)
        : mPath(fs::temp_directory_path() / (prefix + std::to_string(::getpid())))
    {
        fs::create_directories(mPath);
    }
    ~DataFolder()
    {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    std::string Path() const { return mPath.string() + "/"; }

private:
    fs::path mPath;
};

// The instrument's layout in the bundle, and the size the module gives its view.
constexpr const char* kInstrumentLayout = "Zem V_gui.xml";
constexpr int kInstrumentWidth = 1240;
constexpr int kInstrumentHeight = 640;

// A host of the editor as the module sets it up: the bench's data folder, the resources found
// as from the module in the bundle (not from this program), X errors tolerated, one host window
// and run loop, and one edit controller over the bundle's content description per layout.
class EditorHost {
public:
    EditorHost()
    {
        static DataFolder data("zem_bench_editor_");
        setenv("TESSOLY_DATA_DIR", data.Path().c_str(), 0);
        TolerateXErrors();
        Tessoly::Resources::GetInstance()->InitSearchFolders((BundleBinary() / "Zem V.so").string(), data.Path());
        mWindow = std::make_unique<HostWindow>();
    }
    ~EditorHost()
    {
        mWindow.reset();
        for (const auto& [layout, controller] : mControllers)
            if (controller != nullptr) {
                controller->terminate();
                controller->release();
            }
    }
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // The controller of the layout at `layoutPath`, made on first use and kept; null when it
    // does not initialise.
    Tessoly::WrapperLib::BaseController* Controller(const std::string& layoutPath)
    {
        const auto found = mControllers.find(layoutPath);
        if (found != mControllers.end())
            return found->second;
        auto* controller = new Tessoly::WrapperLib::BaseController((BundleBinary() / "Zem V.xml").string(), layoutPath);
        if (controller->initialize(nullptr) != kResultOk) {
            controller->terminate();
            controller->release();
            controller = nullptr;
        }
        mControllers[layoutPath] = controller;
        return controller;
    }
    // The controller of the instrument's layout in the bundle; null when the bundle has none.
    Tessoly::WrapperLib::BaseController* InstrumentController()
    {
        const fs::path layout = BundleBinary() / kInstrumentLayout;
        return fs::exists(layout) ? Controller(layout.string()) : nullptr;
    }
    // A view of the layout at `layoutPath`, which the view names `layoutName`; null without
    // its controller.
    Tessoly::JucedWrapperLib::JucedBaseView* CreateView(const std::string& layoutPath, const std::string& layoutName,
                                                        int width, int height)
    {
        return CreateView(Controller(layoutPath), layoutName, width, height);
    }
    // A view of the instrument's layout from the bundle; null when the bundle has none.
    Tessoly::JucedWrapperLib::JucedBaseView* CreateInstrumentView()
    {
        return CreateView(InstrumentController(), kInstrumentLayout, kInstrumentWidth, kInstrumentHeight);
    }
    // Framed by the host's loop and attached to its window.
    tresult Attach(IPlugView* view)
    {
        view->setFrame(&mFrame);
        return view->attached(mWindow->Handle(), kPlatformTypeX11EmbedWindowID);
    }
    // Removed from the window and let go.
    static void Close(IPlugView* view)
    {
        view->removed();
        view->release();
    }
    Frame mFrame;

private:
    static Tessoly::JucedWrapperLib::JucedBaseView* CreateView(Tessoly::WrapperLib::BaseController* controller,
                                                               const std::string& layoutName, int width, int height)
    {
        if (controller == nullptr)
            return nullptr;
        return static_cast<Tessoly::JucedWrapperLib::JucedBaseView*>(
            Tessoly::JucedWrapperLib::JucedBaseView::Create(controller, ViewRect(0, 0, width, height), layoutName));
    }

    std::map<std::string, Tessoly::WrapperLib::BaseController*> mControllers;
    std::unique_ptr<HostWindow> mWindow;
};

// The test layout opens the colour selector, a designer's tool, as a window of its own; closed
// here, so that the figures are those of the editor in the host's window alone.
inline void CloseToolWindows()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DocumentWindow*>(desktop.getComponent(i)))
            window->closeButtonPressed();
}

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU time of the calling thread, in seconds: the message thread's when called on it.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Voluntary context switches of every thread of the process: its wake-ups.
inline double ProcessWakeups()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

// What one pump of a host's loop cost: its wall time, the CPU of the process and of the calling
// thread, the process's wake-ups, and how often the loop served the editor or ticked the host.
struct PumpCost {
    double wallSeconds = 0.0;
    double processCpuSeconds = 0.0;
    double threadCpuSeconds = 0.0;
    double processWakeups = 0.0;
    double loopWakeups = 0.0;
    double hostTicks = 0.0;
};

inline PumpCost MeasuredPump(Frame& frame, int ms)
{
    const double process = ProcessCpuSeconds();
    const double thread = ThreadCpuSeconds();
    const double switches = ProcessWakeups();
    const size_t served = frame.Wakeups();
    const size_t ticks = frame.HostTicks();
    const auto start = std::chrono::steady_clock::now();
    frame.Pump(ms);
    PumpCost cost;
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.processCpuSeconds = ProcessCpuSeconds() - process;
    cost.threadCpuSeconds = ThreadCpuSeconds() - thread;
    cost.processWakeups = ProcessWakeups() - switches;
    cost.loopWakeups = static_cast<double>(frame.Wakeups() - served);
    cost.hostTicks = static_cast<double>(frame.HostTicks() - ticks);
    return cost;
}

// Lets go of a view a timed step has just built, with the timing paused; false, and the run
// skipped with `failure`, when it did not build (the caller then leaves its loop: a skipped run
// takes no more timing calls).
inline bool ReleaseBuiltView(benchmark::State& state, Tessoly::JucedWrapperLib::JucedBaseView* view,
                             const char* failure)
{
    state.PauseTiming();
    const bool built = view->BuildSucceeded();
    view->release();
    if (!built) {
        state.SkipWithError(failure);
        return false;
    }
    state.ResumeTiming();
    return true;
}

} // namespace EditorBench
