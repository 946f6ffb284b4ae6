/*
 * Checks the in-place FFT against a plain DFT in double precision, which serves as the independent
 * truth. The complex transforms are compared with it directly. The real-signal transforms are then
 * compared with the complex ones, so they rest on that first check. The remaining tests cover the
 * scale of a round trip, sizes that must be refused, and first use from several threads at once.
 */
#include "soundengine/src/effects/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <thread>
#include <vector>

using Tessoly::Processor::Fft;

namespace {

// Gives `size` complex values as interleaved real and imaginary parts, hence twice as many floats.
// The fixed seed makes a failure repeatable.
std::vector<float> RandomSignal(int size, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> data(2 * static_cast<size_t>(size));
    for (float& v : data)
        v = uniform(random);
    return data;
}

// One bin of the plain DFT in double precision; sign -1 forward, +1 inverse.
std::complex<double> Bin(const std::vector<float>& data, int size, int k, int sign)
{
    std::complex<double> sum = 0.0;
    for (int n = 0; n < size; ++n) {
        // Reducing k * n modulo size keeps the angle under one turn, so large products cost no
        // precision. With size 8, k 3 and n 5, 15 % 8 = 7, or seven eighths of a turn.
        const double angle = sign * 2.0 * M_PI * (static_cast<long>(k) * n % size) / size;
        sum += std::complex<double>(data[2 * n], data[2 * n + 1]) * std::polar(1.0, angle);
    }
    return sum;
}

// Every bin for small sizes; for the large ones a spread of bins (a full DFT takes too long).
void ExpectMatchesDft(int size, bool inverse)
{
    const std::vector<float> input = RandomSignal(size, 1000u + static_cast<unsigned>(size));
    std::vector<float> data = input;
    if (inverse)
        Fft::Inverse(data.data(), size);
    else
        Fft::Forward(data.data(), size);
    // Above 1024 at most 61 bins are checked: size 2048 gives step 2048 / 61 + 1 = 34.
    const int step = size <= 1024 ? 1 : size / 61 + 1;
    // Rounding grows like log2(size); the bins of random input are about sqrt(size) in size.
    const double tolerance = 4e-7 * std::sqrt(static_cast<double>(size)) * std::log2(2.0 * size);
    for (int k = 0; k < size; k += step) {
        const std::complex<double> want = Bin(input, size, k, inverse ? 1 : -1);
        EXPECT_NEAR(data[2 * k], want.real(), tolerance) << "size " << size << " bin " << k;
        EXPECT_NEAR(data[2 * k + 1], want.imag(), tolerance) << "size " << size << " bin " << k;
    }
}

} // namespace

TEST(ReverbFft, EveryPowerOfTwoSizeMatchesThePlainDftBothWays)
{
    for (int size = Fft::kMinSize; size <= Fft::kMaxSize; size *= 2) {
        ExpectMatchesDft(size, false);
        ExpectMatchesDft(size, true);
    }
}

TEST(ReverbFft, InverseOfForwardGivesSizeTimesTheInput)
{
    for (int size : {2, 64, 8192, 32768}) {
        const std::vector<float> input = RandomSignal(size, 7u);
        std::vector<float> data = input;
        Fft::Forward(data.data(), size);
        Fft::Inverse(data.data(), size);
        double worst = 0.0;
        // Neither direction scales, so the round trip has to be divided by size before it is
        // compared.
        for (size_t i = 0; i < data.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(data[i]) / size - input[i]));
        EXPECT_LT(worst, 2e-6) << "size " << size;
    }
}

TEST(ReverbFft, RealTransformsMatchTheComplexOneOnRealSignals)
{
    for (int size = 4; size <= Fft::kMaxSize; size *= 2) {
        std::vector<float> real = RandomSignal(size, 200u + static_cast<unsigned>(size));
        // The real transform works in place: size samples go in and size / 2 + 1 complex bins come
        // out, which takes size + 2 floats. For size 4 that is 6 floats for bins 0 to 2. The two
        // spare floats hold leftover noise that the transform must overwrite.
        real.resize(static_cast<size_t>(size) + 2);
        std::vector<float> complex(2 * static_cast<size_t>(size), 0.0f);
        for (int i = 0; i < size; ++i)
            complex[2 * static_cast<size_t>(i)] = real[static_cast<size_t>(i)];
        const std::vector<float> samples(real.begin(), real.begin() + size);

        Fft::ForwardReal(real.data(), size);
        Fft::Forward(complex.data(), size);
        const double tolerance = 4e-7 * std::sqrt(static_cast<double>(size)) * std::log2(2.0 * size);
        // Bins above size / 2 are only the conjugates of these when the signal is real.
        for (int k = 0; k <= size / 2; ++k) {
            EXPECT_NEAR(real[2 * k], complex[2 * k], tolerance) << "size " << size << " bin " << k;
            EXPECT_NEAR(real[2 * k + 1], complex[2 * k + 1], tolerance) << "size " << size << " bin " << k;
        }

        Fft::InverseReal(real.data(), size);
        double worst = 0.0;
        for (int i = 0; i < size; ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(real[static_cast<size_t>(i)]) / size -
                                              samples[static_cast<size_t>(i)]));
        EXPECT_LT(worst, 2e-6) << "size " << size;
    }
    float two[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Fft::ForwardReal(two, 2); // too small: left alone
    EXPECT_EQ(two[0], 1.0f);
    EXPECT_EQ(two[1], 2.0f);
}

TEST(ReverbFft, InvalidSizesLeaveTheDataAlone)
{
    // Twice the largest size, so even the oversized call below has a buffer as long as it claims.
    std::vector<float> data = RandomSignal(2 * Fft::kMaxSize, 3u);
    const std::vector<float> before = data;
    for (int size : {0, 1, 3, 96, -8, 2 * Fft::kMaxSize}) {
        EXPECT_FALSE(Fft::IsValidSize(size)) << size;
        Fft::Forward(data.data(), size);
        Fft::Inverse(data.data(), size);
    }
    Fft::Forward(nullptr, 64);
    EXPECT_EQ(data, before);
}

TEST(ReverbFft, ConcurrentFirstUsesAllAgree)
{
    // The twiddle tables are built on first use; threads racing for them must all get the same result.
    const int size = 4096;
    const std::vector<float> input = RandomSignal(size, 11u);
    std::vector<std::vector<float>> results(8, input);
    std::vector<std::thread> threads;
    // The results are all in place before any thread starts, so the references stay valid, and
    // each thread writes only its own.
    for (auto& result : results)
        threads.emplace_back([&result] { Fft::Forward(result.data(), size); });
    for (auto& thread : threads)
        thread.join();
    // Compared bit for bit: the same input through the same tables leaves no room for rounding
    // differences.
    for (const auto& result : results)
        EXPECT_EQ(result, results.front());
}
