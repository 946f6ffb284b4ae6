/*
 * Checks the sample rate converter by feeding it known signals and comparing the output with what
 * the ideal result would be at the output rate. Most tests go through one helper that repeats the
 * converter's cycle: set up the kernel, set the rates, write frames into the input area, then
 * convert until nothing more comes out. Since output frame n is compared with the signal at time n
 * / outRate, a delay shows up as an error. The edges of the output are skipped where the kernel is
 * not yet filled with signal.
 */
#include "soundengine/src/effects/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using Tessoly::Processor::SampleRateConverter;

namespace {

// Runs `frames` input frames of one channel through a 64-tap, 32-phase converter in blocks of
// `block` and returns every output frame.
std::vector<double> ConvertSignal(double inRate, double outRate, int frames, const std::function<double(int)>& signal,
                                  int block = 64)
{
    SampleRateConverter converter;
    converter.SetUpConverter(64, 32);
    converter.SetConverterRates(inRate, outRate);
    std::vector<double> out;
    std::vector<double> work(256);
    for (int start = 0; start < frames; start += block) {
        const int n = std::min(block, frames - start);
        // The converter owns this area; the frames written here are only taken in by the Convert
        // call that names their count.
        double* area = converter.InputArea(n, 1);
        for (int i = 0; i < n; ++i)
            area[i] = signal(start + i);
        int given = n;
        // A full work buffer may mean that more output is waiting, so Convert is called again with
        // no new input until it returns less than 256 frames. Large blocks need this: 4096 frames
        // at equal rates take many rounds.
        for (;;) {
            const int got = converter.Convert(work.data(), given, static_cast<int>(work.size()), 1);
            given = 0;
            out.insert(out.end(), work.begin(), work.begin() + got);
            if (got < static_cast<int>(work.size()))
                break;
        }
    }
    return out;
}

// For amplitude ratios: 0.001 gives -60 dB. Power ratios need a factor of 10 instead.
double Db(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace

TEST(ReverbSampleRateConverter, SetUpAndRatesAreLimited)
{
    SampleRateConverter converter;
    EXPECT_DOUBLE_EQ(converter.Step(), 1.0);
    converter.SetUpConverter(1, 1);
    EXPECT_EQ(converter.Taps(), 4);
    EXPECT_EQ(converter.Phases(), 2);
    converter.SetUpConverter(100000, 100000);
    EXPECT_EQ(converter.Taps(), 8192);
    EXPECT_EQ(converter.Phases(), 4096);
    // The plain quotient would be 0.0625; the expected 0.25 is what an input rate raised to 1
    // gives. Unusable rates, NaN or negative, end in a step of 1.
    converter.SetConverterRates(0.25, 4.0);
    EXPECT_DOUBLE_EQ(converter.Step(), 0.25);
    converter.SetConverterRates(NAN, -3.0);
    EXPECT_DOUBLE_EQ(converter.Step(), 1.0);
}

TEST(ReverbSampleRateConverter, CutOffFollowsTheStep)
{
    struct Case {
        double out;
        double step;
        double cutOff;
    };
    // The step is input rate over output rate. Only going down narrows the band: at step 2 the
    // cut-off is 1 / 2.06, about 0.485, a little under the 0.5 that the output can carry. Going up
    // leaves it at 1.
    for (const Case& c : {Case{96000.0, 1.0, 1.0}, Case{48000.0, 2.0, 1.0 / 2.06}, Case{192000.0, 0.5, 1.0}}) {
        SampleRateConverter converter;
        converter.SetUpConverter(64, 32);
        converter.SetConverterRates(96000.0, c.out);
        double* area = converter.InputArea(256, 1);
        std::fill_n(area, 256, 0.0);
        std::vector<double> out(512);
        converter.Convert(out.data(), 256, 512, 1);
        EXPECT_DOUBLE_EQ(converter.Step(), c.step) << c.out;
        EXPECT_DOUBLE_EQ(converter.CutOff(), c.cutOff) << c.out;
    }
}

TEST(ReverbSampleRateConverter, UnitStepGivesTheInputBackWithoutDelay)
{
    auto noise = [](int i) { return std::sin(0.7 * i) * std::cos(0.013 * i * i); };
    // Up to 100 of the 4000 frames may still be held back at the end.
    const std::vector<double> out = ConvertSignal(96000.0, 96000.0, 4000, noise);
    ASSERT_GT(out.size(), 3900u);
    // The kernel's normalisation scales everything by one constant close to 1.
    const double gain = out[100] / noise(100);
    EXPECT_NEAR(gain, 1.0, 1e-3);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], gain * noise(static_cast<int>(i)), 1e-9) << i;
}

