// The organ engine's speed: chords held through 512-sample blocks at 48 kHz (the counter
// "realtime" is seconds of audio per second of computing, on one core), and the table build
// of SetUpProcessing.
#include "bench/EngineBenchSupport.h"
#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OrganProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using namespace Tessoly::Processor;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 512;

class Driver {
public:
    Driver() { EngineBench::SetUp(mProcessor, kRate); }

    void Set(uint32_t index, float value) { mProcessor.SetParameter(index, value); }

    // Notes as (channel, note) pairs, sent in one block.
    void Play(const std::vector<std::pair<int, int>>& notes)
    {
        std::vector<TessolyMIDIPacket> midi;
        for (const auto& n : notes)
            midi.push_back({static_cast<uint8_t>(0x90 | n.first), static_cast<uint8_t>(n.second), 100, 0, 0, 3});
        Run(midi.data(), static_cast<uint32_t>(midi.size()));
        for (int i = 0; i < 200; ++i)
            Run(nullptr, 0); // contacts settle, percussion decays
    }

    void Run(const TessolyMIDIPacket* midi, uint32_t count) { mBlocks.Run(mProcessor, midi, count); }

    size_t ActiveKeys() const { return static_cast<size_t>(mProcessor.GetOrgan().Keys().ActiveCount()); }

private:
    OrganProcessor mProcessor;
    EngineBench::Blocks mBlocks{kBlock};
};

// On a shared machine a run is slowed by whatever else runs; with repetitions the best one
// shows what the engine itself costs ("max" of the realtime counter, "min" of the time).
void Statistics(benchmark::internal::Benchmark* b)
{
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

void Measure(benchmark::State& state, Driver& driver)
{
    for (auto _ : state)
        driver.Run(nullptr, 0);
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["keys"] = static_cast<double>(driver.ActiveKeys());
}

void AllFootages(Driver& d, uint32_t first)
{
    for (uint32_t i = 0; i < 8; ++i)
        d.Set(first + i, 1.0f);
}

// Ten upper keys with every footage, percussion and vibrato.
void BM_EngineUpperChord10(benchmark::State& state)
{
    Driver d;
    AllFootages(d, kParamUpperFt1);
    d.Set(kParamUpperFlute, 1.0f);
    d.Set(kParamUpperReed, 0.5f);
    d.Set(kParamPercFt1, 1.0f);
    d.Set(kParamVibrato, 1.0f);
    d.Set(kParamVibRate, 0.6f);
    d.Set(kParamVibDepth, 0.5f);
    d.Play({{0, 48}, {0, 52}, {0, 55}, {0, 59}, {0, 60}, {0, 64}, {0, 67}, {0, 71}, {0, 72}, {0, 76}});
    Measure(state, d);
}
BENCHMARK(BM_EngineUpperChord10)->Unit(benchmark::kMicrosecond)->Apply(Statistics);

// Nothing held: the fixed cost of leakage, noise, hum and the output stages.
void BM_EngineSilence(benchmark::State& state)
{
    Driver d;
    d.Play({});
    Measure(state, d);
}
BENCHMARK(BM_EngineSilence)->Unit(benchmark::kMicrosecond)->Apply(Statistics);

// Ten upper and ten lower keys in ExtMode, every footage of both manuals and both sets.
void BM_EngineExtModeChord20(benchmark::State& state)
{
    Driver d;
    d.Set(kParamMidiMode, 0.3f);          // splits
    d.Set(kParamUpperSplit, 61.0f / 130); // upper from note 60
    d.Set(kParamExtMode, 1.0f);
    AllFootages(d, kParamUpperFt1);
    AllFootages(d, kParamLowerFt1);
    for (uint32_t i :
         {kParamUpperFlute, kParamUpperReed, kParamUpperSaw, kParamLowerFlute, kParamLowerReed, kParamLowerSaw})
        d.Set(i, 0.8f);
    d.Set(kParamPercFt1, 1.0f);
    d.Set(kParamVibrato, 1.0f);
    d.Play({{0, 60}, {0, 62}, {0, 64}, {0, 65}, {0, 67}, {0, 69}, {0, 71}, {0, 72}, {0, 74}, {0, 76},
            {0, 36}, {0, 38}, {0, 40}, {0, 41}, {0, 43}, {0, 45}, {0, 47}, {0, 48}, {0, 50}, {0, 52}});
    Measure(state, d);
}
BENCHMARK(BM_EngineExtModeChord20)->Unit(benchmark::kMicrosecond)->Apply(Statistics);

// All 111 keys held: upper on channel 1, lower on 2, bass on 3.
void BM_EngineAllKeys111(benchmark::State& state)
{
    Driver d;
    d.Set(kParamUpperCh, 1.0f / 17 + 0.001f);
    d.Set(kParamLowerCh, 2.0f / 17 + 0.001f);
    d.Set(kParamBassCh, 3.0f / 17 + 0.001f);
    d.Set(kParamBass, 1.0f);
    AllFootages(d, kParamUpperFt1);
    AllFootages(d, kParamLowerFt1);
    for (uint32_t i : {kParamUpperFlute, kParamLowerFlute, kParamBassFlute})
        d.Set(i, 1.0f);
    std::vector<std::pair<int, int>> notes;
    for (int k = 0; k < 49; ++k)
        notes.push_back({0, 36 + k});
    for (int k = 0; k < 49; ++k)
        notes.push_back({1, 36 + k});
    for (int k = 0; k < 13; ++k)
        notes.push_back({2, 36 + k});
    d.Play(notes);
    Measure(state, d);
}
BENCHMARK(BM_EngineAllKeys111)->Unit(benchmark::kMicrosecond)->Apply(Statistics);

// The first SetUpProcessing of a process at 48 kHz: every table built (no other instance
// holds the rate, so nothing is shared).
void BM_EngineSetUpProcessing48k(benchmark::State& state)
{
    for (auto _ : state) {
        OrganProcessor processor;
        processor.Initialize(nullptr);
        float rate = kRate;
        processor.SetUpProcessing(&rate);
    }
}
BENCHMARK(BM_EngineSetUpProcessing48k)->Unit(benchmark::kMillisecond)->Iterations(3);

// A second instance at a rate already held shares the tables.
void BM_EngineSetUpProcessingShared(benchmark::State& state)
{
    OrganProcessor first;
    first.Initialize(nullptr);
    float rate = kRate;
    first.SetUpProcessing(&rate);
    for (auto _ : state) {
        OrganProcessor processor;
        processor.Initialize(nullptr);
        processor.SetUpProcessing(&rate);
    }
}
BENCHMARK(BM_EngineSetUpProcessingShared)->Unit(benchmark::kMillisecond);

} // namespace
