// Amplifier and cabinet convolution at 48 kHz in 512-sample blocks on one core; the counter
// "x_realtime" is seconds of audio per second of computation.
#include "effects/Amplifier.h"
#include "effects/CabinetConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Tessoly::Processor::Amplifier;
using Tessoly::Processor::CabinetConvolver;

constexpr float kRate = 48000.0f;
constexpr int kBlock = 512;

// One block of two sines, whose peak stays below 0.1 * (1 + 0.5) = 0.15. At 48 kHz, 512 samples
// hold about 2.35 cycles of 220 Hz, so a block played over and over jumps at its seam.
std::vector<float> Tone()
{
    std::vector<float> x(kBlock);
    for (int i = 0; i < kBlock; ++i)
        x[static_cast<size_t>(i)] = 0.1f * static_cast<float>(std::sin(2 * M_PI * 220.0 * i / kRate) +
                                                              0.5 * std::sin(2 * M_PI * 661.0 * i / kRate));
    return x;
}

// The rate counter multiplies its value by the iteration count and divides by the measured time: a
// block is 512 / 48000 = 10.67 ms of audio, so an iteration of 0.1 ms reports about 107.
void Report(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Amplifier(benchmark::State& state)
{
    Amplifier amp(kRate);
    amp.SetCabinetEnabled(true);
    amp.SetCabinetStereo(true);
    amp.SetAmplifierSetting(Amplifier::Setting::Drive, 0.6f);
    amp.SetAmplifierSetting(Amplifier::Setting::Volume, 0.5f);
    amp.SetAmplifierSetting(Amplifier::Setting::Reverb, 0.4f);
    amp.SetAmplifierSetting(Amplifier::Setting::Cabinet, Amplifier::CabinetSetting(6));
    const std::vector<float> tone = Tone();
    std::vector<float> left(kBlock), right(kBlock);
    for (auto _ : state) {
        // The amplifier works in place, so the tone is copied in afresh; otherwise each block
        // would process the last one's output. The copies count in the timing.
        left = tone;
        right = tone;
        amp.ProcessAmplifier(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    Report(state);
}
BENCHMARK(BM_Amplifier);

// One channel's convolver alone, at the short (48 kHz) and long (96 kHz) responses.
void BM_CabinetConvolver(benchmark::State& state)
{
    const float rate = static_cast<float>(state.range(0));
    CabinetConvolver cabinet(rate);
    cabinet.SelectCabinetSlot(6);
    const std::vector<float> tone = Tone();
    std::vector<float> buffer(kBlock);
    for (auto _ : state) {
        buffer = tone;
        cabinet.ProcessCabinet(buffer.data(), kBlock);
        benchmark::DoNotOptimize(buffer.data());
    }
    // Not Report(), which divides by kRate: at 96 kHz a block is only 5.33 ms of audio.
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kBlock) / rate, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CabinetConvolver)->Arg(48000)->Arg(96000);

// Rate set-up: FFT set-ups, comb sizing and spectra (shared, so built once).
void BM_AmplifierSetUp(benchmark::State& state)
{
    // Starts at a rate the loop never sets, so that the first call is a change too.
    Amplifier amp(44100.0f);
    float rate = 48000.0f;
    for (auto _ : state) {
        amp.SetAmplifierRate(rate);
        // Alternates, so that no call repeats the rate already set.
        rate = rate == 48000.0f ? 96000.0f : 48000.0f;
    }
}
BENCHMARK(BM_AmplifierSetUp);

} // namespace
