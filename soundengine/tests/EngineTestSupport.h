// Helpers shared by the engine tests: a processor with a recording handler, blocks built from
// notes and parameter changes, and a spectrum peak finder.
#pragma once

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/OrganProcessor.h"

#include <kiss_fftr.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace Testing {

class RecordingHandler : public IProcessorHandler {
public:
    void Log(const char* text, int32_t kind) override { mMessages.push_back({text, kind}); }
    void DumpData(const void*, uint64_t) override {}
    struct Message {
        std::string mText;
        int32_t mKind;
    };
    std::vector<Message> mMessages;
};

struct Event {
    enum Kind { kParameter, kMidi } mKind;
    int32_t mOffset;
    uint32_t mIndex; // parameter index
    float mValue;
    uint8_t mStatus, mData1, mData2;
    uint64_t mLength;
};

inline Event Param(uint32_t index, float value, int32_t offset = 0)
{
    return {Event::kParameter, offset, index, value, 0, 0, 0, 0};
}
inline Event NoteOn(int note, int velocity = 127, int32_t offset = 0, int channel = 0)
{
    return {Event::kMidi,
            offset,
            0,
            0.0f,
            static_cast<uint8_t>(0x90 | channel),
            static_cast<uint8_t>(note),
            static_cast<uint8_t>(velocity),
            3};
}
inline Event NoteOff(int note, int32_t offset = 0, int channel = 0)
{
    return {Event::kMidi, offset, 0, 0.0f, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0, 3};
}

// A block's events as the engine's lists, and the record that hands them to Process with the
// given outputs; the lists live as long as this object.
struct BlockInput {
    explicit BlockInput(const std::vector<Event>& events)
    {
        for (const Event& e : events) {
            if (e.mKind == Event::kParameter)
                mParams.push_back({e.mIndex, e.mOffset, e.mValue});
            else
                mMidi.push_back({e.mStatus, e.mData1, e.mData2, 0, e.mOffset, e.mLength});
        }
    }
    TessolyProcessData Data(float** outputs, uint32_t samples)
    {
        TessolyProcessData data{};
        data.mOutputs = outputs;
        data.mOutputBusCount = 1;
        data.mNumSamples = samples;
        data.mMidiInCount = static_cast<uint32_t>(mMidi.size());
        data.mMidiIn = mMidi.data();
        data.mParamInCount = static_cast<uint32_t>(mParams.size());
        data.mParamIn = mParams.data();
        return data;
    }
    std::vector<ParameterPacket> mParams;
    std::vector<TessolyMIDIPacket> mMidi;
};

// One processor, initialised, set up, with stereo buffers.
class Engine {
public:
    explicit Engine(float rate = 48000.0f, bool setUp = true)
    {
        mProcessor.Initialize(&mHandler);
        if (setUp)
            mProcessor.SetUpProcessing(&rate);
        Defaults();
    }

    // Initialises again (the tables stay) and sets the defaults.
    void Reinitialize()
    {
        mProcessor.Initialize(&mHandler);
        mHandler.mMessages.clear();
        Defaults();
    }

    // What a plug-in sets first: no transposition (0 would be -48) and the swell fully open,
    // so that the organ is heard at its own level.
    void Defaults()
    {
        for (uint32_t i = kParamUpperTranspose; i <= kParamBassTranspose; ++i)
            mProcessor.SetParameter(i, 0.5f);
        mProcessor.SetParameter(kParamSwell, 1.0f);
    }

    // Renders one block with the given events; returns the left channel.
    std::vector<float> Block(uint32_t samples, const std::vector<Event>& events = {})
    {
        mLeft.assign(samples, 0.0f);
        mRight.assign(samples, 0.0f);
        BlockInput input(events);
        float* outputs[2] = {mLeft.data(), mRight.data()};
        TessolyProcessData data = input.Data(outputs, samples);
        mProcessor.Process(&data);
        mReported.assign(data.mParamOut, data.mParamOut + data.mParamOutCount);
        return mLeft;
    }

    // Renders `samples` in blocks of 512 without events.
    std::vector<float> Render(uint32_t samples, uint32_t blockSize = 512)
    {
        std::vector<float> out;
        out.reserve(samples);
        while (out.size() < samples) {
            const uint32_t n = std::min<uint32_t>(blockSize, samples - static_cast<uint32_t>(out.size()));
            const std::vector<float> block = Block(n);
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }

    OrganProcessor& Processor() { return mProcessor; }
    const Organ& GetOrgan() const { return mProcessor.GetOrgan(); }
    RecordingHandler& Handler() { return mHandler; }
    const std::vector<ParameterPacket>& Reported() const { return mReported; }
    const std::vector<float>& Right() const { return mRight; }

private:
    RecordingHandler mHandler;
    OrganProcessor mProcessor;
    std::vector<float> mLeft, mRight;
    std::vector<ParameterPacket> mReported;
};

// Magnitude spectrum of a Hann-windowed signal, zero-padded to `size`.
inline std::vector<double> Spectrum(const std::vector<float>& signal, size_t size)
{
    std::vector<kiss_fft_scalar> in(size, 0.0f);
    const size_t n = std::min(signal.size(), size);
    for (size_t i = 0; i < n; ++i)
        in[i] = signal[i] * static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / n));
    std::vector<kiss_fft_cpx> out(size / 2 + 1);
    kiss_fftr_cfg cfg = kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr);
    kiss_fftr(cfg, in.data(), out.data());
    kiss_fftr_free(cfg);
    std::vector<double> magnitude(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        magnitude[i] = std::hypot(out[i].r, out[i].i);
    return magnitude;
}

// Frequency of the strongest peak between lo and hi Hz, refined by a parabola through the
// log magnitudes around it.
inline double PeakFrequency(const std::vector<float>& signal, double rate, double lo, double hi, size_t size = 1 << 18)
{
    const std::vector<double> m = Spectrum(signal, size);
    const double binHz = rate / size;
    size_t best = static_cast<size_t>(lo / binHz);
    for (size_t i = best; i < m.size() - 1 && i * binHz <= hi; ++i)
        if (m[i] > m[best])
            best = i;
    const double a = std::log(m[best - 1] + 1e-30), b = std::log(m[best] + 1e-30), c = std::log(m[best + 1] + 1e-30);
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return (best + shift) * binHz;
}

// Level in dB of the spectrum near a frequency relative to the strongest component.
inline double Rms(const std::vector<float>& signal, size_t from = 0, size_t to = 0)
{
    if (to == 0 || to > signal.size())
        to = signal.size();
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(signal[i]) * signal[i];
    return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

} // namespace Testing
} // namespace Processor
} // namespace Tessoly
