// The sixteen cabinet/microphone impulse responses (four cabinets times four microphones, slot =
// 4 * cabinet + microphone), synthesised once per process and shared read-only by every instance.
// Each slot has a short response for rates below 76 kHz and a long one recorded at twice the rate.
#pragma once

#include <vector>

namespace Tessoly {
namespace Processor {

class CabinetResponses {
public:
    static constexpr int kSlotCount = 16;
    static constexpr int kRecordLength = 1116; // floats per stored record
    static constexpr int kShortLength = 371;   // slot 8 holds 370 and one zero
    static constexpr int kLongOffset = 372;    // the long response starts here in a record
    static constexpr int kLongLength = 741;
    static constexpr float kShortRate = 44100.0f;
    static constexpr float kLongRate = 88200.0f;
    static constexpr float kPeak = 0.966f; // largest magnitude of every response

    // The process-wide set, built on first use (thread-safe).
    static const CabinetResponses& Get();

    // All records, kSlotCount * kRecordLength floats, in storage order (slots 8-11, 0-7, 12-15).
    const float* Records() const { return mRecords.data(); }
    static int RecordOfSlot(int slot);

    static int ShortLength(int slot);
    const float* ShortResponse(int slot) const;
    const float* LongResponse(int slot) const;

private:
    CabinetResponses();

    std::vector<float> mRecords;
};

} // namespace Processor
} // namespace Tessoly
