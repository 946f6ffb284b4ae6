/*
 * Turns a pedal position into a gain that SetSwell hands to the gliding value, at once or over a
 * glide, and that Process then advances by one block and multiplies into the buffers in place.
 */
#include "soundengine/src/effects/Swell.h"

#include <cmath>
#include <initializer_list>

#include "soundengine/src/EngineParameters.h"

namespace Tessoly {
namespace Processor {

float Swell::GainFor(float x)
{
    const double taper = 80.0 * (1.0 - EngineParameters::ExpCurve(1.0 - x, 3.0)) - 80.0;
    return static_cast<float>(-0.133 * std::pow(10.0, taper / 20.0));
}

void Swell::SetSwell(float x, double glideSeconds, double rate)
{
    const float gain = GainFor(EngineParameters::Clamp(x));
    if (glideSeconds > 0.0)
        mGain.GlideTo(gain, glideSeconds, rate);
    else
        mGain.Set(gain);
}

void Swell::Process(float* first, float* second, int count)
{
    const LinearRamp gain(mGain.Value(), mGain.Advance(count), count);
    // Both buffers read the same ramp by index, so they get equal gains at equal positions.
    for (float* buffer : {first, second}) {
        if (buffer == nullptr)
            continue;
        if (gain.Steady()) {
            const float g = gain.mFrom;
            for (int i = 0; i < count; ++i)
                buffer[i] *= g;
        } else {
            for (int i = 0; i < count; ++i)
                buffer[i] *= gain.At(i);
        }
    }
}

} // namespace Processor
} // namespace Tessoly
