// The effect section at 48 kHz in 512-sample blocks on one core: each stage's cost (the
// counter "ms_per_s" is milliseconds of computing per second of audio, "realtime" seconds of
// audio per second of computing), the ring-out into silence after a loud passage (flush-to-zero
// off, as in a host that leaves it off; "silence_vs_loud" is the cost of a silent block over a
// loud one), and the organ with the rotary speaker on the 10-key chord.
#include "bench/EngineBenchSupport.h"
#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OrganProcessor.h"
#include "soundengine/src/effects/EffectChain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Tessoly::Processor;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

using Settings = std::initializer_list<std::pair<uint32_t, float>>;

float Item(int item, int count) { return (item + 0.5f) / static_cast<float>(count); }

struct Stage {
    const char* name;
    Settings settings;
};

const Stage kStages[] = {
    {"swell_only", {}},
    {"flanger",
     {{kParamFxType, Item(1, 7)},
      {kParamFlanger, 1.0f},
      {kParamFlangRate, 0.5f},
      {kParamFlangDepth, 0.5f},
      {kParamFlangRes, 0.8f},
      {kParamFlangDelay, 0.7f}}},
    {"phaser",
     {{kParamFxType, Item(2, 7)},
      {kParamPhaser, 1.0f},
      {kParamPhaserRate, 0.5f},
      {kParamPhaserDepth, 0.6f},
      {kParamPhaserFeedback, 0.7f},
      {kParamPhaserStereo, 0.5f}}},
    {"chorus3",
     {{kParamFxType, Item(3, 7)},
      {kParamChorus, 1.0f},
      {kParamChorusMix, 0.5f},
      {kParamChorusType, 1.0f},
      {kParamChorusRate, 0.4f},
      {kParamChorusAmount, 0.6f},
      {kParamChorusStereoRate, 0.4f},
      {kParamChorusStereoWidth, 0.5f},
      {kParamChorusDelay, 0.5f}}},
    {"delay",
     {{kParamFxType, Item(4, 7)},
      {kParamDelay, 1.0f},
      {kParamDelayMix, 0.4f},
      {kParamDelayTime, 0.5f},
      {kParamDelayFeedback, 0.6f},
      {kParamDelayTone, 0.3f},
      {kParamDelayDepth, 0.3f},
      {kParamDelayRate, 0.3f}}},
    {"overdrive",
     {{kParamFxType, Item(5, 7)},
      {kParamOverdrive, 1.0f},
      {kParamOverdriveDrive, 0.7f},
      {kParamOverdriveTone, 0.4f},
      {kParamOverdriveGain, 0.3f}}},
    {"wah", {{kParamFxType, Item(6, 7)}, {kParamWahPedal, 0.5f}}},
    {"rotary",
     {{kParamAmpType, Item(1, 3)},
      {kParamLesSpeed, 1.0f},
      {kParamLesRate, 0.5f},
      {kParamLesLowWidth, 0.7f},
      {kParamLesLowShape, 0.5f},
      {kParamLesHighWidth, 0.8f},
      {kParamLesHighShape, 0.6f},
      {kParamLesHighDepth, 0.7f},
      {kParamLesOutput, 0.5f}}},
    {"amplifier", {{kParamAmpType, Item(2, 3)}, {kParamAmpDrive, 0.6f}, {kParamAmpVol, 0.5f}, {kParamAmpReverb, 0.3f}}},
    {"reverb_mono", {{kParamVerbModel, Item(1, 11)}, {kParamReverb, 1.0f}, {kParamVerbMix, 0.5f}}},
    {"reverb_stereo", {{kParamVerbModel, Item(8, 11)}, {kParamReverb, 1.0f}, {kParamVerbMix, 0.5f}}},
};

std::unique_ptr<EffectChain> MakeChain(const Stage& stage)
{
    auto chain = std::make_unique<EffectChain>();
    chain->Initialize();
    chain->SetUpProcessing(kRate);
    chain->ApplyParameter(kParamSwell, 1.0f);
    for (const auto& v : stage.settings)
        chain->ApplyParameter(v.first, v.second);
    return chain;
}

// A loud organ-like block: two detuned tones and their octaves.
void Loud(std::vector<float>& v, long block)
{
    for (int i = 0; i < kBlock; ++i) {
        const double t = static_cast<double>(block * kBlock + i) / kRate;
        v[static_cast<size_t>(i)] =
            static_cast<float>(0.5 * std::sin(2 * M_PI * 220.0 * t) + 0.3 * std::sin(2 * M_PI * 441.3 * t) +
                               0.2 * std::sin(2 * M_PI * 880.9 * t));
    }
}

