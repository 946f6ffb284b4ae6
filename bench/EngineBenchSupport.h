// What the whole-engine benchmarks share: an engine set up as a plug-in sets it up, the rich
// upper-manual registration they play, and stereo blocks that carry a chord once and then
// nothing.
#pragma once

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OrganProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace EngineBench {

// Initialised and set up at `rate`, no transposition, the swell open.
inline void SetUp(Tessoly::Processor::OrganProcessor& processor, float rate)
{
    namespace P = Tessoly::Processor;
    processor.Initialize(nullptr);
    processor.SetUpProcessing(&rate);
    for (uint32_t i = P::kParamUpperTranspose; i <= P::kParamBassTranspose; ++i)
        processor.SetParameter(i, 0.5f);
    processor.SetParameter(P::kParamSwell, 1.0f);
}

// Every upper footage, flute and half reed, percussion and vibrato.
inline void SetFullUpperRegistration(Tessoly::Processor::OrganProcessor& processor)
{
    namespace P = Tessoly::Processor;
    for (uint32_t i = 0; i < 8; ++i)
        processor.SetParameter(P::kParamUpperFt1 + i, 1.0f);
    processor.SetParameter(P::kParamUpperFlute, 1.0f);
    processor.SetParameter(P::kParamUpperReed, 0.5f);
    processor.SetParameter(P::kParamPercFt1, 1.0f);
    processor.SetParameter(P::kParamVibrato, 1.0f);
    processor.SetParameter(P::kParamVibRate, 0.6f);
    processor.SetParameter(P::kParamVibDepth, 0.5f);
}

// Stereo blocks of one size for one engine.
class Blocks {
public:
    explicit Blocks(uint32_t size) : mLeft(size), mRight(size) {}

    // One block that presses `notes` on channel 1, then `settle` blocks without events.
    void PlayChord(Tessoly::Processor::OrganProcessor& processor, std::initializer_list<int> notes, int settle)
    {
        std::vector<Tessoly::Processor::TessolyMIDIPacket> midi;
        for (int note : notes)
            midi.push_back({0x90, static_cast<uint8_t>(note), 100, 0, 0, 3});
        Run(processor, midi.data(), static_cast<uint32_t>(midi.size()));
        for (int i = 0; i < settle; ++i)
            Run(processor);
    }

    void Run(Tessoly::Processor::OrganProcessor& processor, const Tessoly::Processor::TessolyMIDIPacket* midi = nullptr,
             uint32_t count = 0)
    {
        float* outputs[2] = {mLeft.data(), mRight.data()};
        Tessoly::Processor::TessolyProcessData data{};
        data.mOutputs = outputs;
        data.mOutputBusCount = 1;
        data.mNumSamples = static_cast<uint32_t>(mLeft.size());
        data.mMidiIn = midi;
        data.mMidiInCount = count;
        processor.Process(&data);
        benchmark::DoNotOptimize(mLeft.data());
    }

private:
    std::vector<float> mLeft, mRight;
};

// Ten keys over three octaves, from C3.
constexpr std::initializer_list<int> kTenKeyChord = {48, 52, 55, 59, 60, 64, 67, 71, 72, 76};

} // namespace EngineBench
