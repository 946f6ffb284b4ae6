// The eleven stored reverb room responses: 262,144 samples each at 96 kHz, one after another.
// Responses 0-2 are one-channel rooms with a pre-delay; 3-10 form four left/right pairs
// (3/4, 5/6, 7/8, 9/10). They are synthesised once per process and shared read-only.
#pragma once

#include <vector>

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

    // The process-wide set, built on first use; safe to call from several threads at once.
    static const RoomResponses& Get();

    // Response k (0..10), kLength samples; null for another k.
    const float* Response(int k) const;
    static const Room& Describe(int k);
    // Synthesises response k (0..10) into kLength samples; what Get does once for each.
    static void Synthesise(int k, float* out);

private:
    RoomResponses();
    std::vector<float> mSamples;
};

} // namespace Processor
} // namespace Tessoly
