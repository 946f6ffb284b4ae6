#include "soundengine/src/effects/Fft.h"

#include "soundengine/src/MathConstants.h"
#include "soundengine/src/effects/ReverbVectors.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace {

using ReverbVectors::At4;
using ReverbVectors::At8;
using ReverbVectors::Float4;
using ReverbVectors::Float8;

constexpr int kLog2Max = 15;
static_assert((1 << kLog2Max) == Fft::kMaxSize, "largest size");

// Twiddles of every stage size n2 = 4 .. kMaxSize, laid out for the vector butterflies: for
// j < n2 / 4 the angle a = 2 pi j / n2 gives cos a twice in C1 and (sin a, -sin a) in S1, and
// the same for 3a in C3 and S3. Built once per process on first use; the function-local static
// makes concurrent first uses safe.
struct Twiddles {
    std::vector<float> mC1, mS1, mC3, mS3;
    size_t mOffset[kLog2Max + 1] = {}; // floats before the tables of size 2^k
    // The bit-reversal permutation of each size as its list of swaps (i < j): no unpredictable
    // branch per element.
    std::vector<uint16_t> mSwaps[kLog2Max + 1];
    // cos and sin of 2 pi k / kMaxSize for k <= kMaxSize / 4, for the real transforms' split.
    std::vector<float> mRealCos, mRealSin;

    Twiddles()
    {
        for (int k = 0; k <= Fft::kMaxSize / 4; ++k) {
            const double a = 2.0 * kPi * k / Fft::kMaxSize;
            mRealCos.push_back(static_cast<float>(std::cos(a)));
            mRealSin.push_back(static_cast<float>(std::sin(a)));
        }
        for (int bits = 1; bits <= kLog2Max; ++bits) {
            for (uint32_t i = 0; i < (1u << bits); ++i) {
                uint32_t j = 0;
                for (int b = 0; b < bits; ++b)
                    j |= ((i >> b) & 1u) << (bits - 1 - b);
                if (i < j) {
                    mSwaps[bits].push_back(static_cast<uint16_t>(i));
                    mSwaps[bits].push_back(static_cast<uint16_t>(j));
                }
            }
        }
        size_t total = 0;
        for (int k = 2; k <= kLog2Max; ++k) {
            mOffset[k] = total;
            total += 2 * static_cast<size_t>((1 << k) / 4);
        }
        mC1.resize(total);
        mS1.resize(total);
        mC3.resize(total);
        mS3.resize(total);
        for (int k = 2; k <= kLog2Max; ++k) {
            const int n2 = 1 << k;
            for (int j = 0; j < n2 / 4; ++j) {
                const double a = 2.0 * kPi * j / n2;
                const size_t at = mOffset[k] + 2 * static_cast<size_t>(j);
                mC1[at] = mC1[at + 1] = static_cast<float>(std::cos(a));
                mS1[at] = static_cast<float>(std::sin(a));
                mS1[at + 1] = -mS1[at];
                mC3[at] = mC3[at + 1] = static_cast<float>(std::cos(3.0 * a));
                mS3[at] = static_cast<float>(std::sin(3.0 * a));
                mS3[at + 1] = -mS3[at];
            }
        }
    }
};

const Twiddles& GetTwiddles()
{
    static const Twiddles tables;
    return tables;
}

// One L-shaped butterfly over n4 complex values of each quarter of a block of n2 starting at z:
// a = z0 - z2 and b = z1 - z3; z0 += z2, z1 += z3; z2 = (a -/+ ib) w, z3 = (a +/- ib) w^3 with
// w = e^(-/+ 2 pi i j / n2) for the forward / inverse transform. V holds two or four complex
// values; n4 is a multiple of that.
// Two or four complex values at a time, read and written in place.
struct Lanes4 {
    using V = Float4;
    static constexpr int kFloats = 4;
    static ReverbVectors::Float4Slot& At(float* p) { return At4(p); }
    static const ReverbVectors::Float4Slot& At(const float* p) { return At4(p); }
};

struct Lanes8 {
    using V = Float8;
    static constexpr int kFloats = 8;
    static ReverbVectors::Float8Slot& At(float* p) { return At8(p); }
    static const ReverbVectors::Float8Slot& At(const float* p) { return At8(p); }
};

