/*
 * Compares the running tone filter with the analog network it stands for, then checks its handling
 * of odd control values and of a new sampling rate. Stack builds a filter with all three controls
 * set, ImpulseResponse runs it sample by sample and MagnitudeDb turns the result into a level at
 * one frequency, which is held against Analog. A filter keeps state between samples, so each
 * comparison needs one that starts cleared.
 */
#include "soundengine/src/effects/ToneStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using Tessoly::Processor::ToneStack;

namespace {

// The passive bass/mid/treble network's transfer function in the s domain.
std::complex<double> Analog(double l, double mid, double t, double f)
{
    // The mid control acts exponentially: 1 gives m = 1, 0.5 about 0.018 and 0 about 0.0003, while
    // low and treble enter linearly. Nothing is limited here, so callers must stay within 0 to 1.
    const double m = std::pow(10.0, (mid - 1.0) * 3.5);
    const double b1 = 6.25e-5 * t + 3.2e-4 * m + 2.5625e-3 * l + 1.64e-4;
    const double b2 = 1.875e-7 * t - 5.248e-8 * m * m + 7.248e-8 * m + 3.4375e-7 * l + 8.2e-7 * l * m + 2.2e-8;
    const double b3 =
        7.0e-11 * l * m - 4.48e-12 * m * m + 4.48e-12 * m + 2.0e-11 * t - 2.0e-11 * t * m + 3.125e-10 * t * l;
    const double a1 = 3.2265e-3 + 3.2e-4 * m + 2.5625e-3 * l;
    const double a2 = 8.2e-7 * l * m - 2.4752e-7 * m - 5.248e-8 * m * m + 5.34375e-6 * l + 5.295e-7;
    const double a3 = 7.0e-11 * l * m - 4.48e-12 * m * m - 1.552e-11 * m + 3.125e-10 * l + 2.0e-11;
    // On the imaginary axis the function gives the steady response at f hertz. The numerator has
    // no constant term, so the gain falls to zero towards 0 Hz.
    const std::complex<double> s(0.0, 2 * M_PI * f);
    return (b1 * s + b2 * s * s + b3 * s * s * s) / (1.0 + a1 * s + a2 * s * s + a3 * s * s * s);
}

// The filter as it runs: its impulse response, long enough to have died away.
std::vector<double> ImpulseResponse(ToneStack& stack, int length)
{
    std::vector<double> h(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        h[static_cast<size_t>(i)] = stack.ProcessSample(i == 0 ? 1.0 : 0.0);
    return h;
}

double MagnitudeDb(const std::vector<double>& h, double rate, double f)
{
    std::complex<double> sum = 0;
    // Multiplying z by this step once per sample gives the Fourier factor for each index without a
    // new polar call.
    const std::complex<double> step = std::polar(1.0, -2 * M_PI * f / rate);
    std::complex<double> z = 1.0;
    for (double v : h) {
        sum += v * z;
        z *= step;
    }
    return 20 * std::log10(std::abs(sum));
}

ToneStack Stack(double rate, double low, double mid, double treble)
{
    ToneStack stack(rate);
    stack.SetLow(low);
    stack.SetMid(mid);
    stack.SetTreble(treble);
    return stack;
}

} // namespace

TEST(AmpToneStack, MatchesTheAnalogNetworkFrom50HzTo5kHz)
{
    struct Controls {
        double low, mid, treble;
    };
    const Controls settings[] = {
        {0.5, 0.5, 0.5}, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.2, 0.8, 0.3}, {0.5, 0.6, 0.5},
    };
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const Controls& c : settings) {
            SCOPED_TRACE(testing::Message()
                         << rate << " Hz, low " << c.low << " mid " << c.mid << " treble " << c.treble);
            ToneStack stack = Stack(rate, c.low, c.mid, c.treble);
            // 65536 samples last about 1.5 s at 44.1 kHz and 0.7 s at 96 kHz.
            const std::vector<double> h = ImpulseResponse(stack, 1 << 16);
            // Takes 21 frequencies, the last near 4337 Hz.
            for (double f = 50.0; f <= 5000.0; f *= 1.25)
                EXPECT_NEAR(MagnitudeDb(h, rate, f), 20 * std::log10(std::abs(Analog(c.low, c.mid, c.treble, f))), 0.5)
                    << f << " Hz";
        }
}

TEST(AmpToneStack, ControlsOutsideTheRangeAreLimited)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double low, mid, treble;
        double asLow, asMid, asTreble;
    };
    const Case cases[] = {
        {1.5, 2.0, 7.0, 1, 1, 1},
        {-1.0, -0.5, -3.0, 0, 0, 0},
        {nan, nan, nan, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ToneStack out = Stack(48000, c.low, c.mid, c.treble);
        ToneStack in = Stack(48000, c.asLow, c.asMid, c.asTreble);
        const std::vector<double> a = ImpulseResponse(out, 256), b = ImpulseResponse(in, 256);
        // Equal controls must give equal samples from the first one on, so a short run is enough.
        // A NaN that reached the filter would fail here, as it compares unequal even to itself.
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_DOUBLE_EQ(a[i], b[i]) << i;
    }
}

TEST(AmpToneStack, RateChangeClearsTheStatesAndKeepsTheControls)
{
    ToneStack stack = Stack(44100, 0.3, 0.7, 0.9);
    // Loads the states with a constant input, so anything left over after the rate change shows as
    // a difference from the fresh filter below.
    for (int i = 0; i < 50; ++i)
        stack.ProcessSample(1.0);
    stack.SetSampleRate(96000);
    EXPECT_DOUBLE_EQ(stack.Low(), 0.3);
    EXPECT_DOUBLE_EQ(stack.Mid(), 0.7);
    EXPECT_DOUBLE_EQ(stack.Treble(), 0.9);
    ToneStack fresh = Stack(96000, 0.3, 0.7, 0.9);
    for (int i = 0; i < 64; ++i)
        ASSERT_DOUBLE_EQ(stack.ProcessSample(i == 0), fresh.ProcessSample(i == 0));
}
