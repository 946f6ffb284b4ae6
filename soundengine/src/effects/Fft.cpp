#include "soundengine/src/effects/Fft.h"

#include <cmath>
#include <utility>

namespace Tessoly {
namespace Processor {
namespace {

// Twiddles for the largest size, shared by every size through a stride. Built once per process
// on first use; the function-local static makes concurrent first uses safe.
struct Twiddles {
    static constexpr int kCount = Fft::kMaxSize / 4;
    float mCos1[kCount];
    float mSin1[kCount];
    float mCos3[kCount];
    float mSin3[kCount];

    Twiddles()
    {
        const double step = 2.0 * 3.14159265358979323846 / Fft::kMaxSize;
        for (int i = 0; i < kCount; ++i) {
            const double a = step * i;
            mCos1[i] = static_cast<float>(std::cos(a));
            mSin1[i] = static_cast<float>(std::sin(a));
            mCos3[i] = static_cast<float>(std::cos(3.0 * a));
            mSin3[i] = static_cast<float>(std::sin(3.0 * a));
        }
    }
};

const Twiddles& GetTwiddles()
{
    static const Twiddles tables;
    return tables;
}

// Split-radix decimation in frequency with L-shaped butterflies, then the bit-reversal
// permutation. x and y are the real and imaginary parts, both with a stride of two floats;
// exchanging them turns the forward transform into the unscaled inverse.
void Transform(float* x, float* y, int n)
{
    const Twiddles& tw = GetTwiddles();
    int m = 0;
    while ((1 << m) < n)
        ++m;

    int n2 = 2 * n;
    for (int k = 1; k < m; ++k) {
        n2 /= 2;
        const int n4 = n2 / 4;
        const int stride = Fft::kMaxSize / n2;
        for (int j = 0; j < n4; ++j) {
            const float cc1 = tw.mCos1[j * stride];
            const float ss1 = tw.mSin1[j * stride];
            const float cc3 = tw.mCos3[j * stride];
            const float ss3 = tw.mSin3[j * stride];
            int is = j;
            int id = 2 * n2;
            while (is < n - 1) {
                for (int i0 = is; i0 < n - 1; i0 += id) {
                    const int i1 = i0 + n4;
                    const int i2 = i1 + n4;
                    const int i3 = i2 + n4;
                    float r1 = x[2 * i0] - x[2 * i2];
                    x[2 * i0] += x[2 * i2];
                    float r2 = x[2 * i1] - x[2 * i3];
                    x[2 * i1] += x[2 * i3];
                    const float s1 = y[2 * i0] - y[2 * i2];
                    y[2 * i0] += y[2 * i2];
                    float s2 = y[2 * i1] - y[2 * i3];
                    y[2 * i1] += y[2 * i3];
                    const float s3 = r1 - s2;
                    r1 += s2;
                    s2 = r2 - s1;
                    r2 += s1;
                    x[2 * i2] = r1 * cc1 - s2 * ss1;
                    y[2 * i2] = -s2 * cc1 - r1 * ss1;
                    x[2 * i3] = s3 * cc3 + r2 * ss3;
                    y[2 * i3] = r2 * cc3 - s3 * ss3;
                }
                is = 2 * id - n2 + j;
                id *= 4;
            }
        }
    }

    int is = 0;
    int id = 4;
    while (is < n - 1) {
        for (int i0 = is; i0 < n; i0 += id) {
            const int i1 = i0 + 1;
            const float xr = x[2 * i0];
            x[2 * i0] = xr + x[2 * i1];
            x[2 * i1] = xr - x[2 * i1];
            const float yr = y[2 * i0];
            y[2 * i0] = yr + y[2 * i1];
            y[2 * i1] = yr - y[2 * i1];
        }
        is = 2 * id - 2;
        id *= 4;
    }

    for (int i = 0, j = 0; i < n - 1; ++i) {
        if (i < j) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(y[2 * i], y[2 * j]);
        }
        int bit = n >> 1;
        while (bit <= j) {
            j -= bit;
            bit >>= 1;
        }
        j += bit;
    }
}

}  // namespace

bool Fft::IsValidSize(int size)
{
    return size >= kMinSize && size <= kMaxSize && (size & (size - 1)) == 0;
}

void Fft::Forward(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        Transform(data, data + 1, size);
}

void Fft::Inverse(float* data, int size)
{
    if (data != nullptr && IsValidSize(size))
        Transform(data + 1, data, size);
}

}  // namespace Processor
}  // namespace Tessoly