template <bool kInverse, typename Lanes>
inline void LButterflies(float* z, int n4, const float* c1, const float* s1, const float* c3, const float* s3)
{
    using V = typename Lanes::V;
    constexpr int kFloats = Lanes::kFloats;
    float* q0 = z;
    float* q1 = z + 2 * n4;
    float* q2 = z + 4 * n4;
    float* q3 = z + 6 * n4;
    V flip = {};
    for (int k = 0; k < kFloats; ++k)
        flip[k] = k % 2 == 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 2 * n4; i += kFloats) {
        const V z0 = Lanes::At(q0 + i), z1 = Lanes::At(q1 + i), z2 = Lanes::At(q2 + i), z3 = Lanes::At(q3 + i);
        const V a = z0 - z2;
        const V b = z1 - z3;
        Lanes::At(q0 + i) = z0 + z2;
        Lanes::At(q1 + i) = z1 + z3;
        V sb, su, sv;
        if constexpr (kFloats == 4)
            sb = __builtin_shufflevector(b, b, 1, 0, 3, 2);
        else
            sb = __builtin_shufflevector(b, b, 1, 0, 3, 2, 5, 4, 7, 6);
        const V ib = sb * flip; // (b_im, -b_re) = -i b
        const V u = kInverse ? a - ib : a + ib;
        const V v = kInverse ? a + ib : a - ib;
        if constexpr (kFloats == 4) {
            su = __builtin_shufflevector(u, u, 1, 0, 3, 2);
            sv = __builtin_shufflevector(v, v, 1, 0, 3, 2);
        } else {
            su = __builtin_shufflevector(u, u, 1, 0, 3, 2, 5, 4, 7, 6);
            sv = __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
        }
        const V w1r = Lanes::At(c1 + i), w1i = Lanes::At(s1 + i);
        const V w3r = Lanes::At(c3 + i), w3i = Lanes::At(s3 + i);
        // u * conj(w) = u c + swap(u) (s, -s); u * w = u c - swap(u) (s, -s).
        if (kInverse) {
            Lanes::At(q2 + i) = u * w1r - su * w1i;
            Lanes::At(q3 + i) = v * w3r - sv * w3i;
        } else {
            Lanes::At(q2 + i) = u * w1r + su * w1i;
            Lanes::At(q3 + i) = v * w3r + sv * w3i;
        }
    }
}

// The size-4 L-butterfly (all twiddles 1).
template <bool kInverse>
void LButterfly4(float* z)
{
    const float ar = z[0] - z[4], ai = z[1] - z[5];
    const float br = z[2] - z[6], bi = z[3] - z[7];
    z[0] += z[4];
    z[1] += z[5];
    z[2] += z[6];
    z[3] += z[7];
    // forward: z2 = a - i b, z3 = a + i b; inverse the other way round
    const float s = kInverse ? -1.0f : 1.0f;
    z[4] = ar + s * bi;
    z[5] = ai - s * br;
    z[6] = ar - s * bi;
    z[7] = ai + s * br;
}

// Split-radix decimation in frequency: each stage splits a block of n2 into a half of n2 / 2 and
// two quarters of n2 / 4 multiplied by their twiddles (the L-shaped butterfly); the blocks of a
// stage start where the split of the stage before left them. Then the length-2 butterflies and
// the bit-reversal permutation.
template <bool kInverse>
inline __attribute__((always_inline)) void Transform(float* data, int n)
{
    const Twiddles& tw = GetTwiddles();
    int m = 0;
    while ((1 << m) < n)
        ++m;

    int n2 = 2 * n;
    for (int k = 1; k < m; ++k) {
        n2 /= 2;
        const int n4 = n2 / 4;
        const int log2n2 = m - k + 1;
        const size_t offset = tw.mOffset[log2n2];
        const float* c1 = tw.mC1.data() + offset;
        const float* s1 = tw.mS1.data() + offset;
        const float* c3 = tw.mC3.data() + offset;
        const float* s3 = tw.mS3.data() + offset;
        int is = 0;
        int id = 2 * n2;
        while (is < n - 1) {
            for (int i0 = is; i0 < n - 1; i0 += id) {
                if (n4 == 1)
                    LButterfly4<kInverse>(data + 2 * i0);
                else if (n4 == 2)
                    LButterflies<kInverse, Lanes4>(data + 2 * i0, n4, c1, s1, c3, s3);
                else
                    LButterflies<kInverse, Lanes8>(data + 2 * i0, n4, c1, s1, c3, s3);
            }
            is = 2 * id - n2;
            id *= 4;
        }
    }

    int is = 0;
    int id = 4;
    while (is < n - 1) {
        for (int i0 = is; i0 < n; i0 += id) {
            float* z = data + 2 * i0;
            const Float4 v = At4(z);
            const Float4 swapped = __builtin_shufflevector(v, v, 2, 3, 0, 1);
            const Float4 sign = {1.0f, 1.0f, -1.0f, -1.0f};
            At4(z) = swapped + v * sign; // (z0 + z1, z0 - z1)
        }
        is = 2 * id - 2;
        id *= 4;
    }

    const std::vector<uint16_t>& swaps = tw.mSwaps[m];
    for (size_t s = 0; s < swaps.size(); s += 2) {
        float* a = data + 2 * swaps[s];
        float* b = data + 2 * swaps[s + 1];
        uint64_t va, vb;
        std::memcpy(&va, a, sizeof va);
        std::memcpy(&vb, b, sizeof vb);
        std::memcpy(a, &vb, sizeof vb);
        std::memcpy(b, &va, sizeof va);
    }
}

