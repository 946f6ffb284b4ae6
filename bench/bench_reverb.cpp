// The convolution reverb's costs: processing per block at 48 kHz, a model change's block, the
// set-up for a rate (room responses, conversion, spectra) and the memory it holds; and the whole
// engine with the reverb: a chord through rotary or amplifier and reverb model 10, the engine's
// set-up at 48 kHz and the heap a first and a further engine instance hold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "bench/EngineBenchSupport.h"
#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OrganProcessor.h"
#include "soundengine/src/data/RoomResponses.h"
#include "soundengine/src/effects/ReverbConvolver.h"

using namespace Tessoly::Processor;

namespace {

constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

std::vector<float> Noise(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& s : v)
        s = uniform(random);
    return v;
}

// One 512-sample block of the chain's pre-stage: dry plus wet, one input for models 0-6, the
// same signal on two inputs for 7-10. Reports how many times faster than real time it runs.
void BM_ReverbBlock(benchmark::State& state)
{
    const int model = static_cast<int>(state.range(0));
    ReverbConvolver reverb;
    reverb.SetUpProcessing(kRate);
    reverb.SelectModel(model);
    const std::vector<float> dry = Noise(kBlock, 1u);
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        std::copy(dry.begin(), dry.end(), left.begin());
        std::copy(dry.begin(), dry.end(), right.begin());
        reverb.ProcessAdding(left.data(), model > 6 ? right.data() : nullptr, left.data(), right.data(), kBlock, 0.5f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kBlock / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReverbBlock)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);

// A model change (switch plus history clear) and the block that follows it.
void BM_ReverbModelChangeBlock(benchmark::State& state)
{
    ReverbConvolver reverb;
    reverb.SetUpProcessing(kRate);
    const std::vector<float> dry = Noise(kBlock, 2u);
    std::vector<float> left(kBlock), right(kBlock);
    int model = 0;
    for (auto _ : state) {
        model = (model + 1) % ReverbConvolver::kModelCount;
        reverb.SelectModel(model);
        std::copy(dry.begin(), dry.end(), left.begin());
        std::copy(dry.begin(), dry.end(), right.begin());
        reverb.ProcessAdding(left.data(), model > 6 ? right.data() : nullptr, left.data(), right.data(), kBlock, 0.5f);
        benchmark::DoNotOptimize(left.data());
    }
}
BENCHMARK(BM_ReverbModelChangeBlock)->Unit(benchmark::kMicrosecond);

// The slowest single block while playing for 20 s with a model change every 0.5 s: the blocks
// where the largest transform falls are the ones that count for the audio deadline.
void BM_ReverbWorstBlock(benchmark::State& state)
{
    ReverbConvolver reverb;
    reverb.SetUpProcessing(kRate);
    const std::vector<float> dry = Noise(kBlock, 3u);
    std::vector<float> left(kBlock), right(kBlock);
    double worst = 0.0;
    for (auto _ : state) {
        int model = 0;
        for (int block = 0; block < 20 * 48000 / kBlock; ++block) {
            const auto start = std::chrono::steady_clock::now();
            if (block % 47 == 0) {
                model = (model + 4) % ReverbConvolver::kModelCount;
                reverb.SelectModel(model);
            }
            std::copy(dry.begin(), dry.end(), left.begin());
            std::copy(dry.begin(), dry.end(), right.begin());
            reverb.ProcessAdding(left.data(), model > 6 ? right.data() : nullptr, left.data(), right.data(), kBlock,
                                 0.5f);
            benchmark::DoNotOptimize(left.data());
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, us);
        }
    }
    state.counters["worst_block_us"] = worst;
}
BENCHMARK(BM_ReverbWorstBlock)->Iterations(3)->Unit(benchmark::kMillisecond);

