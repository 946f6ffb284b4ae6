// Speaker type 2 of the effect chain, a guitar-amplifier model: input gain, three-band preamp,
// a tone stack per channel, cabinet and microphone convolution, peak limiter, comb reverb and
// output volume. Set up (allocating) through the constructor and SetAmplifierRate; processing
// allocates nothing.
#pragma once

#include "soundengine/src/effects/AmplifierReverb.h"
#include "soundengine/src/effects/CabinetConvolver.h"
#include "soundengine/src/effects/Preamp.h"
#include "soundengine/src/effects/ToneStack.h"

namespace Tessoly {
namespace Processor {

class Amplifier {
public:
    // The settings the engine's parameters write, each 0 to 1.
    enum class Setting {
        Drive,   // AmpDrive
        Volume,  // AmpVol
        Reverb,  // AmpReverb
        Low,     // AmpLow
        Mid,     // AmpMid
        High,    // AmpHigh
        Cabinet, // AmpCab and AmpMic combined, see CabinetSetting
    };

    explicit Amplifier(float rate = 44100.0f);

    // Every rate change; allocates (cabinet FFT set-ups, comb buffers at high rates).
    void SetAmplifierRate(float rate);
    // Values are limited to 0..1.
    void SetAmplifierSetting(Setting setting, float value);
    // When the amplifier is chosen: clears the convolvers, tone stacks, preamp, limiter and the
    // comb reverb (so an old tail is not replayed).
    void ResetAmplifier();
    // In place on both channels.
    void ProcessAmplifier(float* left, float* right, int count);

    // Both off until the engine's Initialize switches them on. In mono only the left convolver
    // runs and the right channel takes its result.
    void SetCabinetEnabled(bool enabled) { mCabinetEnabled = enabled; }
    void SetCabinetStereo(bool stereo) { mCabinetStereo = stereo; }

    // Slot = 4 * cabinet + microphone, each int(4x) limited to 0..3.
    static int CabinetSlot(float ampCab, float ampMic);
    // The cabinet setting whose int(15 * s) gives the slot back.
    static float CabinetSetting(int slot);

    float Rate() const { return mRate; }
    const CabinetConvolver& Cabinet(int channel) const { return channel == 0 ? mCabinetLeft : mCabinetRight; }
    const ToneStack& Stack(int channel) const { return channel == 0 ? mStackLeft : mStackRight; }
    const Preamp& PreampStage() const { return mPreamp; }
    const AmplifierReverb& Reverb() const { return mReverb; }
    float InputGain() const { return mInputGain; }
    float OutputGain() const { return mOutputGain; }
    double LimiterEnvelope() const { return mEnvelope; }

private:
    // A per-call glide: v = (v * b + target) / (b + 1), b = 10.
    struct SettingSmoother {
        float mValue = 0.0f;
        float mTarget = 0.0f;
        float Step()
        {
            mValue = (mValue * 10.0f + mTarget) * (1.0f / 11.0f);
            return mValue;
        }
    };

    void UpdateControls();

    float mRate = 44100.0f;
    SettingSmoother mDrive, mVolume, mReverbMix, mLow, mMid, mHigh;
    float mCabinetSetting = 0.0f;
    float mInputGain = 0.0f, mOutputGain = 0.0f;

    Preamp mPreamp;
    ToneStack mStackLeft, mStackRight;
    CabinetConvolver mCabinetLeft, mCabinetRight;
    bool mCabinetEnabled = false, mCabinetStereo = false;
    AmplifierReverb mReverb;

    double mEnvelope = 0.0;
    double mAttack = 0.0, mRelease = 0.0;
};

} // namespace Processor
} // namespace Tessoly
