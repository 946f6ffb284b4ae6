#include "soundengine/src/effects/Fft.h"

#include "soundengine/src/effects/ReverbVectors.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Tessoly {
namespace Processor {
namespace {

using ReverbVectors::Float4;
using ReverbVectors::Load4;
using ReverbVectors::Store4;
using ReverbVectors::SwapParts;

constexpr int kLog2Max = 15;
static_assert((1 << kLog2Max) == Fft::kMaxSize, "largest size");

// Twiddles of every stage size n2 = 4 .. kMaxSize, laid out for the vector butterflies: for
// j < n2 / 4 the angle a = 2 pi j / n2 gives cos a twice in C1 and (sin a, -sin a) in S1, and
// the same for 3a in C3 and S3. Built once per process on first use; the function-local static
// makes concurrent first uses safe.
struct Twiddles {
    std::vector<float> mC1, mS1, mC3, mS3;
    size_t mOffset[kLog2Max + 1] = {};  // floats before the tables of size 2^k
    // The bit-reversal permutation of each size as its list of swaps (i < j): no unpredictable
    // branch per element.
    std::vector<uint16_t> mSwaps[kLog2Max + 1];
    // cos and sin of 2 pi k / kMaxSize for k <= kMaxSize / 4, for the real transforms' split.
    std::vector<float> mRealCos, mRealSin;

    Twiddles()
    {
        for (int k = 0; k <= Fft::kMaxSize / 4; ++k) {
            const double a = 2.0 * 3.14159265358979323846 * k / Fft::kMaxSize;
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
                const double a = 2.0 * 3.14159265358979323846 * j / n2;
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
// w = e^(-/+ 2 pi i j / n2) for the forward / inverse transform.
template <bool kInverse>
void LButterflies(float* z, int n4, const float* c1, const float* s1, const float* c3, const float* s3)
{
    float* q0 = z;
    float* q1 = z + 2 * n4;
    float* q2 = z + 4 * n4;
    float* q3 = z + 6 * n4;
    const Float4 flip = {1.0f, -1.0f, 1.0f, -1.0f};
    for (int j = 0; j < n4; j += 2) {
        const int at = 2 * j;
        const Float4 z0 = Load4(q0 + at), z1 = Load4(q1 + at), z2 = Load4(q2 + at), z3 = Load4(q3 + at);
        const Float4 a = z0 - z2;
        const Float4 b = z1 - z3;
        Store4(q0 + at, z0 + z2);
        Store4(q1 + at, z1 + z3);
        const Float4 ib = SwapParts(b) * flip;  // (b_im, -b_re) = -i b
        const Float4 u = kInverse ? a - ib : a + ib;
        const Float4 v = kInverse ? a + ib : a - ib;
        const Float4 w1r = Load4(c1 + at), w1i = Load4(s1 + at), w3r = Load4(c3 + at), w3i = Load4(s3 + at);
        // u * conj(w) = u c + swap(u) (s, -s); u * w = u c - swap(u) (s, -s).
        if (kInverse) {
            Store4(q2 + at, u * w1r - SwapParts(u) * w1i);
            Store4(q3 + at, v * w3r - SwapParts(v) * w3i);
        } else {
            Store4(q2 + at, u * w1r + SwapParts(u) * w1i);
            Store4(q3 + at, v * w3r + SwapParts(v) * w3i);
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
void Transform(float* data, int n)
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
                else
                    LButterflies<kInverse>(data + 2 * i0, n4, c1, s1, c3, s3);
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
            const Float4 v = Load4(z);
            const Float4 swapped = __builtin_shufflevector(v, v, 2, 3, 0, 1);
            const Float4 sign = {1.0f, 1.0f, -1.0f, -1.0f};
            Store4(z, swapped + v * sign);  // (z0 + z1, z0 - z1)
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

}  // namespace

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
        const float wi = -tw.mRealSin[static_cast<size_t>(k * stride)];  // w = e^(-2 pi i k / size)
        float* p = data + 2 * k;
        float* q = data + 2 * (m - k);
        const float ar = p[0], ai = p[1];
        const float br = q[0], bi = -q[1];  // conj of bin m - k
        if (!kInverse) {
            const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
            const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);  // (a - b) / 2i
            const float tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;  // w O
            p[0] = er + tr;
            p[1] = ei + ti;
            q[0] = er - tr;  // conj(E - w O)
            q[1] = -(ei - ti);
        } else {
            const float er = ar + br, ei = ai + bi;
            const float dr = ar - br, di = ai - bi;
            const float or_ = dr * wr + di * wi, oi = di * wr - dr * wi;  // D conj(w)
            // Z[k] = E + i O, Z[m - k] = conj(E) + i conj(O)
            p[0] = er - oi;
            p[1] = ei + or_;
            q[0] = er + oi;
            q[1] = -ei + or_;
        }
    }
}

bool Fft::IsValidSize(int size)
{
    return size >= kMinSize && size <= kMaxSize && (size & (size - 1)) == 0;
}

void Fft::Forward(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        Transform<false>(data, size);
}

void Fft::Inverse(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        Transform<true>(data, size);
}

bool Fft::IsValidRealSize(int size)
{
    return size >= 2 * kMinSize && IsValidSize(size);
}

void Fft::ForwardReal(float* data, int size)
{
    if (data == nullptr || !IsValidRealSize(size))
        return;
    Transform<false>(data, size / 2);
    SplitReal<false>(data, size);
}

void Fft::InverseReal(float* data, int size)
{
    if (data == nullptr || !IsValidRealSize(size))
        return;
    SplitReal<true>(data, size);
    Transform<true>(data, size / 2);
}

}  // namespace Processor
}  // namespace Tessoly
