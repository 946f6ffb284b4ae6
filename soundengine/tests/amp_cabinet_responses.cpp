/*
 * Checks the stored cabinet impulse responses for the shape and tone of a speaker and for their
 * place in memory. Four of the five tests walk every slot of the shared table that Get returns,
 * two of them at both sampling rates through kSets. Response and Length pick the array and its
 * size, PeakIndex finds the strongest sample and BandEnergy measures the level around a frequency.
 * The tests only read the table, so none depends on another having run.
 */
#include "soundengine/src/data/CabinetResponses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

using Tessoly::Processor::CabinetResponses;

namespace {

// The expectations for one sampling rate. peakFirst and peakLast are both allowed positions,
// counted in samples at that rate.
struct Set {
    const char* name;
    bool longSet;
    int peakFirst, peakLast;
    double rate;
};

const Set kSets[] = {
    {"short", false, 13, 27, CabinetResponses::kShortRate},
    {"long", true, 27, 101, CabinetResponses::kLongRate},
};

const float* Response(const Set& set, int slot)
{
    const CabinetResponses& r = CabinetResponses::Get();
    return set.longSet ? r.LongResponse(slot) : r.ShortResponse(slot);
}

int Length(const Set& set, int slot)
{
    return set.longSet ? CabinetResponses::kLongLength : CabinetResponses::ShortLength(slot);
}

// Compares magnitudes, so a negative peak counts too, and keeps the earliest index on a tie. The
// length must be at least 1, because h[0] is the first candidate.
int PeakIndex(const float* h, int length)
{
    int peak = 0;
    for (int i = 1; i < length; ++i)
        if (std::fabs(h[i]) > std::fabs(h[peak]))
            peak = i;
    return peak;
}

// Mean energy of the response over a third-octave band around f.
double BandEnergy(const float* h, int length, double rate, double f)
{
    double sum = 0;
    int n = 0;
    // Twelve frequencies 2 % apart cover the band, for 1000 Hz from about 891 to 1108 Hz.
    // Averaging them keeps one narrow notch from deciding the result, and n cannot stay 0 for a
    // positive f.
    for (double g = f / 1.122; g < f * 1.122; g *= 1.02, ++n) {
        // The Fourier sum is taken directly at g rather than on the bins of a transform, so both
        // rates can be measured at exactly the same hertz.
        std::complex<double> s = 0;
        for (int i = 0; i < length; ++i)
            s += static_cast<double>(h[i]) * std::polar(1.0, -2 * M_PI * g * i / rate);
        sum += std::norm(s);
    }
    return sum / n;
}

} // namespace

TEST(AmpCabinetResponses, EveryResponseHasItsPeakLengthAndDecay)
{
    for (const Set& set : kSets)
        for (int slot = 0; slot < CabinetResponses::kSlotCount; ++slot) {
            SCOPED_TRACE(testing::Message() << set.name << " slot " << slot);
            const float* h = Response(set, slot);
            const int length = Length(set, slot);
            const int peak = PeakIndex(h, length);
            EXPECT_FLOAT_EQ(std::fabs(h[peak]), 0.966f);
            EXPECT_GE(peak, set.peakFirst);
            EXPECT_LE(peak, set.peakLast);

            double total = 0, lastQuarter = 0;
            for (int i = 0; i < length; ++i) {
                total += h[i] * h[i];
                // With 371 samples length / 4 is 92, so the last quarter starts at index 279.
                if (i >= length - length / 4)
                    lastQuarter += h[i] * h[i];
            }
            // Less than about 0.3 % of the energy may lie in the last quarter. A tail of pure
            // zeros gives minus infinity and passes.
            EXPECT_LT(10 * std::log10(lastQuarter / total), -25.0) << "the response has not died away";
            EXPECT_EQ(h[length - 1], 0.0f) << "the response must stop at an exact zero";
        }
}

