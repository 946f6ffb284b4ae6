// Four-float and two-double vectors (GCC and Clang vector extensions, plain SSE on x86-64) for
// the reverb's inner loops, which the compiler would not vectorise on its own: floating-point
// sums keep their order unless told otherwise, and interleaved complex data needs shuffles.
#pragma once

#include <cstring>

namespace Tessoly {
namespace Processor {
namespace ReverbVectors {

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float2 __attribute__((vector_size(8)));
typedef double Double2 __attribute__((vector_size(16)));

inline Float4 Load4(const float* p)
{
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

inline Double2 Load2AsDouble(const float* p)
{
    Float2 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Double2);
}

// (re, im) pairs exchanged: (a, b, c, d) -> (b, a, d, c).
inline Float4 SwapParts(Float4 v) { return __builtin_shufflevector(v, v, 1, 0, 3, 2); }

// Spectra in split form: the real parts of `padded` bins (a multiple of four), then their
// imaginary parts. Bins beyond the `bins` that exist are zero.
inline int PaddedBins(int bins) { return (bins + 3) / 4 * 4; }

inline void ToSplit(const float* interleaved, int bins, int padded, float* split)
{
    for (int k = 0; k < bins; ++k) {
        split[k] = interleaved[2 * k];
        split[padded + k] = interleaved[2 * k + 1];
    }
    for (int k = bins; k < padded; ++k)
        split[k] = split[padded + k] = 0.0f;
}

inline void ToInterleaved(const float* split, int bins, int padded, float* interleaved)
{
    for (int k = 0; k < bins; ++k) {
        interleaved[2 * k] = split[k];
        interleaved[2 * k + 1] = split[padded + k];
    }
}

// y += x * h over `padded` bins in split form.
inline void SplitMultiplyAdd(float* y, const float* x, const float* h, int padded)
{
    float* yi = y + padded;
    const float* xi = x + padded;
    const float* hi = h + padded;
    for (int k = 0; k < padded; k += 4) {
        const Float4 ar = Load4(x + k), ai = Load4(xi + k), br = Load4(h + k), bi = Load4(hi + k);
        Store4(y + k, Load4(y + k) + ar * br - ai * bi);
        Store4(yi + k, Load4(yi + k) + ar * bi + ai * br);
    }
}

}  // namespace ReverbVectors
}  // namespace Processor
}  // namespace Tessoly
