// The amplifier's small spring-like reverb: four damped comb filters per channel, mixed with the
// dry signal by equal-power gains.
#pragma once

#include <cstddef>
#include <vector>

namespace Tessoly {
namespace Processor {

class AmplifierReverb {
public:
    static constexpr int kCombsPerChannel = 4;
    static constexpr int kMinimumCombSize = 8192;

    explicit AmplifierReverb(float rate = 44100.0f);

    // Recomputes the comb lengths (a rate that is not positive counts as 44,100) and grows the
    // buffers when a comb would not fit; contents are kept. Allocates: not while processing.
    void SetSampleRate(float rate);
    // x = 0.35 * reverb setting: wet = sqrt(x), dry = sqrt(1 - x).
    void SetMix(float x);
    void Reset();

    float ProcessSample(int channel, float x)
    {
        x += 1e-18f;
        const float c = 0.25f * x;
        float sum = 0.0f;
        for (Comb& comb : mCombs[channel & 1]) {
            const float o = Flush(comb.mBuffer[static_cast<std::size_t>(comb.mPosition)]);
            comb.mState = Flush((1.0f - kDamping) * o + kDamping * comb.mState);
            comb.mBuffer[static_cast<std::size_t>(comb.mPosition)] = kFeedback * comb.mState + c;
            comb.mPosition = comb.mPosition >= comb.mLength ? 0 : comb.mPosition + 1;
            sum += o;
        }
        return mWet * sum + mDry * x;
    }

    int CombLength(int channel, int comb) const { return mCombs[channel & 1][comb & 3].mLength; }
    std::size_t CombCapacity(int channel, int comb) const { return mCombs[channel & 1][comb & 3].mBuffer.size(); }
    float Wet() const { return mWet; }
    float Dry() const { return mDry; }

private:
    static constexpr float kFeedback = 0.924f; // 0.7 + 0.28 * 0.8
    static constexpr float kDamping = 0.12f;   // 0.4 * (1 - 0.7)

    struct Comb {
        std::vector<float> mBuffer;
        int mLength = 0; // cycles through length + 1 positions
        int mPosition = 0;
        float mState = 0.0f;
    };

    // Zero when the exponent bits are all zero (denormals).
    static float Flush(float v) { return (v > -1.1754944e-38f && v < 1.1754944e-38f) ? 0.0f : v; }

    Comb mCombs[2][kCombsPerChannel];
    float mWet = 0.0f, mDry = 1.0f;
};

} // namespace Processor
} // namespace Tessoly
