// The wet level of an effect that has an on/off switch and a mix knob: the level is the mix while
// the switch is on and 0 while it is off, and a timed change of either control glides over the time the
// chain hands on (0: at once).
#pragma once

#include "soundengine/src/EngineParameters.h"
#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {

class SwitchedMix {
public:
    void SetSwitch(float x, double glideSeconds, float rate)
    {
        mSwitchValue = EngineParameters::Clamp(x);
        Update(glideSeconds, rate);
    }
    void SetMix(float x, double glideSeconds, float rate)
    {
        mMixValue = EngineParameters::Clamp(x);
        Update(glideSeconds, rate);
    }

    float Value() const { return mLevel.Value(); }
    float Advance(int count) { return mLevel.Advance(count); }

private:
    void Update(double glideSeconds, float rate)
    {
        const float mix = EngineParameters::Switch(mSwitchValue) ? mMixValue : 0.0f;
        if (glideSeconds > 0.0)
            mLevel.GlideTo(mix, glideSeconds, rate);
        else
            mLevel.Set(mix);
    }

    float mSwitchValue = 0.0f;
    float mMixValue = 0.0f;
    GlidingValue mLevel;
};

} // namespace Processor
} // namespace Tessoly