// The once-per-process synthesis of the eleven 96 kHz room responses.
void BM_RoomResponseSynthesis(benchmark::State& state)
{
    std::vector<float> out(RoomResponses::kLength);
    for (auto _ : state) {
        for (int k = 0; k < RoomResponses::kCount; ++k)
            RoomResponses::Synthesise(k, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RoomResponseSynthesis)->Unit(benchmark::kMillisecond);

// Preparing the eleven slots for a rate no instance holds yet: conversion and spectra. A further
// instance at a held rate only allocates its history (the second figure).
void BM_ReverbSetUp(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    const auto rooms = RoomResponses::Acquire(); // held, so that each set-up converts only
    size_t shared = 0, own = 0;
    for (auto _ : state) {
        ReverbConvolver reverb;
        reverb.SetUpProcessing(rate);
        shared = reverb.Slots()->MemoryBytes();
        own = reverb.InstanceBytes();
    }
    state.counters["shared_MB"] = shared / 1048576.0;
    state.counters["instance_MB"] = own / 1048576.0;
    state.counters["responses_MB"] = RoomResponses::kCount * RoomResponses::kLength * sizeof(float) / 1048576.0;
}
BENCHMARK(BM_ReverbSetUp)->Arg(44100)->Arg(48000)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

void BM_ReverbSetUpAtAHeldRate(benchmark::State& state)
{
    ReverbConvolver holder;
    holder.SetUpProcessing(kRate);
    for (auto _ : state) {
        ReverbConvolver reverb;
        reverb.SetUpProcessing(kRate);
        benchmark::DoNotOptimize(reverb.Slots());
    }
}
BENCHMARK(BM_ReverbSetUpAtAHeldRate)->Unit(benchmark::kMillisecond);

// The whole engine at 48 kHz: ten upper keys with every footage, percussion and vibrato, the
// rotary speaker (or the amplifier) on, reverb model 10 at half mix.
float Item(int item, int count) { return (item + 0.5f) / static_cast<float>(count); }

std::unique_ptr<OrganProcessor> MakeEngine()
{
    auto processor = std::make_unique<OrganProcessor>();
    EngineBench::SetUp(*processor, static_cast<float>(kRate));
    return processor;
}

void BM_EngineChordWithReverb10(benchmark::State& state)
{
    const bool amplifier = state.range(0) != 0;
    const bool reverb = state.range(1) != 0;
    auto processor = MakeEngine();
    EngineBench::SetFullUpperRegistration(*processor);
    if (amplifier) {
        processor->SetParameter(kParamAmpType, Item(2, 3));
        processor->SetParameter(kParamAmpDrive, 0.6f);
        processor->SetParameter(kParamAmpVol, 0.5f);
        processor->SetParameter(kParamAmpReverb, 0.3f);
    } else {
        processor->SetParameter(kParamAmpType, Item(1, 3));
        processor->SetParameter(kParamLesSpeed, 1.0f);
    }
    processor->SetParameter(kParamVerbModel, Item(10, 11));
    processor->SetParameter(kParamReverb, reverb ? 1.0f : 0.0f);
    processor->SetParameter(kParamVerbMix, 0.5f);

    EngineBench::Blocks blocks(kBlock);
    blocks.PlayChord(*processor, EngineBench::kTenKeyChord, 300); // the reverb fills, the percussion decays
    for (auto _ : state)
        blocks.Run(*processor);
    state.counters["x_realtime"] =
        benchmark::Counter(kBlock / kRate * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Arguments: speaker (0 rotary, 1 amplifier), reverb (1 on, 0 off for comparison).
BENCHMARK(BM_EngineChordWithReverb10)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

// Heap in use, in MB (small blocks and mapped ones).
double HeapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1048576.0;
}

// A first engine instance at 48 kHz (nobody holds the rate: its tables and the reverb slots are
// built) and a further one beside it: their set-up time and the heap each adds.
void BM_EngineInstancesAt48k(benchmark::State& state)
{
    double firstMs = 0.0, firstMb = 0.0, furtherMs = 0.0, furtherMb = 0.0;
    for (auto _ : state) {
        const double heap0 = HeapMegabytes();
        const auto t0 = std::chrono::steady_clock::now();
        auto first = MakeEngine();
        const auto t1 = std::chrono::steady_clock::now();
        const double heap1 = HeapMegabytes();
        auto further = MakeEngine();
        const auto t2 = std::chrono::steady_clock::now();
        const double heap2 = HeapMegabytes();
        firstMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        furtherMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
        firstMb = heap1 - heap0;
        furtherMb = heap2 - heap1;
    }
    state.counters["first_setup_ms"] = firstMs;
    state.counters["first_MB"] = firstMb;
    state.counters["further_setup_ms"] = furtherMs;
    state.counters["further_MB"] = furtherMb;
}
BENCHMARK(BM_EngineInstancesAt48k)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
