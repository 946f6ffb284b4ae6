// The editor: building the view of the test layout with its images cached (goal: under
// 300 ms), attaching it to a host window (goal: under 100 ms), and the CPU an idle attached
// editor costs on a host's run loop, for the test layout and the instrument's layout (goal:
// under 1 % of one core; reported as "cpu_percent", with the process's wake-ups per second and
// the CPU per wake-up). The floor under the last: what a bare JUCE timer costs on the same loop
// at 60 Hz and 100 Hz, the rates of JUCE's per-window vertical-blank timer (the display's rate,
// 100 Hz where the display reports none, as Xvfb does). Needs a display (run under xvfb-run).
#include "jucedwrapperlib/src/GuiRuntime.h"
#include "jucedwrapperlib/src/HostRunLoop.h"
#include "jucedwrapperlib/src/JucedBaseView.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "pluginterfaces/gui/iplugview.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
namespace fs = std::filesystem;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::WrapperLib::BaseController;
using Tessoly::WrapperLib::IBaseView;

namespace {

constexpr int kIdleSeconds = 3;
constexpr const char* kInstrumentLayout = "Zem V_gui.xml";
constexpr double kMicrosecondsPerSecond = 1e6;
// Before the idle measurement: the first paint, the posted refreshes, and the 3 s after its last
// paint for which JUCE keeps a window's repaint timer and back buffer.
constexpr int kSettleMs = 4000;

// The build tree's bundle beside this program's folder, and the test layout of the sources.
fs::path BundleBinary()
{
    return fs::canonical("/proc/self/exe").parent_path().parent_path() / "Zem V.vst3" / "Contents" / "x86_64-linux";
}

std::string TestLayout()
{
    return (fs::path(__FILE__).parent_path().parent_path() / "jucedwrapperlib" / "tests" / "fixtures" / "test_layout.xml")
        .string();
}

// A host's run loop: poll() over the registered descriptors and the timers.
class Frame : public IPlugFrame, public Linux::IRunLoop {
public:
    void Pump(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> fds;
            std::vector<Linux::IEventHandler*> owners;
            for (const auto& [fd, handler] : mHandlers) {
                fds.push_back({fd, POLLIN, 0});
                owners.push_back(handler);
            }
            int timeout = 1000;
            const auto now = std::chrono::steady_clock::now();
            for (const auto& [handler, timer] : mTimers)
                timeout = std::max(0, std::min<int>(timeout, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timer.second - now).count())));
            bool served = false;
            if (::poll(fds.data(), fds.size(), timeout) > 0)
                for (size_t i = 0; i < fds.size(); ++i)
                    if (fds[i].revents != 0 && mHandlers.count(fds[i].fd) != 0) {
                        owners[i]->onFDIsSet(fds[i].fd);
                        served = true;
                    }
            // A handler may unregister from inside its own onTimer: the due ones are taken first.
            const auto after = std::chrono::steady_clock::now();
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
            mWakeups += served ? 1 : 0;
        }
    }
    // How often the loop woke to serve a descriptor or a timer.
    size_t Wakeups() const { return mWakeups; }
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
        mTimers[handler] = {std::chrono::milliseconds(ms), std::chrono::steady_clock::now()};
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
    std::map<Linux::ITimerHandler*, std::pair<std::chrono::milliseconds, std::chrono::steady_clock::time_point>> mTimers;
    size_t mWakeups = 0;
};

// Without a window manager (Xvfb) some atoms that a toolkit asks for only if they exist are
// missing; as a host does, X errors are reported, not fatal.
int IgnoreXError(void*, void*)
{
    return 0;
}

void* X11()
{
    static void* library = dlopen("libX11.so.6", RTLD_NOW);
    return library;
}

template <class Function>
Function X11Function(const char* name)
{
    return X11() != nullptr ? reinterpret_cast<Function>(dlsym(X11(), name)) : nullptr;
}

void TolerateXErrors()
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
    DataFolder() : mPath(fs::temp_directory_path() / ("zem_bench_editor_" + std::to_string(::getpid())))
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

// The test layout opens the colour selector, a designer's tool, as a window of its own; closed
// here, so that the figures are those of the editor in the host's window alone.
void CloseToolWindows()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DocumentWindow*>(desktop.getComponent(i)))
            window->closeButtonPressed();
}

// An edit controller over the build's content description with one of the two layouts, and a
// host window of our JUCE.
class EditorBench {
public:
    EditorBench()
    {
        static DataFolder data;
        setenv("TESSOLY_DATA_DIR", data.Path().c_str(), 0);
        TolerateXErrors();
        // The resources are found as from the module in the bundle, not from this program.
        Tessoly::Resources::GetInstance()->InitSearchFolders((BundleBinary() / "Zem V.so").string(), data.Path());
        mController = new BaseController((BundleBinary() / "Zem V.xml").string(), TestLayout());
        mOk = mController->initialize(nullptr) == kResultOk;
        // A first view keeps the runtime up and the images cached, as in a host with one editor open.
        mAnchor = JucedBaseView::Create(mController, ViewRect(0, 0, 600, 300), TestLayout());
        CloseToolWindows();
        mWindow = std::make_unique<HostWindow>();
    }
    ~EditorBench()
    {
        mWindow.reset();
        mAnchor->release();
        if (mInstrumentController != nullptr) {
            mInstrumentController->terminate();
            mInstrumentController->release();
        }
        mController->terminate();
        mController->release();
    }
    bool Ok() const { return mOk && mAnchor != nullptr; }
    IBaseView* CreateView() { return JucedBaseView::Create(mController, ViewRect(0, 0, 600, 300), TestLayout()); }
    // A view of the instrument's layout from the bundle; null when the bundle has none.
    IBaseView* CreateInstrumentView()
    {
        const fs::path layout = BundleBinary() / kInstrumentLayout;
        if (!fs::exists(layout))
            return nullptr;
        if (mInstrumentController == nullptr) {
            mInstrumentController = new BaseController((BundleBinary() / "Zem V.xml").string(), layout.string());
            if (mInstrumentController->initialize(nullptr) != kResultOk)
                return nullptr;
        }
        return JucedBaseView::Create(mInstrumentController, ViewRect(0, 0, 1240, 640), kInstrumentLayout);
    }
    void* Parent() const { return mWindow->Handle(); }
    Frame mFrame;

private:
    BaseController* mController = nullptr;
    BaseController* mInstrumentController = nullptr;
    IBaseView* mAnchor = nullptr;
    std::unique_ptr<HostWindow> mWindow;
    bool mOk = false;
};

