// One channel's loudspeaker cabinet and microphone: overlap-add convolution with one of the sixteen
// cabinet responses in 32-sample blocks (the wet path is exactly 32 samples late), then a fixed
// treble lift. The response spectra are computed once per process and shared by every instance.
#pragma once

#include <kiss_fftr.h>

#include <vector>

namespace Tessoly {
namespace Processor {

class CabinetConvolver {
public:
    static constexpr int kBlock = 32;
    static constexpr int kSlotCount = 16;
    static constexpr float kLongRate = 76000.0f; // from here on the long responses are used

    explicit CabinetConvolver(float rate = 44100.0f);
    ~CabinetConvolver();
    CabinetConvolver(const CabinetConvolver&) = delete;
    CabinetConvolver& operator=(const CabinetConvolver&) = delete;

    // Prepares the slots for the rate (short responses below 76 kHz, long ones otherwise) and selects
    // the current slot again. Allocates: never while processing.
    void SetCabinetRate(float rate);
    // Limits the slot to 0..15, makes its spectrum current and sets its gain.
    void SelectCabinetSlot(int slot);
    // Wet and dry settings; the factors applied are twice these.
    void SetCabinetMix(float wet, float dry);
    // Clears every buffer of the convolution; positions and the treble lift stay.
    void ClearCabinet();
    // In place; allocates nothing.
    void ProcessCabinet(float* buffer, int count);

    int Slot() const { return mSlot; }
    float Gain() const { return mGain; }
    int FftSize() const { return mN; }
    float Rate() const { return mRate; }
    bool Started() const { return mStarted; }
    // The shared spectrum of a slot for the current rate (FftSize() / 2 + 1 bins).
    const kiss_fft_cpx* SlotSpectrum(int slot) const;

    // Slot gain before the 1/N and the high-rate halving, as the mix of the responses wants it.
    static float SlotLevel(int slot);

private:
    void CompleteBlock();

    float mRate = 0.0f;
    int mN = 0;
    int mSlot = 0;
    float mGain = 0.0f;
    float mWet = 1.6f, mDry = 0.0f;
    const std::vector<kiss_fft_cpx>* mSpectra = nullptr; // shared, one run of N/2+1 bins per slot
    const kiss_fft_cpx* mCurrent = nullptr;

    // Per instance: KissFFT keeps scratch space inside its set-up, so set-ups cannot be shared.
    kiss_fftr_cfg mForward = nullptr;
    kiss_fftr_cfg mInverse = nullptr;

    std::vector<float> mInput;       // N: 32 collected samples, then zeros
    std::vector<kiss_fft_cpx> mWork; // N/2 + 1
    std::vector<float> mOutput;      // N
    std::vector<float> mTail;        // N - 32
    float mReady[kBlock] = {};
    int mPosition = 0; // shared by input and output, so the latency is one block
    bool mStarted = false;

    float mLift = 0.0f; // treble lift low-pass state
    float mLiftCoefficient;
};

} // namespace Processor
} // namespace Tessoly
