// Cost of a log call: an enabled one (formatting, one ring copy) and one in a silent category.
// The enabled case reports per-call percentiles as counters (p50_us, p99_us).
#include "basictools/CLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// A data folder with a log.conf of its own, so the benchmark never touches the user's log.
CLog* BenchLog()
{
    static CLog* log = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zem_bench_log";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "log.conf") << "OutputFile " << (dir / "bench.log").string() << "\nbench info\n";
        ::setenv("TESSOLY_DATA_DIR", dir.string().c_str(), 1);
        return CLog::GetInstance();
    }();
    return log;
}

void BM_LogEnabled(benchmark::State& state)
{
    CLog* log = BenchLog();
    std::vector<double> micros;
    micros.reserve(1 << 20);
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        log->Info("bench", ZEM_LOG_LOCATION, "voice ", i, " gain ", 0.25 * i);
        const auto end = std::chrono::steady_clock::now();
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Let the reader empty the ring now and then, outside the measurement, so every
        // measured call really copies its line instead of being dropped.
        if (++i % 32 == 0) {
            state.PauseTiming();
            log->Flush();
            state.ResumeTiming();
        }
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["p50_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    uint64_t dropped = 0;
    for (int s = 0; s < CLogBuffers::kNbThreadSlots; ++s)
        dropped += log->GetSlotInfo(s).mDroppedTotal;
    state.counters["dropped"] = static_cast<double>(dropped);
}
BENCHMARK(BM_LogEnabled);

void BM_LogSilentCategory(benchmark::State& state)
{
    CLog* log = BenchLog();
    int i = 0;
    for (auto _ : state) {
        log->Debug("bench", ZEM_LOG_LOCATION, "voice ", i, " gain ", 0.25 * i); // below "info"
        log->Error("unlisted", "never shown ", ++i);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_LogSilentCategory);

void BM_RingWrite(benchmark::State& state)
{
    CLog* log = BenchLog();
    const char line[] = "[LOG] 1234   | 5678  | bench           | info   | a typical line of text\n";
    int i = 0;
    for (auto _ : state) {
        log->Write(line, static_cast<int>(sizeof(line) - 1));
        if (++i % 64 == 0) {
            state.PauseTiming();
            log->Flush();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RingWrite);

} // namespace