void Report(benchmark::State& state)
{
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
    // Seconds of computing per block over the block's seconds of audio, in milliseconds per second.
    state.counters["ms_per_s"] = benchmark::Counter(
        kBlock / (1000.0 * kRate), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EffectStage(benchmark::State& state)
{
    const Stage& stage = kStages[state.range(0)];
    state.SetLabel(stage.name);
    auto chain = MakeChain(stage);
    std::vector<float> source(kBlock), left(kBlock), right(kBlock);
    Loud(source, 0);
    for (int i = 0; i < 200; ++i) { // past the fades and the reverb's first blocks
        left = source;
        chain->Process(left.data(), right.data(), kBlock);
    }
    long block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Loud(left, ++block);
        state.ResumeTiming();
        chain->Process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    Report(state);
}
BENCHMARK(BM_EffectStage)->DenseRange(0, static_cast<int>(std::size(kStages)) - 1)->Unit(benchmark::kMicrosecond);

// A loud second, a minute of silence (not timed), then silent blocks: a state that rang out
// into denormal numbers would make them many times dearer than the loud ones.
void BM_EffectRingOut(benchmark::State& state)
{
    const Stage& stage = kStages[state.range(0)];
    state.SetLabel(stage.name);
    auto chain = MakeChain(stage);
    std::vector<float> left(kBlock), right(kBlock);
    using Clock = std::chrono::steady_clock;
    const long loudBlocks = static_cast<long>(kRate / kBlock);
    Clock::duration loud{};
    for (long b = 0; b < loudBlocks; ++b) {
        Loud(left, b);
        const auto start = Clock::now();
        chain->Process(left.data(), right.data(), kBlock);
        loud += Clock::now() - start;
    }
    for (long b = 0; b < 60 * loudBlocks; ++b) {
        std::fill(left.begin(), left.end(), 0.0f);
        chain->Process(left.data(), right.data(), kBlock);
    }
    Clock::duration silent{};
    long silentBlocks = 0;
    for (auto _ : state) {
        std::fill(left.begin(), left.end(), 0.0f);
        const auto start = Clock::now();
        chain->Process(left.data(), right.data(), kBlock);
        silent += Clock::now() - start;
        ++silentBlocks;
        benchmark::DoNotOptimize(left.data());
    }
    const double loudPerBlock = std::chrono::duration<double>(loud).count() / static_cast<double>(loudBlocks);
    const double silentPerBlock = std::chrono::duration<double>(silent).count() / static_cast<double>(silentBlocks);
    state.counters["silence_vs_loud"] = silentPerBlock / loudPerBlock;
    Report(state);
}
BENCHMARK(BM_EffectRingOut)->DenseRange(0, static_cast<int>(std::size(kStages)) - 1)->Unit(benchmark::kMicrosecond);

// Choosing the chorus or the delay inside the audio thread: the cost of the block that chooses
// it, next to a normal block of the same effect.
void BM_EffectChoiceBlock(benchmark::State& state)
{
    const int effect = static_cast<int>(state.range(0));
    state.SetLabel(effect == 3 ? "chorus" : "delay");
    auto chain = MakeChain(kStages[effect]);
    std::vector<float> left(kBlock), right(kBlock);
    long block = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Loud(left, ++block);
        chain->ApplyParameter(kParamFxType, 0.0f);
        state.ResumeTiming();
        chain->ApplyParameter(kParamFxType, Item(effect, 7));
        chain->Process(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
    }
    Report(state);
}
BENCHMARK(BM_EffectChoiceBlock)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The organ on ten upper keys with every footage, percussion and vibrato, through the rotary
// speaker on fast: the goal is 50 times real time or more.
void BM_OrganWithRotaryChord10(benchmark::State& state)
{
    OrganProcessor processor;
    EngineBench::SetUp(processor, kRate);
    EngineBench::SetFullUpperRegistration(processor);
    for (const auto& v : kStages[7].settings)
        processor.SetParameter(v.first, v.second);

    EngineBench::Blocks blocks(kBlock);
    blocks.PlayChord(processor, EngineBench::kTenKeyChord, 200);
    for (auto _ : state)
        blocks.Run(processor);
    Report(state);
}
BENCHMARK(BM_OrganWithRotaryChord10)->Unit(benchmark::kMicrosecond);

} // namespace
