// Polyphase windowed-sinc sample-rate converter working in double precision on interleaved
// channels. The reverb uses it at set-up time to bring its 96 kHz room responses to the
// processing rate; it allocates and is never used while audio is processed.
#pragma once

#include <vector>

namespace Tessoly {
namespace Processor {

class SampleRateConverter {
public:
    static constexpr int kMaxChannels = 64;

    SampleRateConverter();

    // Taps are limited to 4..8192, phases to 2..4096.
    void SetUpConverter(int taps, int phases);
    // Rates below 1 become 1.
    void SetConverterRates(double inputRate, double outputRate);
    // Room for the next `frames` interleaved input frames; null for a channel count outside
    // 1..kMaxChannels or a negative frame count. The first call after a reset puts taps/2 - 1
    // frames of zeros in front, so that the first output is centred on the first input frame.
    double* InputArea(int frames, int channels);
    // Takes the `framesGiven` frames just written to the input area and writes at most
    // `framesWanted` output frames; returns how many it wrote. Frames that cannot be used yet
    // stay in the history for the next call.
    int Convert(double* output, int framesGiven, int framesWanted, int channels);
    void ResetConverter();

    int Taps() const { return mTaps; }
    int Phases() const { return mPhases; }
    double Step() const { return mStep; }
    double CutOff() const { return mCutOff; }

private:
    void BuildKernel(double cutOff);
    double Position() const;

    double mInputRate = 44100.0;
    double mOutputRate = 44100.0;
    double mStep = 1.0;
    int mTaps = 64;
    int mPhases = 32;

    // Phase-major copy of the kernel: mKernel[p * mTaps + k] is entry p + k * phases of the
    // taps * phases + phases long windowed sinc, so every dot product runs over contiguous taps.
    // The entries are float values, held as doubles for the products.
    std::vector<double> mKernel;
    double mCutOff = 0.0;
    int mKernelTaps = 0;
    int mKernelPhases = 0;

    std::vector<double> mHistory; // interleaved frames
    int mChannels = 0;
    int mValidFrames = 0;
    int mPendingFrames = 0; // frames handed out by InputArea, not yet given to Convert
    bool mPrimed = false;
    // The read position is output frames times the step, less the frames dropped; computed
    // afresh for every frame, so rounding does not pile up and blocking does not matter.
    double mOrigin = 0.0; // the position when the step last changed
    long long mOutputFrames = 0;
    long long mDroppedFrames = 0;
};

} // namespace Processor
} // namespace Tessoly
