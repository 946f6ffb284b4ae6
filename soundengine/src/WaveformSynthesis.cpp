#include "soundengine/src/WaveformSynthesis.h"

#include "soundengine/src/MathConstants.h"

#include <cmath>

namespace Tessoly {
namespace Processor {
namespace {

constexpr double kSqrtHalf = 0.70710678118654752440;

// Harmonic counts of the band limit: N = ceil(rate / 2x), M = ceil(rate / 4x - 0.5).
uint64_t HarmonicsN(double rate, double limit) { return static_cast<uint64_t>(std::ceil(rate / (2.0 * limit))); }
uint64_t HarmonicsM(double rate, double limit) { return static_cast<uint64_t>(std::ceil(rate / (4.0 * limit) - 0.5)); }

// Advances an index into the 2L-periodic sine table.
inline void Step(uint64_t& m, uint64_t step, uint64_t period)
{
    m += step;
    if (m >= period)
        m -= period;
}

} // namespace

// Only a quarter of the period is evaluated; the rest follows by symmetry, so the zeros of
// sin at 0 and pi are exact and the table costs L / 2 calls of the library's sine.
SineTable::SineTable(uint32_t length) : mLength(length), mSin(length), mCos(length)
{
    const uint64_t L = length;
    for (uint64_t m = 0; 2 * m <= L; ++m) {
        const double angle = kPi * static_cast<double>(m) / static_cast<double>(L);
        const double s = m == 0 ? 0.0 : std::sin(angle);
        const double c = m == 0 ? 1.0 : std::cos(angle);
        if (m < L) {
            mSin[m] = s;
            mCos[m] = c;
        }
        if (m > 0) {
            mSin[L - m] = s;
            mCos[L - m] = -c;
        }
    }
}

namespace WaveformSynthesis {

// sin(2M 2 pi t) / sin(2 pi t) summed over the period: a square of odd harmonics.
void Square(const SineTable& sines, double rate, double limit, float* out, uint32_t stride)
{
    const uint64_t L = sines.Length();
    const uint64_t period = 2 * L;
    const double M = static_cast<double>(HarmonicsM(rate, limit));
    const uint64_t kernelStep = (4 * HarmonicsM(rate, limit)) % period;
    const double half = L / 2.0;
    double s = 0.0;
    uint64_t base = 0, kernel = 0;
    for (uint64_t i = 0; i < L; ++i) {
        double term;
        if (i == 0 || 2 * i == L)
            term = (4 * i < L || 4 * i >= 3 * L) ? 2.0 * M : -2.0 * M;
        else
            term = sines.Sin(kernel) / sines.Sin(base);
        s += term / half;
        out[i * stride] = static_cast<float>(2.0 * (s - 2.0 * M / L));
        Step(base, 2, period);
        Step(kernel, kernelStep, period);
    }
    out[L * stride] = out[0];
}

// D(pi t) / L - 1 / L summed over the period, D(u) = sin((2N - 1) u) / sin(u).
void Sawtooth(const SineTable& sines, double rate, double limit, float* out, uint32_t stride)
{
    const uint64_t L = sines.Length();
    const uint64_t period = 2 * L;
    const uint64_t K = 2 * HarmonicsN(rate, limit) - 1;
    const uint64_t kernelStep = K % period;
    const double M = static_cast<double>(HarmonicsM(rate, limit));
    double s = -2.0 * M / L;
    uint64_t kernel = 0;
    for (uint64_t i = 0; i < L; ++i) {
        const double D = i == 0 ? static_cast<double>(K) : sines.Sin(kernel) / sines.Sin(i);
        s += D / L - 1.0 / L;
        out[i * stride] = static_cast<float>(2.0 * s);
        Step(kernel, kernelStep, period);
    }
    out[L * stride] = out[0];
}

// (D(pi t) - D(pi t + 0.75 pi)) / L summed over the period. The shifted kernel is expanded
// with the angle-sum rule so that it reads the same sine table.
void QuarterPulse(const SineTable& sines, double rate, double limit, float* out, uint32_t stride)
{
    const uint64_t L = sines.Length();
    const uint64_t period = 2 * L;
    const uint64_t K = 2 * HarmonicsN(rate, limit) - 1;
    const uint64_t kernelStep = K % period;
    const double M = static_cast<double>(HarmonicsM(rate, limit));
    // K x 0.75 pi is a multiple of pi / 4; its sine and cosine are exact.
    static const double kEighthSin[8] = {0.0, kSqrtHalf, 1.0, kSqrtHalf, 0.0, -kSqrtHalf, -1.0, -kSqrtHalf};
    static const double kEighthCos[8] = {1.0, kSqrtHalf, 0.0, -kSqrtHalf, -1.0, -kSqrtHalf, 0.0, kSqrtHalf};
    const unsigned eighth = static_cast<unsigned>((3 * K) % 8);
    const double sinShift = kEighthSin[eighth], cosShift = kEighthCos[eighth];
    double s = 0.0;
    uint64_t kernel = 0;
    for (uint64_t i = 0; i < L; ++i) {
        const double direct = i == 0 ? static_cast<double>(K) : sines.Sin(kernel) / sines.Sin(i);
        double shifted;
        if (4 * i == L) {
            shifted = static_cast<double>(K);
        } else {
            const double num = sines.Sin(kernel) * cosShift + sines.Cos(kernel) * sinShift;
            const double den = kSqrtHalf * (sines.Cos(i) - sines.Sin(i));
            shifted = num / den;
        }
        s += (direct - shifted) / L;
        out[i * stride] = static_cast<float>(2.0 * (s - 2.0 * M / L));
        Step(kernel, kernelStep, period);
    }
    out[L * stride] = out[0];
}

// The filter runs P = ceil(5 T2 V / L) warm-up passes over the period and then one pass that
// writes. A pass is affine in the two filter states, so the warm-up is done on the states
// alone: one pass from rest gives the offset, two input-free passes give the matrix, and
// applying the map P times lands exactly where P real passes would.
void WheelFilter(float* samples, uint32_t length, uint32_t stride, double lowPass, double highPass, double virtualRate)
{
    const double a = 1.0 / (lowPass * virtualRate + 1.0);
    const double b = 1.0 / (highPass * virtualRate + 1.0);
    const uint64_t passes = static_cast<uint64_t>(std::ceil(5.0 * highPass * virtualRate / length));

    double by = 0.0, bz = 0.0;
    for (uint32_t i = 0; i < length; ++i) {
        by += (samples[i * stride] - by) * a;
        bz += (by - bz) * b;
    }
    double m11 = 1.0, m21 = 0.0, m22 = 1.0, zeroY = 0.0;
    for (uint32_t i = 0; i < length; ++i) {
        m11 += (0.0 - m11) * a;
        m21 += (m11 - m21) * b;
        m22 += (zeroY - m22) * b;
    }

    double y = samples[(length - 1) * stride];
    double z = y;
    for (uint64_t p = 0; p < passes; ++p) {
        const double ny = m11 * y + by;
        const double nz = m21 * y + m22 * z + bz;
        y = ny;
        z = nz;
    }
    for (uint32_t i = 0; i < length; ++i) {
        y += (samples[i * stride] - y) * a;
        z += (y - z) * b;
        samples[i * stride] = static_cast<float>(z - y);
    }
    samples[length * stride] = samples[0];
}

} // namespace WaveformSynthesis
} // namespace Processor
} // namespace Tessoly
