/*
 * Builds the response taps and spectra the convolver works with, one set per sample rate, shared
 * by those who ask for that rate. ForRate looks in a cache of weak references and otherwise builds
 * a set: Layout cuts the length into direct taps and FFT segments, then each slot is converted
 * from the stored responses and handed to Prepare, which makes reversed taps and spectra. The
 * samples must be complete before Prepare and may be dropped after it, since Response can make
 * them again.
 */
#include "soundengine/src/effects/ReverbSlots.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <new>

#include "soundengine/src/ParallelFor.h"
#include "soundengine/src/data/RoomResponses.h"
#include "soundengine/src/effects/Fft.h"
#include "soundengine/src/effects/ReverbVectors.h"
#include "soundengine/src/effects/SampleRateConverter.h"

namespace Tessoly {
namespace Processor {
namespace {

// Also the seed of the FFT sizes: the first segment starts at offset 64 and uses a transform of
// 128.
constexpr int kDirectTaps = 64;
constexpr int kConverterTaps = 64;
constexpr int kConverterPhases = 32;
constexpr int kConversionBlock = 4096;

// Which stored response fills each slot's channels; -1 copies the partner channel of slot j - 4.
constexpr int kChannel0Response[ReverbSlots::kSlotCount] = {0, 1, 2, 4, 6, 8, 9, 3, 5, 7, -1};
// Slots 7, 8 and 9 take responses 4, 6 and 8 here, the first channels of slots 3, 4 and 5. The
// entries of slots 0 to 6 go unread, as those slots have one channel.
constexpr int kChannel1Response[ReverbSlots::kSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 10};

constexpr double kTiny = 5.551115123125783e-17; // 2^-54: smaller products become 0
// Compared after the factor 1 / n: with n = 128 a sample must exceed 1.28e-12 to make its
// partition audible.
constexpr double kSilentPartition = 1e-14;

// Brings one stored response to `rate` and scales it by 96000 / rate, so that the room keeps
// its loudness: `length` output samples, zeros after the response's end fed in as needed.
void ConvertResponse(SampleRateConverter& converter, const float* source, double rate, float* target, int length,
                     std::vector<double>& work)
{
    const int sourceLength = RoomResponses::kLength;
    // At 48 kHz the response has half as many samples, each doubled, so a convolution sum keeps
    // its size.
    const double scale = RoomResponses::kRate / rate;
    converter.SetConverterRates(RoomResponses::kRate, rate);
    converter.ResetConverter();
    int written = 0;
    long fed = 0;
    // Each block yields about kConversionBlock / step frames; the bound only guards the loop.
    const long maxFed = sourceLength + static_cast<long>(length * converter.Step()) + 8L * kConversionBlock;
    while (written < length && fed < maxFed) {
        double* area = converter.InputArea(kConversionBlock, 1);
        if (area == nullptr)
            break;
        for (int i = 0; i < kConversionBlock; ++i)
            area[i] = fed + i < sourceLength ? source[fed + i] : 0.0;
        fed += kConversionBlock;
        int given = kConversionBlock;
        for (;;) {
            const int wanted = std::min(static_cast<int>(work.size()), length - written);
            const int got = converter.Convert(work.data(), given, wanted, 1);
            // The block is handed over once; further rounds pass 0 and drain what it still yields,
            // until fewer frames come than were asked for.
            given = 0;
            for (int i = 0; i < got; ++i)
                target[written + i] = static_cast<float>(work[static_cast<size_t>(i)] * scale);
            written += got;
            if (got < wanted || written >= length)
                break;
        }
    }
    converter.ResetConverter();
}

// Which stored response channel c of slot j is made from.
int SourceOf(int j, int c)
{
    const int source = c == 0 ? kChannel0Response[j] : kChannel1Response[j];
    // Channel 0 of slot 10 becomes response 9, that of slot 6. Below slot 4 the index j - 4 would
    // be negative, so a second channel must not be asked of a one-channel slot.
    return source >= 0 ? source : kChannel0Response[j - 4];
}

// A stored response at `rate`, `length` samples: the stored one itself at its own length.
void MakeResponse(const RoomResponses& stored, int source, double rate, float* target, int length)
{
    if (length == RoomResponses::kLength) {
        std::copy_n(stored.Response(source), length, target);
        return;
    }
    SampleRateConverter converter;
    converter.SetUpConverter(kConverterTaps, kConverterPhases);
    std::vector<double> work(kConversionBlock);
    ConvertResponse(converter, stored.Response(source), rate, target, length, work);
}

float Scaled(float sample, double scale)
{
    const double v = sample * scale;
    return std::fabs(v) < kTiny ? 0.0f : static_cast<float>(v);
}

} // namespace

int ReverbSlots::SlotLength(double rate)
{
    // Written as a negation so that NaN fails too. A length of 0 marks the rate as unusable for
    // the callers.
    if (!(rate > 0.0) || rate > kMaxRate)
        return 0;
    return static_cast<int>(rate * RoomResponses::kLength / RoomResponses::kRate + 0.5);
}

std::vector<ReverbSlots::SegmentLayout> ReverbSlots::Layout(int length)
{
    std::vector<SegmentLayout> layout;
    if (length <= 0)
        return layout;
    // A short response is all direct taps: up to kMaxDirectTaps of them, all stored.
    const int direct = length <= kMaxDirectTaps ? length : kDirectTaps;
    layout.push_back({0, direct, 0, 1, 0});
    int offset = direct;
    while (offset < length) {
        const int rest = length - offset;
        const int limit = 2 * offset;
        const int grow = 3 * offset;
        // Take length 10000 with 64 direct taps and transforms of 2048 allowed. At offset 64, 576
        // is below the 9936 left, so 192 samples go into three partitions of 64. At 256, 768
        // samples go into three of 256. At 1024, 9216 is not below the 8976 left, so all of the
        // rest goes into nine partitions of 1024.
        const int take = (limit < kLargestFftSize && 3 * grow < rest) ? grow : rest;
        const int fftSize = std::min(limit, kLargestFftSize);
        // A partition is at most as long as the offset, so no result is due before its input block
        // is complete; this keeps the latency at zero.
        const int partition = fftSize / 2;
        layout.push_back({offset, take, fftSize, (take + partition - 1) / partition, partition / 4});
        offset += take;
    }
    // The quarter-block lead-ins keep block ends apart: blocks of 64 end at 48, 112, 176, those of
    // 256 at 192, 448. The last segment has no lead-in and ends its blocks at multiples of their
    // length.
    if (layout.size() > 1)
        layout.back().mLeadIn = 0;
    return layout;
}

ReverbSlots::ReverbSlots(double rate, Keep keep) : mRate(rate), mLength(SlotLength(rate)), mLayout(Layout(mLength))
{
    if (mLength == 0) {
        mComplete = false;
        return;
    }
    const std::shared_ptr<const RoomResponses> stored = RoomResponses::Acquire();
    // The slots are independent: each converts its own channels (a partner channel again, which
    // gives the same samples as a copy) and makes its spectra.
    ParallelFor(kSlotCount, [&](int j) {
        Slot& slot = mSlots[j];
        slot.mChannels = j < 7 ? 1 : 2;
        try {
            for (int c = 0; c < slot.mChannels; ++c) {
                slot.mSamples[c].assign(static_cast<size_t>(mLength), 0.0f);
                MakeResponse(*stored, SourceOf(j, c), rate, slot.mSamples[c].data(), mLength);
            }
            Prepare(slot);
            slot.mReady = true;
        } catch (const std::bad_alloc&) {
            // Running out of memory costs this slot alone; assigning a fresh one also frees what
            // it had allocated so far.
            slot = Slot();
            slot.mChannels = j < 7 ? 1 : 2;
        }
        // Swapping with an empty vector gives the memory back, which clear() need not do. Prepare
        // has finished with the samples by now.
        if (keep == Keep::kSpectraOnly)
            for (std::vector<float>& samples : slot.mSamples)
                std::vector<float>().swap(samples);
    });
    // Gathered after the loop, so that the parallel calls write to nothing but their own slot.
    for (const Slot& slot : mSlots)
        mComplete = mComplete && slot.mReady;
}

std::vector<float> ReverbSlots::Response(int slot, int channel) const
{
    if (!Usable(slot) || channel < 0 || channel >= mSlots[slot].mChannels)
        return {};
    if (!mSlots[slot].mSamples[channel].empty())
        return mSlots[slot].mSamples[channel];
    // Dropped samples are made again from the same source at the same rate, so they equal those
    // the spectra came from.
    std::vector<float> samples(static_cast<size_t>(mLength));
    MakeResponse(*RoomResponses::Acquire(), SourceOf(slot, channel), mRate, samples.data(), mLength);
    return samples;
}

void ReverbSlots::Prepare(Slot& slot) const
{
    // Two channels that match sample for sample are kept as one lane, which halves the spectra and
    // the transforms here.
    slot.mStereo = slot.mChannels == 2 && slot.mSamples[0] != slot.mSamples[1];
    const int lanes = slot.mStereo ? 2 : 1;

    // Reversed so that taps and input history can be walked in the same direction; response sample
    // 0 ends up last.
    slot.mDirectLength = mLayout.front().mLength;
    for (int c = 0; c < lanes; ++c)
        for (int k = 0; k < slot.mDirectLength; ++k)
            slot.mDirectReversed[c][k] = slot.mSamples[c][static_cast<size_t>(slot.mDirectLength - 1 - k)];

    slot.mSegments.clear();
    slot.mSegments.resize(mLayout.size() - 1);
    std::vector<float> bins(static_cast<size_t>(kLargestFftSize) + 2);
    for (size_t s = 1; s < mLayout.size(); ++s) {
        const SegmentLayout& layout = mLayout[s];
        SegmentSpectra& spectra = slot.mSegments[s - 1];
        const int n = layout.mFftSize;
        const int partition = n / 2;
        const double scale = 1.0 / n;
        spectra.mLanes = lanes;
        spectra.mPadded = ReverbVectors::PaddedBins(n / 2 + 1);
        const size_t pieces = static_cast<size_t>(layout.mPartitions) * lanes;
        spectra.mActive.assign(pieces, 0);
        spectra.mIndex.assign(pieces, 0);
        // Only the audible pieces are stored: a room's tail ends in exact silence.
        const auto samples = [&](int p, int c, int& count) {
            const int start = layout.mOffset + p * partition;
            // The last piece may be short: 8976 samples in pieces of 1024 leave 784 for it.
            count = std::min(partition, layout.mOffset + layout.mLength - start);
            return slot.mSamples[c].data() + start;
        };
        // The first pass numbers the audible pieces, as mSpectra can be sized only once their
        // count is known. A silent piece stays inactive and takes no room there.
        uint32_t stored = 0;
        for (int p = 0; p < layout.mPartitions; ++p) {
            for (int c = 0; c < lanes; ++c) {
                int count = 0;
                const float* h = samples(p, c, count);
                bool audible = false;
                for (int i = 0; i < count && !audible; ++i)
                    audible = std::fabs(Scaled(h[i], scale)) > kSilentPartition;
                if (audible) {
                    spectra.mActive[static_cast<size_t>(p) * lanes + c] = 1;
                    spectra.mIndex[static_cast<size_t>(p) * lanes + c] = stored++;
                }
            }
        }
        spectra.mSpectra.assign(static_cast<size_t>(stored) * 2 * spectra.mPadded, 0.0f);
        for (int p = 0; p < layout.mPartitions; ++p) {
            for (int c = 0; c < lanes; ++c) {
                if (!spectra.Active(p, c))
                    continue;
                int count = 0;
                const float* h = samples(p, c, count);
                // The buffer still holds the previous transform, so it is cleared first; the upper
                // half then stays zero as room for the convolution's tail.
                std::fill(bins.begin(), bins.end(), 0.0f);
                for (int i = 0; i < count; ++i)
                    bins[static_cast<size_t>(i)] = Scaled(h[i], scale);
                Fft::ForwardReal(bins.data(), n);
                ReverbVectors::ToSplit(bins.data(), n / 2 + 1, spectra.mPadded,
                                       const_cast<float*>(spectra.Partition(p, c)));
            }
        }
    }
}

std::shared_ptr<const ReverbSlots> ReverbSlots::ForRate(double rate)
{
    static std::mutex mutex;
    static std::map<double, std::weak_ptr<const ReverbSlots>> cache;
    if (SlotLength(rate) == 0)
        rate = 0.0; // every unusable rate gets the same empty set, and NaN never becomes a key
    // Held while a set is built too: a second caller for the same rate waits and gets the finished
    // set instead of making its own.
    std::lock_guard<std::mutex> lock(mutex);
    // An expired entry has no set left, but the single allocation of make_shared stays taken until
    // its weak reference goes.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.expired() ? cache.erase(it) : std::next(it);
    auto found = cache.find(rate);
    if (found != cache.end())
        if (auto slots = found->second.lock())
            return slots;
    auto slots = std::make_shared<const ReverbSlots>(rate);
    cache[rate] = slots;
    return slots;
}

bool ReverbSlots::Usable(int slot) const { return slot >= 0 && slot < kSlotCount && mSlots[slot].mReady; }

size_t ReverbSlots::MemoryBytes() const
{
    size_t bytes = sizeof(*this);
    for (const Slot& slot : mSlots) {
        bytes += (slot.mSamples[0].capacity() + slot.mSamples[1].capacity()) * sizeof(float);
        for (const SegmentSpectra& s : slot.mSegments)
            bytes +=
                s.mSpectra.capacity() * sizeof(float) + s.mActive.capacity() + s.mIndex.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

} // namespace Processor
} // namespace Tessoly
