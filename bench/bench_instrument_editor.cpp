// The instrument's editor with its real layout "Zem V_gui.xml" and drawn images, as a host opens
// it: construction of the view warm, with another view open and the images cached (goal: under
// 300 ms); cold, with the image cache empty so that every image is read and decoded (goal: under
// 1 s); the first open of a loaded module and a reopen after the last view closed, each timed
// from the host's request to the first paint in its window, with "create_ms" and the message
// thread's "create_cpu_ms" for the view's creation (goals: first open under 150 ms, reopen under
// 30 ms to create), each on a bare X server and on a desktop's display, where a settings manager
// publishes what JUCE otherwise runs the desktop's configuration program for at every start
// ("child_cpu_ms"); the CPU of the message thread while the host sweeps one drawbar at 60
// updates a second (goal: under 2 %, "cpu_percent"); and the memory the open editor adds to the
// process once painted (goal: under 64 MB, "editor_mb"). Needs a display (run under xvfb-run)
// and the built bundle.
#include "DesktopSettings.h"
#include "EditorBenchSupport.h"

#include "jucedwrapperlib/src/JucedBaseView.h"

#include "jucetessolylib/src/TessolyImageManager.h"

#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace Steinberg;
using namespace EditorBench;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::WrapperLib::BaseController;

namespace {

constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
constexpr double kMillisecondsPerSecond = 1000.0;
// Longest wait for a first paint before the run counts as failed.
constexpr int kFirstPaintTimeoutMs = 5000;
// The swept control, its rate (a host's automation at display rate) and the sweep's period.
constexpr const char* kSweptParameter = "UpperFt1";
constexpr int kSweepUpdatesPerSecond = 60;
constexpr double kSweepPeriodSeconds = 2.0;
constexpr int kSweepSeconds = 4;
// Before the sweep: the first paint and the refreshes the attach posts.
constexpr int kSweepSettleMs = 1500;

// CPU time of the finished child processes this process has waited for, in seconds.
double ChildProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Resident memory of this process in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A transparent corner of the root that notes when the window was first painted.
class PaintProbe final : public juce::Component {
public:
    PaintProbe()
    {
        setInterceptsMouseClicks(false, false);
        setOpaque(false);
        setBounds(0, 0, 1, 1);
    }
    void paint(juce::Graphics&) override { mPainted = true; }
    bool Painted() const { return mPainted; }

private:
    bool mPainted = false;
};

EditorHost& Bench()
{
    static EditorHost* bench = new EditorHost(); // lives as long as the process, like a host's controller
    return *bench;
}

// The bundle has the instrument's layout and its controller initialises.
bool Ready() { return Bench().InstrumentController() != nullptr; }

// Attaches `view` to the host window and pumps the host's loop until the window's first
// paint; false when it is refused or never paints.
bool AttachAndPaint(JucedBaseView* view)
{
    PaintProbe probe;
    view->GetRootComponent()->addAndMakeVisible(probe);
    bool painted = Bench().Attach(view) == kResultOk;
    const auto start = std::chrono::steady_clock::now();
    while (painted && !probe.Painted()) {
        if (SecondsSince(start) * kMillisecondsPerSecond > kFirstPaintTimeoutMs)
            painted = false;
        Bench().mFrame.Pump(1);
    }
    view->GetRootComponent()->removeChildComponent(&probe);
    return painted;
}

// Forgets every decoded image, as in a freshly loaded module: the next view reads and decodes
// them again.
void DropImageCache()
{
    Tessoly::JuceTessolyLib::TessolyImageManager::ReleaseInstance();
    Tessoly::JuceTessolyLib::TessolyImageManager::ForgetDecodedImages();
}

void BM_InstrumentEditorWarm(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    JucedBaseView* open = Bench().CreateInstrumentView(); // keeps the runtime up and the images cached
    for (auto _ : state)
        if (!ReleaseBuiltView(state, Bench().CreateInstrumentView(), "the instrument's layout did not build"))
            break;
    open->release();
}
BENCHMARK(BM_InstrumentEditorWarm)->Unit(benchmark::kMillisecond);

void BM_InstrumentEditorCold(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        DropImageCache();
        state.ResumeTiming();
        if (!ReleaseBuiltView(state, Bench().CreateInstrumentView(), "the instrument's layout did not build"))
            break;
    }
}
BENCHMARK(BM_InstrumentEditorCold)->Unit(benchmark::kMillisecond);

enum class Opening { First, Again };
// The display the editor opens on: as the bench finds it (a bare X server under xvfb-run), or
// with a settings manager as on a desktop.
enum class Session { BareX, Desktop };