ZEM_REVERB_FAST_PATH void ForwardTransform(float* data, int n) { Transform<false>(data, n); }
ZEM_REVERB_FAST_PATH void InverseTransform(float* data, int n) { Transform<true>(data, n); }

} // namespace

// The split between the half-size complex transform of z[n] = x[2n] + i x[2n + 1] and the
// bins of x, for the pair of bins k and m - k at once (m = half the real size). With the
// twiddle w = e^(-2 pi i k / size): forward X[k] = E + w O and X[m - k] = conj(E - w O), where
// E = (Z[k] + conj(Z[m - k])) / 2 and O = (Z[k] - conj(Z[m - k])) / 2i; the inverse undoes it
// (without the halving, so that the result is size times the signal).
template <bool kInverse>
void SplitReal(float* data, int size)
{
    const Twiddles& tw = GetTwiddles();
    const int m = size / 2;
    const int stride = Fft::kMaxSize / size;
    if (kInverse) {
        const float x0 = data[0], xm = data[2 * m];
        data[0] = x0 + xm;
        data[1] = x0 - xm;
    } else {
        const float zr = data[0], zi = data[1];
        data[0] = zr + zi;
        data[1] = 0.0f;
        data[2 * m] = zr - zi;
        data[2 * m + 1] = 0.0f;
    }
    for (int k = 1; k <= m / 2; ++k) {
        const float wr = tw.mRealCos[static_cast<size_t>(k * stride)];
        const float wi = -tw.mRealSin[static_cast<size_t>(k * stride)]; // w = e^(-2 pi i k / size)
        float* p = data + 2 * k;
        float* q = data + 2 * (m - k);
        const float ar = p[0], ai = p[1];
        const float br = q[0], bi = -q[1]; // conj of bin m - k
        if (!kInverse) {
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
            const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);   // (a - b) / 2i
            const float tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_; // w O
            p[0] = er + tr;
            p[1] = ei + ti;
            q[0] = er - tr; // conj(E - w O)
            q[1] = -(ei - ti);
        } else {
            const float er = ar + br, ei = ai + bi;
            const float dr = ar - br, di = ai - bi;
            const float or_ = dr * wr + di * wi, oi = di * wr - dr * wi; // D conj(w)
            // Z[k] = E + i O, Z[m - k] = conj(E) + i conj(O)
            p[0] = er - oi;
            p[1] = ei + or_;
            q[0] = er + oi;
            q[1] = -ei + or_;
        }
    }
}

bool Fft::IsValidSize(int size) { return size >= kMinSize && size <= kMaxSize && (size & (size - 1)) == 0; }

void Fft::Forward(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        ForwardTransform(data, size);
}

void Fft::Inverse(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        InverseTransform(data, size);
}

bool Fft::IsValidRealSize(int size) { return size >= 2 * kMinSize && IsValidSize(size); }

void Fft::ForwardReal(float* data, int size)
{
    if (data == nullptr || !IsValidRealSize(size))
        return;
    ForwardTransform(data, size / 2);
    SplitReal<false>(data, size);
}

void Fft::InverseReal(float* data, int size)
{
    if (data == nullptr || !IsValidRealSize(size))
        return;
    SplitReal<true>(data, size);
    InverseTransform(data, size / 2);
}

} // namespace Processor
} // namespace Tessoly
