// The wet level of an effect that has an on/off switch and a mix knob: the level is the mix while
// the switch is on and 0 while it is off, and either control moves it along the long glide.
#pragma once

#include "soundengine/src/effects/EffectParameters.h"
#include "soundengine/src/effects/GlidingValue.h"

namespace Tessoly {
namespace Processor {

class SwitchedMix {
public:
    void SetSwitch(float x, bool glide, float rate)
    {
        mSwitchValue = EffectDecoding::Clamp(x);
        Update(glide, rate);
    }
    void SetMix(float x, bool glide, float rate)
    {
        mMixValue = EffectDecoding::Clamp(x);
        Update(glide, rate);
    }

    float Value() const { return mLevel.Value(); }
    float Advance(int count) { return mLevel.Advance(count); }

private:
    void Update(bool glide, float rate)
    {
        const float mix = EffectDecoding::Switch(mSwitchValue) ? mMixValue : 0.0f;
        if (glide)
            mLevel.GlideTo(mix, EffectDecoding::kLongGlide, rate);
        else
            mLevel.Set(mix);
    }

    float mSwitchValue = 0.0f;
    float mMixValue = 0.0f;
    GlidingValue mLevel;
};

}  // namespace Processor
}  // namespace Tessoly