// From the host's createView to the first paint in its window, with no other view open: the
// first open of a freshly loaded module (nothing cached) or a reopen after the last view
// closed. The iteration time is the time to the first paint; "create_ms" the part of it spent
// creating the view. The label tells which display it was.
void BM_InstrumentEditorOpen(benchmark::State& state, Opening opening, Session session)
{
    if (!Ready()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    // Made before the first view starts JUCE, which looks for a manager only at its start.
    std::unique_ptr<DesktopSettingsManager> manager;
    if (session == Session::Desktop) {
        manager = std::make_unique<DesktopSettingsManager>();
        if (!manager->Owns() && !DesktopSettingsManager::DisplayHasManager()) {
            state.SkipWithError("no settings manager could be started on the display");
            return;
        }
        state.SetLabel(manager->Owns() ? "desktop" : "desktop (the display's own settings manager)");
    } else {
        state.SetLabel(DesktopSettingsManager::DisplayHasManager() ? "not bare: the display has a settings manager"
                                                                   : "bare X");
    }
    if (opening == Opening::Again) // a view was open and closed before
        EditorHost::Close(Bench().CreateInstrumentView());
    double createSeconds = 0.0;
    double createCpuSeconds = 0.0;
    const double childCpu = ChildProcessCpuSeconds();
    for (auto _ : state) {
        if (opening == Opening::First)
            DropImageCache();
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        JucedBaseView* view = Bench().CreateInstrumentView();
        const double created = SecondsSince(start);
        createCpuSeconds += ThreadCpuSeconds() - cpu;
        const bool painted = view->BuildSucceeded() && AttachAndPaint(view);
        state.SetIterationTime(SecondsSince(start));
        createSeconds += created;
        EditorHost::Close(view);
        if (!painted) {
            state.SkipWithError("the instrument's editor was not painted");
            break;
        }
    }
    const double runs = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["create_ms"] = kMillisecondsPerSecond * createSeconds / runs;
    // The message thread's own share of it: what a busy machine's other work does not inflate.
    state.counters["create_cpu_ms"] = kMillisecondsPerSecond * createCpuSeconds / runs;
    // The programs JUCE ran to learn the desktop's settings (none when the display publishes them).
    state.counters["child_cpu_ms"] = kMillisecondsPerSecond * (ChildProcessCpuSeconds() - childCpu) / runs;
}
// The bare X cases keep the names they had before there was a desktop case.
constexpr int kFirstOpens = 5;
constexpr int kReopens = 10;
BENCHMARK_CAPTURE(BM_InstrumentEditorOpen, first, Opening::First, Session::BareX)
    ->UseManualTime()
    ->Iterations(kFirstOpens)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InstrumentEditorOpen, again, Opening::Again, Session::BareX)
    ->UseManualTime()
    ->Iterations(kReopens)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InstrumentEditorOpen, first_desktop, Opening::First, Session::Desktop)
    ->UseManualTime()
    ->Iterations(kFirstOpens)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InstrumentEditorOpen, again_desktop, Opening::Again, Session::Desktop)
    ->UseManualTime()
    ->Iterations(kReopens)
    ->Unit(benchmark::kMillisecond);

// The host plays automation of one drawbar while the editor is open: 60 values a second from
// the host's UI thread, a triangle over the whole range. Reports the message thread's CPU
// ("cpu_percent", this thread runs the host's loop), the whole process's, and the updates made.
// The same editor left idle as long just before ("idle_cpu_percent": JUCE's window timer, which
// on a display without a refresh rate, as Xvfb, runs at 100 Hz) tells what the automation itself
// costs ("over_idle_percent").
void BM_EditorHostSweep(benchmark::State& state)
{
    uint32_t id = 0;
    if (!Ready() || !Tessoly::WrapperLib::ParameterDescriptors::GetInstance()->FindParamId(kSweptParameter, id)) {
        state.SkipWithError("no bundle with the instrument's layout and its drawbar");
        return;
    }
    JucedBaseView* view = Bench().CreateInstrumentView();
    if (!view->BuildSucceeded() || !AttachAndPaint(view)) {
        EditorHost::Close(view);
        state.SkipWithError("the instrument's editor was not painted");
        return;
    }
    Bench().mFrame.Pump(kSweepSettleMs);
    const PumpCost idle = MeasuredPump(Bench().mFrame, kSweepSeconds * 1000);
    const double idlePercent = 100.0 * idle.threadCpuSeconds / idle.wallSeconds;
    BaseController* controller = Bench().InstrumentController();
    const auto sweepStart = std::chrono::steady_clock::now();
    Bench().mFrame.SetHostTick(
        [controller, id, sweepStart] {
            const double phase = std::fmod(SecondsSince(sweepStart) / kSweepPeriodSeconds, 1.0);
            controller->setParamNormalized(id, 1.0 - std::fabs(2.0 * phase - 1.0));
        },
        std::chrono::microseconds(1000000 / kSweepUpdatesPerSecond));
    double threadPercent = 0.0;
    double processPercent = 0.0;
    double updates = 0.0;
    for (auto _ : state) {
        const PumpCost cost = MeasuredPump(Bench().mFrame, kSweepSeconds * 1000);
        threadPercent = 100.0 * cost.threadCpuSeconds / cost.wallSeconds;
        processPercent = 100.0 * cost.processCpuSeconds / cost.wallSeconds;
        updates = cost.hostTicks / cost.wallSeconds;
    }
    Bench().mFrame.ClearHostTick();
    EditorHost::Close(view);
    state.counters["cpu_percent"] = threadPercent;
    state.counters["idle_cpu_percent"] = idlePercent;
    state.counters["over_idle_percent"] = threadPercent - idlePercent;
    state.counters["process_cpu_percent"] = processPercent;
    state.counters["updates_per_s"] = updates;
}
BENCHMARK(BM_EditorHostSweep)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_InstrumentEditorMemory(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    double added = 0.0;
    for (auto _ : state) {
        DropImageCache();
        const double before = ResidentBytes();
        JucedBaseView* view = Bench().CreateInstrumentView();
        // Painted once, as on screen: every cached image and the back buffer exist.
        juce::Component* root = view->GetRootComponent();
        const juce::Image painted = root->createComponentSnapshot(root->getLocalBounds());
        benchmark::DoNotOptimize(painted.getWidth());
        added = ResidentBytes() - before;
        view->release();
    }
    state.counters["editor_mb"] = added / kBytesPerMegabyte;
}
BENCHMARK(BM_InstrumentEditorMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
