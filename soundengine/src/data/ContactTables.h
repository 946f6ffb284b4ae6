// Constant data of the key contacts: the closing orders of good and aged keys for each
// manual and mode, the manuals' ageing orders, and the wheels each contact connects.
#pragma once

#include <cstdint>

namespace Tessoly {
namespace Processor {

constexpr int kManualKeyCount = 49;
constexpr int kBassKeyCount = 13;
constexpr int kMaxContacts = 9;
constexpr int kContactRowCount = 50; // row 0: a good key; rows 1..49: ever more aged keys
constexpr int kMaxWheelsPerContact = 4;

enum ContactTableId { kUpperNormalContacts = 0, kLowerNormalContacts, kUpperExtContacts, kLowerExtContacts };

// One row of a contact table: how many contacts a key has and the ids in closing order.
struct ContactRow {
    uint8_t mCount;
    uint8_t mOrder[kMaxContacts];
};

// The wheels one footage contact connects (wheel numbers 0..83).
struct ContactWheels {
    uint8_t mCount;
    uint8_t mWheels[kMaxWheelsPerContact];
};

namespace ContactTables {

const ContactRow& Row(ContactTableId table, int row);

// Key numbers of a manual (0 upper, 1 lower) in the order in which they age.
extern const uint8_t kAgedKeyOrder[2][kManualKeyCount];

// Wheels of footage contact `contact` (1..8) of manual key `key` (0..48) of manual 0 (upper)
// or 1 (lower), in normal mode or ExtMode. Contact 0 has no wheels.
const ContactWheels& Wheels(bool extMode, int manual, int key, int contact);

} // namespace ContactTables
} // namespace Processor
} // namespace Tessoly
