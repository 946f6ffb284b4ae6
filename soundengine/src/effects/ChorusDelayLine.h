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
    static constexpr int kMirror = 192000;       // the largest half buffer, for the highest rates
    static constexpr double kLongestRead = 0.15; // seconds: the chorus reads at most 0.144 s back

    // Sizes the buffer for reads up to kLongestRead at `rate` (at most kMirror samples); a
    // buffer of that size is kept. False (and no buffer) when memory fails. Not while processing.
    bool Allocate(double rate);
    bool HasBuffer() const { return !mBuffer.empty(); }
    int Mirror() const { return mMirror; }

    // `scale` turns a delay in seconds into samples (the sample rate).
    void Reset(double scale);
    void Write(float x);
    // The negated quadratic B-spline interpolation around `delaySeconds` back; 0 without a buffer.
    float Read(double delaySeconds) const;

private:
    float At(int index, int age) const { return age < mWritten ? mBuffer[index] : 0.0f; }

    std::vector<float> mBuffer;
    int mMirror = kMirror; // half the buffer
    int mWrite = kMirror;
    int mMirrorIndex = 0;
    int mLastWritten = kMirror;
    int mWritten = 0; // samples written since the reset, up to mMirror
    double mScale = 44100.0;
};

} // namespace Processor
} // namespace Tessoly
