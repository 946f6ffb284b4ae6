#include "soundengine/src/effects/AmplifierReverb.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace Processor {
namespace {
// Comb lengths at 44,100 Hz, left then right.
constexpr double kTuning[2][AmplifierReverb::kCombsPerChannel] = {
    {1115.73, 1217.16, 1490.58, 1618.47},
    {1137.78, 1300.95, 1512.63, 1640.52},
};
} // namespace

AmplifierReverb::AmplifierReverb(float rate)
{
    for (auto& channel : mCombs)
        for (Comb& comb : channel)
            comb.mBuffer.assign(kMinimumCombSize, 0.0f);
    SetSampleRate(rate);
}

void AmplifierReverb::SetSampleRate(float rate)
{
    const double r = rate > 0.0f ? rate : 44100.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < kCombsPerChannel; ++k) {
            Comb& comb = mCombs[ch][k];
            comb.mLength = static_cast<int>(r * kTuning[ch][k] / 44100.0);
            // At high rates the longest combs outgrow the usual 8192 floats: grow, never shrink, so
            // a position left beyond a shorter length still lies inside the buffer.
            const size_t needed = static_cast<size_t>(comb.mLength) + 1;
            if (comb.mBuffer.size() < needed)
                comb.mBuffer.resize(needed, 0.0f);
        }
}

void AmplifierReverb::SetMix(float x)
{
    const float v = std::clamp(x, 0.0f, 1.0f);
    mWet = std::sqrt(v);
    mDry = std::sqrt(1.0f - v);
}

void AmplifierReverb::Reset()
{
    for (auto& channel : mCombs)
        for (Comb& comb : channel) {
            std::fill(comb.mBuffer.begin(), comb.mBuffer.end(), 0.0f);
            comb.mState = 0.0f;
        }
}

} // namespace Processor
} // namespace Tessoly
