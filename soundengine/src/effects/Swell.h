// The swell pedal of the pre-stage: one gain on the organ signal, tapered from -80 dB to 0 dB
// and scaled by -0.133 (which also inverts the polarity).
#pragma once

#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {

class Swell {
public:
    // kParamSwell; a change glides over glideSeconds (0: at once).
    void SetSwell(float x, double glideSeconds, double rate);
    // Multiplies `count` samples of one or two buffers (second may be null) in place by the
    // gain, ramped across the call while it glides.
    void Process(float* first, float* second, int count);

    static float GainFor(float x);
    float Gain() const { return mGain.Value(); }

private:
    GlidingValue mGain;
};

} // namespace Processor
} // namespace Tessoly
