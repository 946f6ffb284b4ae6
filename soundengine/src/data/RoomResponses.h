// The eleven stored reverb room responses: 262,144 samples each at 96 kHz, one after another.
// Responses 0-2 are one-channel rooms with a pre-delay; 3-10 form four left/right pairs
// (3/4, 5/6, 7/8, 9/10). They are synthesised when the reverb slots of a rate are built, shared
// read-only while someone holds them, and freed afterwards: the slots keep what they need.
#pragma once

#include "soundengine/src/MappedBuffer.h"

#include <memory>

namespace Tessoly {
namespace Processor {

class RoomResponses {
public:
    static constexpr int kCount = 11;
    static constexpr int kLength = 262144;
    static constexpr double kRate = 96000.0;

    // What each synthesised response guarantees.
    struct Room {
        const char* mName;
        int mPeakIndex;       // the only sample of the largest magnitude
        float mPeakValue;     // its value (positive)
        double mDecaySeconds; // from here on every sample is below 1e-4 in magnitude
        int mSilentFrom;      // from here to the end every sample is exactly zero
    };

    // The set, built when nobody holds one; safe to call from several threads at once.
    static std::shared_ptr<const RoomResponses> Acquire();

    // Response k (0..10), kLength samples; null for another k.
    const float* Response(int k) const;
    static const Room& Describe(int k);
    // Synthesises response k (0..10) into kLength samples; what Get does once for each.
    static void Synthesise(int k, float* out);

    RoomResponses();

private:
    MappedBuffer<float> mSamples;
};

} // namespace Processor
} // namespace Tessoly