TEST(ReverbSampleRateConverter, ConstantInputGivesTheSameConstant)
{
    for (double outRate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        // A constant shows whether the kernel sums to the same gain at every read position; if
        // not, the output would ripple.
        const std::vector<double> out = ConvertSignal(96000.0, outRate, 20000, [](int) { return 0.75; });
        ASSERT_GT(out.size(), 1000u);
        // Once the history is full (half the kernel past the start) the output is flat.
        for (size_t i = out.size() / 4; i < out.size() * 3 / 4; ++i)
            ASSERT_NEAR(out[i], 0.75, 0.75 * 1e-4) << outRate << " frame " << i;
    }
}

TEST(ReverbSampleRateConverter, KeepsAOneKilohertzSineCleanAtEveryRate)
{
    const double f = 1000.0;
    for (double outRate : {44100.0, 48000.0, 88200.0, 192000.0}) {
        const std::vector<double> out = ConvertSignal(
            96000.0, outRate, 96000, [f](int i) { return std::sin(2.0 * M_PI * f * i / 96000.0); }, 4096);
        // Compare the middle of the output with the ideal sine at the output rate: same phase, so
        // any delay would show up as residual.
        double signal = 0.0, residual = 0.0, fitted = 0.0;
        // Only the middle half is measured, clear of the start and the end of the signal.
        const size_t begin = out.size() / 4, end = out.size() * 3 / 4;
        for (size_t n = begin; n < end; ++n) {
            const double ideal = std::sin(2.0 * M_PI * f * n / outRate);
            signal += ideal * ideal;
            fitted += out[n] * ideal;
            residual += (out[n] - ideal) * (out[n] - ideal);
        }
        // Least-squares gain of the output against the ideal sine.
        const double gain = fitted / signal;
        EXPECT_LT(std::fabs(Db(gain)), 0.05) << outRate;
        // A power ratio: -80 dB is an amplitude error of 1e-4. The residual includes gain and
        // phase errors, so a delay of one frame at 44.1 kHz would already give about -17 dB.
        EXPECT_LT(10.0 * std::log10(residual / signal), -80.0) << outRate;
    }
}

TEST(ReverbSampleRateConverter, ThirtyKilohertzIsRemovedGoingDownTo48Kilohertz)
{
    // Above the 24 kHz that 48 kHz output can hold, so without the filter it would fold back to 18
    // kHz.
    auto tone = [](int i) { return std::sin(2.0 * M_PI * 30000.0 * i / 96000.0); };
    const std::vector<double> out = ConvertSignal(96000.0, 48000.0, 96000, tone, 4096);
    double power = 0.0;
    const size_t begin = out.size() / 4, end = out.size() * 3 / 4;
    for (size_t n = begin; n < end; ++n)
        power += out[n] * out[n];
    const double rms = std::sqrt(power / (end - begin));
    // Relative to sqrt(0.5), the RMS of a full-scale sine; the remainder must stay below about
    // 0.0007.
    EXPECT_LT(Db(rms / std::sqrt(0.5)), -60.0);
}

TEST(ReverbSampleRateConverter, BlockSizesDoNotChangeTheOutput)
{
    auto chirp = [](int i) { return std::sin(1e-5 * i * i); };
    // One single block is the reference; smaller blocks match it only if history and read position
    // carry over between calls.
    const std::vector<double> whole = ConvertSignal(96000.0, 44100.0, 20000, chirp, 20000);
    for (int block : {1, 7, 64, 1000}) {
        const std::vector<double> pieces = ConvertSignal(96000.0, 44100.0, 20000, chirp, block);
        ASSERT_EQ(pieces.size(), whole.size()) << block;
        // Only the rounding of the read position may differ.
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(pieces[i], whole[i], 1e-9) << block << " frame " << i;
    }
}

TEST(ReverbSampleRateConverter, InterleavedChannelsStaySeparate)
{
    SampleRateConverter converter;
    converter.SetUpConverter(64, 32);
    converter.SetConverterRates(96000.0, 48000.0);
    EXPECT_EQ(converter.InputArea(10, 0), nullptr);
    EXPECT_EQ(converter.InputArea(10, SampleRateConverter::kMaxChannels + 1), nullptr);
    // The count is in frames, so two channels give room for 8000 interleaved values.
    double* area = converter.InputArea(4000, 2);
    ASSERT_NE(area, nullptr);
    for (int i = 0; i < 4000; ++i) {
        area[2 * i] = 0.5;
        area[2 * i + 1] = -0.25;
    }
    std::vector<double> out(2 * 4000);
    // Returns frames as well, not values: 4000 in at step 2 give at most 2000.
    const int got = converter.Convert(out.data(), 4000, 4000, 2);
    ASSERT_GT(got, 1000);
    EXPECT_LE(got, 2000);
    // Frame 1000 lies in the middle of the output, where the kernel sees only the constants. Any
    // leak between the channels would shift both values.
    EXPECT_NEAR(out[2 * 1000], 0.5, 1e-4);
    EXPECT_NEAR(out[2 * 1000 + 1], -0.25, 1e-4);
    EXPECT_EQ(converter.Convert(out.data(), 0, 10, 65), 0);
}
