// One channel's delay line of the chorus: every sample is written twice, half a buffer apart,
// so that any read up to half the buffer back is one plain three-sample access. A reset is
// O(1): samples written before it read as silence, so choosing the chorus on the audio thread
// never clears megabytes.
#pragma once

#include <vector>

namespace Tessoly {
namespace Processor {

class ChorusDelayLine {
public:
    static constexpr int kMirror = 192000;
    static constexpr int kEnd = 384000;

    // Allocates the buffer the first time; false (and no buffer) when memory fails.
    bool Allocate();
    bool HasBuffer() const { return !mBuffer.empty(); }

    // `scale` turns a delay in seconds into samples (the sample rate).
    void Reset(double scale);
    void Write(float x);
    // The negated quadratic B-spline interpolation around `delaySeconds` back; 0 without a buffer.
    float Read(double delaySeconds) const;

private:
    float At(int index, int age) const { return age < mWritten ? mBuffer[index] : 0.0f; }

    std::vector<float> mBuffer;
    int mWrite = kMirror;
    int mMirrorIndex = 0;
    int mLastWritten = kMirror;
    int mWritten = 0; // samples written since the reset, up to kMirror
    double mScale = 44100.0;
};

} // namespace Processor
} // namespace Tessoly