TEST(AmpCabinetResponses, LongSetIsTheSameRecordingAtTwiceTheRate)
{
    const CabinetResponses& r = CabinetResponses::Get();
    for (int slot = 0; slot < CabinetResponses::kSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        const int shortPeak = PeakIndex(r.ShortResponse(slot), CabinetResponses::ShortLength(slot));
        const int longPeak = PeakIndex(r.LongResponse(slot), CabinetResponses::kLongLength);
        // A short peak at sample 20 allows a long peak from 38 to 42.
        EXPECT_NEAR(longPeak, 2 * shortPeak, 2);
        // Same tone in the band both carry: within 1.5 dB relative to 1 kHz up to 6 kHz.
        const double refShort = BandEnergy(r.ShortResponse(slot), 370, 44100, 1000);
        // Each set is measured against its own 1 kHz level, since twice the samples of one sound
        // roughly double the Fourier sum, an offset of 6 dB that says nothing about tone. Using
        // 370 samples loses nothing in the slots that have 371, because their last sample is zero.
        const double refLong = BandEnergy(r.LongResponse(slot), 741, 88200, 1000);
        for (double f : {100.0, 400.0, 2500.0, 6000.0}) {
            const double s = 10 * std::log10(BandEnergy(r.ShortResponse(slot), 370, 44100, f) / refShort);
            const double l = 10 * std::log10(BandEnergy(r.LongResponse(slot), 741, 88200, f) / refLong);
            EXPECT_NEAR(s, l, 1.5) << f << " Hz";
        }
    }
}

TEST(AmpCabinetResponses, SoundLikeALoudspeakerInABox)
{
    // A guitar speaker: little deep bass, a present midrange, a steep fall above about 5 kHz.
    for (const Set& set : kSets)
        for (int slot = 0; slot < CabinetResponses::kSlotCount; ++slot) {
            SCOPED_TRACE(testing::Message() << set.name << " slot " << slot);
            const float* h = Response(set, slot);
            const int length = Length(set, slot);
            const auto dB = [&](double f) { return 10 * std::log10(BandEnergy(h, length, set.rate, f)); };
            // The reference is the mean of four decibel values, so one loud band cannot dominate
            // it as it would a mean of energies.
            double mids = 0;
            for (double f : {500.0, 1000.0, 2000.0, 3000.0})
                mids += dB(f) / 4;
            EXPECT_LT(dB(10000), mids - 10);
            EXPECT_LT(dB(16000), mids - 25);
            EXPECT_LT(dB(40), dB(400));
        }
}

TEST(AmpCabinetResponses, RecordsFollowTheStoredLayout)
{
    const CabinetResponses& r = CabinetResponses::Get();
    // Indexed by record, giving the slot kept there: record 0 holds slot 8 and record 4 holds slot
    // 0.
    const int order[] = {8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};
    for (int record = 0; record < CabinetResponses::kSlotCount; ++record) {
        const int slot = order[record];
        SCOPED_TRACE(slot);
        EXPECT_EQ(CabinetResponses::RecordOfSlot(slot), record);
        // The checks below compare addresses, not samples: both responses of a slot must be views
        // into its one record.
        const float* base = r.Records() + record * CabinetResponses::kRecordLength;
        EXPECT_EQ(base, r.ShortResponse(slot));
        EXPECT_EQ(base + 372, r.LongResponse(slot));
        EXPECT_EQ(CabinetResponses::ShortLength(slot), slot == 8 ? 370 : 371);
        // Slot 8 has two padding zeros, at 370 and 371, and the other slots have one, at 371.
        for (int i = CabinetResponses::ShortLength(slot); i < 372; ++i)
            EXPECT_EQ(base[i], 0.0f) << i;
        for (int i = 372 + 741; i < CabinetResponses::kRecordLength; ++i)
            EXPECT_EQ(base[i], 0.0f) << i;
    }
    // Out-of-range slots stay inside the table.
    EXPECT_EQ(CabinetResponses::RecordOfSlot(-1), CabinetResponses::RecordOfSlot(0));
    EXPECT_EQ(CabinetResponses::RecordOfSlot(16), CabinetResponses::RecordOfSlot(15));
}

TEST(AmpCabinetResponses, ConcurrentFirstUseBuildsOneSharedSet)
{
    // Sized before any thread starts, so the elements never move and each thread can write its own
    // without a lock. They are read only after every thread is joined.
    std::vector<const CabinetResponses*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &CabinetResponses::Get(); });
    for (std::thread& t : threads)
        t.join();
    for (const CabinetResponses* p : seen)
        EXPECT_EQ(p, seen[0]);
}
