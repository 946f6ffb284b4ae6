// The passive bass/mid/treble tone stack of the amplifier: a third-order analog filter discretised
// with the bilinear transform, run in transposed direct form II in double precision.
#pragma once

namespace Tessoly {
namespace Processor {

class ToneStack {
public:
    explicit ToneStack(double rate = 44100.0);

    // Sets c = 2 * rate, clears the states and recomputes the coefficients.
    void SetSampleRate(double rate);
    // Controls 0 to 1 (limited here); each setter recomputes the coefficients.
    void SetLow(double low);
    void SetMid(double mid);
    void SetTreble(double treble);
    void Reset();

    double ProcessSample(double x)
    {
        const double y = mB[0] * x + mS[0];
        mS[0] = mB[1] * x + mS[1] - mA[0] * y;
        mS[1] = mB[2] * x + mS[2] - mA[1] * y;
        mS[2] = mB[3] * x - mA[2] * y;
        return y;
    }

    double Low() const { return mLow; }
    double Mid() const { return mMid; }
    double Treble() const { return mTreble; }

private:
    void Recompute();

    double mC;
    double mLow = 0.5, mMid = 0.5, mTreble = 0.5;
    double mB[4] = {}; // B0..B3 over A0
    double mA[3] = {}; // A1..A3 over A0
    double mS[3] = {};
};

} // namespace Processor
} // namespace Tessoly