EditorBench& Bench()
{
    static EditorBench* bench = new EditorBench(); // lives as long as the process, like a host's editor
    return *bench;
}

void BM_EditorConstruction(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no edit controller");
        return;
    }
    for (auto _ : state) {
        IBaseView* view = Bench().CreateView();
        state.PauseTiming();
        if (!static_cast<JucedBaseView*>(view)->BuildSucceeded())
            state.SkipWithError("the test layout did not build");
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorConstruction)->Unit(benchmark::kMillisecond);

void BM_EditorAttach(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no edit controller");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        IBaseView* view = Bench().CreateView();
        view->setFrame(&Bench().mFrame);
        state.ResumeTiming();
        const tresult attached = view->attached(Bench().Parent(), kPlatformTypeX11EmbedWindowID);
        state.PauseTiming();
        if (attached != kResultOk)
            state.SkipWithError("attach refused");
        view->removed();
        view->release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorAttach)->Unit(benchmark::kMillisecond);

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Voluntary context switches of every thread of the process: its wake-ups.
double ProcessWakeups()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_nvcsw);
}

// Pumps the bench's host loop for the idle period and reports what it cost: "cpu_percent" of one
// core, "wakeups_per_s" of the process (every thread), "loop_wakeups_per_s" of the host's loop and
// "us_per_loop_wakeup", the CPU each of those costs.
void MeasureIdle(benchmark::State& state)
{
    double percent = 0.0;
    double wakeups = 0.0;
    double loopWakeups = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        const double cpu = CpuSeconds();
        const double switches = ProcessWakeups();
        const size_t served = Bench().mFrame.Wakeups();
        const auto start = std::chrono::steady_clock::now();
        Bench().mFrame.Pump(kIdleSeconds * 1000);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = CpuSeconds() - cpu;
        percent = 100.0 * cpuSeconds / wall;
        wakeups = (ProcessWakeups() - switches) / wall;
        loopWakeups = static_cast<double>(Bench().mFrame.Wakeups() - served) / wall;
    }
    state.counters["cpu_percent"] = percent;
    state.counters["wakeups_per_s"] = wakeups;
    state.counters["loop_wakeups_per_s"] = loopWakeups;
    state.counters["us_per_loop_wakeup"] =
        loopWakeups > 0.0 ? kMicrosecondsPerSecond * cpuSeconds / (loopWakeups * kIdleSeconds) : 0.0;
    state.counters["host_timers"] = static_cast<double>(Bench().mFrame.TimerCount());
}

enum class IdleLayout { Test, Instrument };

void BM_EditorIdleCpu(benchmark::State& state, IdleLayout layout)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no edit controller");
        return;
    }
    IBaseView* view = layout == IdleLayout::Test ? Bench().CreateView() : Bench().CreateInstrumentView();
    if (view == nullptr) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    view->setFrame(&Bench().mFrame);
    CloseToolWindows();
    if (view->attached(Bench().Parent(), kPlatformTypeX11EmbedWindowID) != kResultOk)
        state.SkipWithError("attach refused");
    Bench().mFrame.Pump(kSettleMs);
    MeasureIdle(state);
    view->removed();
    view->release();
}
BENCHMARK_CAPTURE(BM_EditorIdleCpu, test_layout, IdleLayout::Test)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EditorIdleCpu, instrument_layout, IdleLayout::Instrument)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Does nothing at the rate JUCE's vertical-blank timer runs.
class EmptyTimer final : public juce::Timer {
public:
    void timerCallback() override {}
};

// The floor: JUCE's message loop on the host's loop with no editor, and one empty JUCE timer at
// the argument's rate in Hz. What an idle editor costs beyond this is the editor's own.
void BM_JuceTimerIdleCpu(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no edit controller");
        return;
    }
    Tessoly::JucedWrapperLib::HostRunLoop* loop = Tessoly::JucedWrapperLib::HostRunLoop::AttachTo(&Bench().mFrame);
    if (loop == nullptr) {
        state.SkipWithError("no run loop");
        return;
    }
    EmptyTimer timer;
    timer.startTimerHz(static_cast<int>(state.range(0)));
    Bench().mFrame.Pump(kSettleMs / 4);
    MeasureIdle(state);
    timer.stopTimer();
    loop->Detach();
}
BENCHMARK(BM_JuceTimerIdleCpu)->Arg(0)->Arg(60)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
