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

#include "EditorBenchSupport.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Steinberg;
namespace fs = std::filesystem;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::WrapperLib::BaseController;
using Tessoly::WrapperLib::IBaseView;
using namespace EditorBench;

namespace {

constexpr int kIdleSeconds = 3;
constexpr const char* kInstrumentLayout = "Zem V_gui.xml";
constexpr double kMicrosecondsPerSecond = 1e6;
// Before the idle measurement: the first paint, the posted refreshes, and the 3 s after its last
// paint for which JUCE keeps a window's repaint timer and back buffer.
constexpr int kSettleMs = 4000;

// The test layout of the sources, whose path the build gives.
std::string TestLayout() { return ZEM_BENCH_TEST_LAYOUT; }

// An edit controller over the build's content description with one of the two layouts, and a
// host window of our JUCE.
class EditorFixture {
public:
    EditorFixture()
    {
        static DataFolder data("zem_bench_editor_");
        setenv("TESSOLY_DATA_DIR", data.Path().c_str(), 0);
        TolerateXErrors();
        // The resources are found as from the module in the bundle, not from this program.
        Tessoly::Resources::GetInstance()->InitSearchFolders((BundleBinary() / "Zem V.so").string(), data.Path());
        mController = new BaseController((BundleBinary() / "Zem V.xml").string(), TestLayout());
        mOk = mController->initialize(nullptr) == kResultOk;
        mWindow = std::make_unique<HostWindow>();
    }
    ~EditorFixture()
    {
        mWindow.reset();
        if (mInstrumentController != nullptr) {
            mInstrumentController->terminate();
            mInstrumentController->release();
        }
        mController->terminate();
        mController->release();
    }
    bool Ok() const { return mOk; }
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
    std::unique_ptr<HostWindow> mWindow;
    bool mOk = false;
};

EditorFixture& Bench()
{
    static EditorFixture* bench = new EditorFixture(); // lives as long as the process, like a host's editor
    return *bench;
}

// A view of the test layout held for one benchmark: it keeps the runtime up, as in a host with
// one editor open, and is closed after it, so that other benchmarks start with no view open.
class AnchorView {
public:
    AnchorView() : mView(Bench().CreateView()) { CloseToolWindows(); }
    ~AnchorView() { mView->release(); }
    AnchorView(const AnchorView&) = delete;
    AnchorView& operator=(const AnchorView&) = delete;

private:
    IBaseView* mView;
};

void BM_EditorConstruction(benchmark::State& state)
{
    if (!Bench().Ok()) {
        state.SkipWithError("no edit controller");
        return;
    }
    const AnchorView anchor;
    for (auto _ : state) {
        IBaseView* view = Bench().CreateView();
        state.PauseTiming();
        const bool built = static_cast<JucedBaseView*>(view)->BuildSucceeded();
        view->release();
        if (!built) {
            state.SkipWithError("the test layout did not build");
            break; // a skipped run takes no more timing calls
        }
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
    const AnchorView anchor;
    for (auto _ : state) {
        state.PauseTiming();
        IBaseView* view = Bench().CreateView();
        view->setFrame(&Bench().mFrame);
        state.ResumeTiming();
        const tresult attached = view->attached(Bench().Parent(), kPlatformTypeX11EmbedWindowID);
        state.PauseTiming();
        view->removed();
        view->release();
        if (attached != kResultOk) {
            state.SkipWithError("attach refused");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorAttach)->Unit(benchmark::kMillisecond);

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
        const double cpu = ProcessCpuSeconds();
        const double switches = ProcessWakeups();
        const size_t served = Bench().mFrame.Wakeups();
        const auto start = std::chrono::steady_clock::now();
        Bench().mFrame.Pump(kIdleSeconds * 1000);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds = ProcessCpuSeconds() - cpu;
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
    const AnchorView anchor;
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
