// Small float and double vectors (GCC and Clang vector extensions) for the reverb's inner loops,
// which the compiler would not vectorise on its own: floating-point sums keep their order unless
// told otherwise, and interleaved complex data needs shuffles. The 32-byte types become one AVX
// register in the functions built for AVX2 (ZEM_REVERB_FAST_PATH) and two SSE registers else.
#pragma once

namespace Tessoly {
namespace Processor {
namespace ReverbVectors {

// Hot loops are built twice, for AVX2 and for the plain x86-64 baseline, and the loader picks
// the one the processor runs (function multi-versioning).
#ifndef ZEM_REVERB_FAST_PATH
#if defined(__x86_64__)
#define ZEM_REVERB_FAST_PATH __attribute__((target_clones("avx2", "default")))
#else
#define ZEM_REVERB_FAST_PATH
#endif
#endif

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef double Double4 __attribute__((vector_size(32)));

// The same at any float alignment and allowed to alias the plain arrays they are read from.
// Access goes through references, so that no vector is passed by value across a call: the
// calling convention of 32-byte vectors differs between AVX and plain code.
typedef float Float4Slot __attribute__((vector_size(16), aligned(4), may_alias));
typedef float Float8Slot __attribute__((vector_size(32), aligned(4), may_alias));
typedef double Double4Slot __attribute__((vector_size(32), aligned(8), may_alias));

inline Float4Slot& At4(float* p) { return *reinterpret_cast<Float4Slot*>(p); }
inline const Float4Slot& At4(const float* p) { return *reinterpret_cast<const Float4Slot*>(p); }
inline Float8Slot& At8(float* p) { return *reinterpret_cast<Float8Slot*>(p); }
inline const Float8Slot& At8(const float* p) { return *reinterpret_cast<const Float8Slot*>(p); }
inline Double4Slot& At4(double* p) { return *reinterpret_cast<Double4Slot*>(p); }
inline const Double4Slot& At4(const double* p) { return *reinterpret_cast<const Double4Slot*>(p); }

// Spectra in split form: the real parts of `padded` bins (a multiple of eight), then their
// imaginary parts. Bins beyond the `bins` that exist are zero.
inline int PaddedBins(int bins) { return (bins + 7) / 8 * 8; }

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

} // namespace ReverbVectors
} // namespace Processor
} // namespace Tessoly
