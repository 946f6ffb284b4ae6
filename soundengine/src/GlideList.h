// The running glides of the organ's level parameters: a timed change does not jump but moves
// its quantity along an exponential approach with time constant T, stretched to arrive
// exactly at the new value after 5 T.
#pragma once

#include "soundengine/src/EngineParameters.h"

#include <cstdint>

namespace Tessoly {
namespace Processor {

class GlideList {
public:
    void Clear() { mCount = 0; }
    int Count() const { return mCount; }
    bool Running(uint32_t index) const;
    double Coefficient(uint32_t index) const { return mGlides[index].mCoefficient; }

    // Glides `quantity` from `start` to `end`. A glide already running for the index keeps its
    // coefficient and restarts from `start`.
    void Start(uint32_t index, float* quantity, float start, float end, double coefficient);

    // One output sample: every running glide moves on; finished ones leave the list.
    void Advance();

private:
    struct Glide {
        double mProgress = 0.0;
        double mCoefficient = 1.0;
        float mStart = 0.0f;
        float mEnd = 0.0f;
        float* mQuantity = nullptr;
    };

    Glide mGlides[kParameterCount];
    uint8_t mList[kParameterCount] = {};
    int mCount = 0;
};

} // namespace Processor
} // namespace Tessoly
