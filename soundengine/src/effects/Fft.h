// The engine's own complex FFT: split-radix, in place on interleaved complex floats, power-of-two
// sizes from 2 to 32768, forward and inverse both unscaled. The reverb convolver uses it.
#pragma once

namespace Tessoly {
namespace Processor {

class Fft {
public:
    static constexpr int kMinSize = 2;
    static constexpr int kMaxSize = 32768;

    // True for a power of two from kMinSize to kMaxSize.
    static bool IsValidSize(int size);

    // data holds `size` complex values as re, im, re, im, ...; an invalid size leaves it alone.
    // Forward uses e^(-i...), Inverse e^(+i...); Inverse(Forward(x)) = size * x.
    static void Forward(float* data, int size);
    static void Inverse(float* data, int size);

    // The same for a real signal of `size` samples (4 .. kMaxSize, a power of two), through the
    // complex transform of half the size. data has room for size + 2 floats: ForwardReal turns
    // the samples into the bins 0 .. size / 2 (the rest follow by symmetry), InverseReal turns
    // such bins back into size times the samples.
    static bool IsValidRealSize(int size);
    static void ForwardReal(float* data, int size);
    static void InverseReal(float* data, int size);
};

} // namespace Processor
} // namespace Tessoly
