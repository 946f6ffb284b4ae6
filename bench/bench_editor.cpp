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
constexpr double kMicrosecondsPerSecond = 1e6;
// Before the idle measurement: the first paint, the posted refreshes, and the 3 s after its last
// paint for which JUCE keeps a window's repaint timer and back buffer.
constexpr int kSettleMs = 4000;

// The test layout of the sources, whose path the build gives.
std::string TestLayout() { return ZEM_BENCH_TEST_LAYOUT; }

constexpr int kTestLayoutWidth = 600;
constexpr int kTestLayoutHeight = 300;

EditorHost& Bench()
{
    static EditorHost* bench = new EditorHost(); // lives as long as the process, like a host's editor
    return *bench;
}

// The test layout's controller initialises.
bool Ready() { return Bench().Controller(TestLayout()) != nullptr; }

JucedBaseView* CreateTestView()
{
    return Bench().CreateView(TestLayout(), TestLayout(), kTestLayoutWidth, kTestLayoutHeight);
}

// A view of the test layout held for one benchmark: it keeps the runtime up, as in a host with
// one editor open, and is closed after it, so that other benchmarks start with no view open.
class AnchorView {
public:
    AnchorView() : mView(CreateTestView()) { CloseToolWindows(); }
    ~AnchorView() { mView->release(); }
    AnchorView(const AnchorView&) = delete;
    AnchorView& operator=(const AnchorView&) = delete;

private:
    IBaseView* mView;
};

void BM_EditorConstruction(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("no edit controller");
        return;
    }
    const AnchorView anchor;
    for (auto _ : state)
        if (!ReleaseBuiltView(state, CreateTestView(), "the test layout did not build"))
            break;
}
BENCHMARK(BM_EditorConstruction)->Unit(benchmark::kMillisecond);

void BM_EditorAttach(benchmark::State& state)
{
    if (!Ready()) {
        state.SkipWithError("no edit controller");
        return;
    }
    const AnchorView anchor;
    for (auto _ : state) {
        state.PauseTiming();
        IBaseView* view = CreateTestView();
        state.ResumeTiming();
        const tresult attached = Bench().Attach(view);
        state.PauseTiming();
        EditorHost::Close(view);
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
        const PumpCost cost = MeasuredPump(Bench().mFrame, kIdleSeconds * 1000);
        cpuSeconds = cost.processCpuSeconds;
        percent = 100.0 * cpuSeconds / cost.wallSeconds;
        wakeups = cost.processWakeups / cost.wallSeconds;
        loopWakeups = cost.loopWakeups / cost.wallSeconds;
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
    if (!Ready()) {
        state.SkipWithError("no edit controller");
        return;
    }
    IBaseView* view = layout == IdleLayout::Test ? CreateTestView() : Bench().CreateInstrumentView();
    if (view == nullptr) {
        state.SkipWithError("no bundle with the instrument's layout");
        return;
    }
    CloseToolWindows();
    if (Bench().Attach(view) != kResultOk)
        state.SkipWithError("attach refused");
    Bench().mFrame.Pump(kSettleMs);
    MeasureIdle(state);
    EditorHost::Close(view);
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
    if (!Ready()) {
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
