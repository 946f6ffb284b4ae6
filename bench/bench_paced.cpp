// The plug-in module's audio-thread cost as a host sees it: one block per block period at
// 48 kHz, and between two blocks a workload that touches 64 MB, so every block starts with
// caches that belong to someone else. The organ plays ten keys through the rotary speaker with
// the reverb on. Counters: "cpu_us" the thread CPU time of one process call, "load_pct" that
// time over the block period, "median_us" the median block (steadier on a busy machine than
// the mean, which includes the reverb's rare long blocks), "cold_over_warm" how much dearer a
// paced block is than one of the same engine's blocks back to back.
// The "Idle" cases sleep between blocks without the workload, as an audio thread waiting for
// its device: where they cost as much as the evicted ones, the machine itself hands a woken
// thread cold caches (a virtual machine's idle vCPU, a core's deep sleep), and what the engine
// can change is only the size of what one block reads.
#include "bench/ChordEvents.h"
#include "bench/HostedProcessor.h"

#include "platform/vst3/host/EventList.h"
#include "platform/vst3/host/ModuleLoader.h"
#include "platform/vst3/host/ParameterChanges.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <sys/mman.h>

using namespace Steinberg;

namespace {

constexpr double kRate = 48000.0;
constexpr Vst::ParamID kReverbSwitch = 38;
constexpr Vst::ParamID kSpeakerType = 100; // its default is the rotary speaker
constexpr size_t kEvictionBytes = size_t(64) << 20;
constexpr size_t kCacheLine = 64;

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What the host does between two blocks: reads and writes every cache line of 64 MB. Its
// pages are small ones, as most of a host's heap, so that it also takes the address
// translations, whatever the allocator's or the system's habits.
class Eviction {
public:
    Eviction()
    {
        void* pages = mmap(nullptr, kEvictionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            return;
        madvise(pages, kEvictionBytes, MADV_NOHUGEPAGE);
        mBytes = static_cast<uint8_t*>(pages);
        std::fill(mBytes, mBytes + kEvictionBytes, uint8_t(1));
    }
    ~Eviction()
    {
        if (mBytes)
            munmap(mBytes, kEvictionBytes);
    }
    bool Ready() const { return mBytes != nullptr; }
    void Run()
    {
        uint8_t sum = 0;
        for (size_t i = 0; i < kEvictionBytes; i += kCacheLine) {
            sum = static_cast<uint8_t>(sum + mBytes[i]);
            mBytes[i] = sum;
        }
        benchmark::DoNotOptimize(sum);
    }

private:
    uint8_t* mBytes = nullptr;
};

// One instance of the module at 48 kHz, its chord held for one second before measuring.
class PacedOrgan {
public:
    ~PacedOrgan()
    {
        mPlugin.Release();
        if (mFactory)
            mFactory->release();
    }

    // Null when ready, otherwise why not.
    const char* Start(int32 block)
    {
        const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        std::string error;
        if (!mModule.Load((folder / "Zem V.vst3").string(), error) || !(mFactory = mModule.CreateFactory()))
            return "module not loadable";
        if (!mPlugin.Start(mFactory, kRate, block, &mEvents, &mChanges))
            return "no component";

        for (int note : ZemBench::kChord)
            mEvents.AddNoteOn(0, 0, static_cast<int16>(note), 0.8f);
        mChanges.AddChange(kReverbSwitch, 0, 1.0);
        mChanges.AddChange(kSpeakerType, 0, 0.5);
        Block();
        mEvents.Clear();
        mChanges.Clear();
        for (int i = 0; i < mPlugin.BlocksIn(1.0); ++i)
            Block();
        return nullptr;
    }
    void Block() { mPlugin.Block(); }

private:
    Tessoly::Vst3::Host::ModuleLoader mModule;
    IPluginFactory* mFactory = nullptr;
    ZemBench::HostedProcessor mPlugin;
    Tessoly::Vst3::Host::EventList mEvents{16};
    Tessoly::Vst3::Host::ParameterChanges mChanges{4, 4};
};

enum class Between { kEviction, kIdle };

void PacedBlocks(benchmark::State& state, Between between)
{
    const int32 block = static_cast<int32>(state.range(0));
    PacedOrgan organ;
    if (const char* why = organ.Start(block)) {
        state.SkipWithError(why);
        return;
    }
    // The same engine back to back, for comparison.
    constexpr int kWarmBlocks = 200;
    const double warmStart = ThreadCpuSeconds();
    for (int i = 0; i < kWarmBlocks; ++i)
        organ.Block();
    const double warm = (ThreadCpuSeconds() - warmStart) / kWarmBlocks;

    std::optional<Eviction> eviction;
    if (between == Between::kEviction && !eviction.emplace().Ready()) {
        state.SkipWithError("no memory for the eviction");
        return;
    }
    const auto period = std::chrono::duration<double>(block / kRate);
    auto next = std::chrono::steady_clock::now();
    double cpu = 0.0;
    int64_t blocks = 0;
    std::vector<double> spent;
    spent.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        if (eviction)
            eviction->Run();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        const auto now = std::chrono::steady_clock::now();
        if (now < next)
            std::this_thread::sleep_until(next);
        else
            next = now; // the workload overran the period: the next block is late, as in a busy host
        const double start = ThreadCpuSeconds();
        organ.Block();
        const double blockCpu = ThreadCpuSeconds() - start;
        state.SetIterationTime(blockCpu);
        cpu += blockCpu;
        spent.push_back(blockCpu);
        ++blocks;
    }
    const double perBlock = blocks > 0 ? cpu / blocks : 0.0;
    state.counters["cpu_us"] = 1e6 * perBlock;
    if (!spent.empty()) {
        const auto middle = spent.begin() + static_cast<std::ptrdiff_t>(spent.size() / 2);
        std::nth_element(spent.begin(), middle, spent.end());
        state.counters["median_us"] = 1e6 * *middle;
    }
    state.counters["load_pct"] = 100.0 * perBlock / period.count();
    state.counters["warm_load_pct"] = 100.0 * warm / period.count();
    state.counters["cold_over_warm"] = warm > 0.0 ? perBlock / warm : 0.0;
}

void BM_PacedOrganRotaryReverb(benchmark::State& state) { PacedBlocks(state, Between::kEviction); }
void BM_PacedOrganRotaryReverbIdle(benchmark::State& state) { PacedBlocks(state, Between::kIdle); }

BENCHMARK(BM_PacedOrganRotaryReverb)->Arg(64)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PacedOrganRotaryReverb)->Arg(512)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PacedOrganRotaryReverbIdle)->Arg(64)->Iterations(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PacedOrganRotaryReverbIdle)->Arg(512)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
