// The contact-noise table: a few milliseconds of short sine bursts around 11 kHz with random
// gaps, heard while a key contact bounces. Each processor draws its own from its generator.
#pragma once

#include "soundengine/src/RandomGenerator.h"

#include <cstdint>
#include <vector>

namespace Tessoly {
namespace Processor {

class ContactNoise {
public:
    void Build(float rate, RandomGenerator& random);

    uint32_t Length() const { return mLength; }
    const float* Samples() const { return mSamples.data(); }

    // Table length for a rate: the longest of 10 ms, 9 ms, .. 1 ms that fits 960 samples.
    static uint32_t LengthFor(float rate);

private:
    std::vector<float> mSamples;
    uint32_t mLength = 0;
};

} // namespace Processor
} // namespace Tessoly
