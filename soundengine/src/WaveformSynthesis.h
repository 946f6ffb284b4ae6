// Band-limited waveforms and the wheel filter with which the tone-wheel tables are filled.
// Every waveform is a running sum computed in double precision; all of them write `length`
// samples plus the guard sample.
#pragma once

#include "soundengine/src/MappedBuffer.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace Processor {

// sin and cos of pi m / L for m = 0 .. 2L - 1, exact zeros where they belong. One table
// serves every waveform of one length.
class SineTable {
public:
    explicit SineTable(uint32_t length);
    uint32_t Length() const { return mLength; }
    // m in [0, 2 length): the second half is the first negated, so only that one is stored.
    double Sin(uint64_t m) const { return m < mLength ? mSin[m] : m == mLength ? 0.0 : -mSin[m - mLength]; }
    double Cos(uint64_t m) const { return m < mLength ? mCos[m] : -mCos[m - mLength]; }

private:
    uint32_t mLength;
    MappedBuffer<double> mSin; // a megabyte for the longest wheels, for a moment
    MappedBuffer<double> mCos;
};

namespace WaveformSynthesis {

// Odd harmonics 1, 3, .. 2M - 1 for a band limit of `limit` Hz at `rate`. Sample i is
// written to out[i x stride].
void Square(const SineTable& sines, double rate, double limit, float* out, uint32_t stride);
// Harmonics 1 .. N - 1.
void Sawtooth(const SineTable& sines, double rate, double limit, float* out, uint32_t stride);
// Pulse of duty 0.25.
void QuarterPulse(const SineTable& sines, double rate, double limit, float* out, uint32_t stride);

// Replaces a periodic table with the steady-state response of a low-pass (time constant
// lowPass) followed by the negated high-pass (highPass), at the table's virtual rate.
void WheelFilter(float* samples, uint32_t length, uint32_t stride, double lowPass, double highPass, double virtualRate);

} // namespace WaveformSynthesis
} // namespace Processor
} // namespace Tessoly
