// The modulation matrix and the log view: building a 1,024-cell matrix with its first layout
// (goal: under 300 ms), and the cost of one log call from each of 4 writer threads with the log
// view listening, next to the log engine's own cost without it (goal: the same order).
#include "jucetessolylib/src/widgets/LoggerOutputView.h"
#include "jucetessolylib/src/widgets/Matrix.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/LogCapture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {
constexpr int kSourceItems = 17; // 16 lines
constexpr int kBlocks = 4;
constexpr int kColumnsPerBlock = 16; // 64 columns x 16 lines = 1,024 cells
constexpr uint32_t kSlotsPerColumn = 2;
constexpr int kWriters = 4;
constexpr int kLinesPerWriter = 5000;

struct MatrixSetup {
    MatrixSetup()
    {
        EnsureJuceGui();
        generator.SetJournalling(false);
        uint32_t id = 0;
        for (int b = 0; b < kBlocks; ++b) {
            MatrixBlock block{"Block" + std::to_string(b), {}, nullptr, true};
            for (int c = 0; c < kColumnsPerBlock; ++c) {
                MatrixColumn column;
                column.mName = "Dest" + std::to_string(c);
                for (uint32_t s = 0; s < kSlotsPerColumn; ++s) {
                    generator.DefineDiscrete(id, kSourceItems, 0.0f);
                    column.mSourceIds.push_back(static_cast<int32_t>(id));
                    ids.push_back(id++);
                    generator.DefineContinuous(id, 0.5f);
                    column.mGainIds.push_back(static_cast<int32_t>(id));
                    ids.push_back(id++);
                }
                column.mSlotCells.assign(kSlotsPerColumn, nullptr);
                block.mColumns.push_back(column);
            }
            blocks.push_back(block);
        }
    }
    FakeParameterControllerGenerator generator;
    std::vector<uint32_t> ids;
    std::vector<MatrixBlock> blocks;
};

void BM_MatrixBuild1024Cells(benchmark::State& state)
{
    static MatrixSetup setup;
    for (auto _ : state) {
        auto matrix = std::make_unique<Matrix>("Matrix", &setup.generator, setup.ids, kSlotsPerColumn, setup.blocks,
                                               nullptr, nullptr, nullptr);
        matrix->setSize(2400, 600);
        matrix->InitAsynchronouslyAtTheEnd();
        benchmark::DoNotOptimize(matrix->GetCell(16, 3, 15));
        // Tearing the editor down is not part of building it.
        state.PauseTiming();
        matrix.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MatrixBuild1024Cells)->Unit(benchmark::kMillisecond);

// A listener that does nothing: what the log engine's own hand-over to a listener costs.
class NullOutput : public CLog::Output {
public:
    void Append(const std::string&) override {}
};

enum class Listener { kNone, kNull, kView };

// 4 threads log 5,000 lines each; the counter is the mean wall time of one log call.
void RunWriters(benchmark::State& state, Listener listener)
{
    EnsureJuceGui();
    LogCapture conf; // the UI categories on; its own listener is replaced below
    std::unique_ptr<LoggerOutputView> view;
    NullOutput null;
    if (listener == Listener::kView)
        view = std::make_unique<LoggerOutputView>("Log");
    CLog::GetInstance()->SetOutput(listener == Listener::kView   ? static_cast<CLog::Output*>(view.get())
                                   : listener == Listener::kNull ? &null
                                                                 : nullptr);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::atomic<int> finished{0};
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([w, &finished] {
                for (int i = 0; i < kLinesPerWriter; ++i)
                    CLog::GetInstance()->Notice("gui", "writer ", w, " line ", i);
                ++finished;
            });
        // The message thread drains meanwhile, as in an editor.
        if (view != nullptr)
            while (finished.load() < kWriters)
                PumpMessages();
        for (auto& t : writers)
            t.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (view != nullptr) {
            state.PauseTiming();
            PumpMessages();
            view->DrainPendingLines();
            state.ResumeTiming();
        }
    }
    CLog::GetInstance()->SetOutput(nullptr);
    state.counters["ns_per_call"] =
        benchmark::Counter(1e9 * seconds / (static_cast<double>(state.iterations()) * kWriters * kLinesPerWriter));
    if (view != nullptr)
        state.counters["lost_in_view"] = static_cast<double>(view->GetDroppedCount());
}

void BM_LogWritersEngineOnly(benchmark::State& state) { RunWriters(state, Listener::kNone); }
void BM_LogWritersNullListener(benchmark::State& state) { RunWriters(state, Listener::kNull); }
void BM_LogWritersWithView(benchmark::State& state) { RunWriters(state, Listener::kView); }
BENCHMARK(BM_LogWritersEngineOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LogWritersNullListener)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LogWritersWithView)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
