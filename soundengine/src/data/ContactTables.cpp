/*
 * Turns compact constants into lookup data for the key contacts: the order in which the contacts
 * of a key close, and the wheels each contact connects. Build reads the digit strings into rows
 * and passes the footage offsets through FootageWheel and AddWheel. Get runs it on the first call
 * of Row or Wheels and keeps the result, so the references those two return stay valid and later
 * calls only index arrays. kAgedKeyOrder is a plain constant and needs no building.
 */
#include "soundengine/src/data/ContactTables.h"

#include "soundengine/src/data/ToneWheelTables.h"

namespace Tessoly {
namespace Processor {
namespace ContactTables {
namespace {

// Rows 0..49 of each table, written as the contact ids in closing order; the count of a row
// is the number of its ids.
// clang-format off
const char* const kRowTexts[4][kContactRowCount] = {
    {   // upper manual, normal mode
        "543210", "543210", "543201", "543210", "543210", "543210", "543201", "543210", "543201", "543201",
        "543012", "543102", "543012", "543201", "543012", "543210", "543102", "543021", "543021", "543210",
        "543102", "540123", "543210", "540312", "542013", "540132", "540312", "542031", "543210", "540123",
        "532401", "543021", "534120", "510234", "543102", "531420", "502413", "510324", "513042", "532140",
        "403152", "123045", "05324", "41523", "43205", "24150", "43125", "10354", "2401", "3240",
    },
    {   // lower manual, normal mode
        "43210", "43201", "43210", "43210", "43210", "43210", "43201", "43210", "43210", "43201",
        "43210", "43201", "43201", "43120", "43102", "43021", "43210", "43012", "43021", "43012",
        "43102", "43021", "43120", "43021", "43120", "43120", "43102", "40123", "41203", "40231",
        "40231", "40231", "43120", "43102", "42013", "43210", "40132", "40123", "20431", "43012",
        "21304", "03142", "32140", "1304", "3214", "3012", "2401", "3210", "0341", "3024",
    },
    {   // upper manual, ExtMode
        "876543210", "876543201", "876543210", "876543210", "876543201", "876543201", "876543201", "876543012", "876543120", "876543210",
        "876543012", "876543201", "876543201", "876542103", "876540312", "876543021", "876541320", "876542031", "876540321", "876504231",
        "876503412", "876513042", "876513204", "876514023", "876543102", "876042531", "876043521", "876452013", "876321540", "876312450",
        "876153024", "873640152", "876041235", "876201345", "872140653", "874205613", "875023416", "872516034", "862514307", "847132056",
        "824301567", "806431257", "82573016", "18743256", "81025647", "8407132", "0715384", "5820147", "7253618", "153826",
    },
    {   // lower manual, ExtMode
        "876543210", "876543210", "876543201", "876543201", "876543210", "876543210", "876543210", "876543120", "876543201", "876543120",
        "876543201", "876543102", "876543210", "876540312", "876542310", "876543201", "876540312", "876542103", "876543102", "876530214",
        "876534021", "876541203", "876521430", "876513420", "876504213", "876305124", "876543021", "876514023", "876342501", "876235104",
        "876041352", "874023165", "870634125", "876205134", "874605213", "875142306", "872350164", "807426315", "864137052", "807634125",
        "847356021", "874056123", "84751263", "31760248", "57281304", "6547130", "4150876", "4768513", "0638751", "361852",
    },
};

// Semitone offsets of each footage contact above the key's own wheel.
struct FootageOffsets {
    // Written by hand beside the list, so the two must agree: a larger count would read the
    // zero-filled rest as offset 0, the key's own wheel.
    int mCount;
    int mOffsets[kMaxWheelsPerContact];
};
// Indexed by manual, then contact id. One contact may connect several wheels here; the lower
// manual's contact 5 has none, and its normal rows never name that id.
const FootageOffsets kNormalOffsets[2][6] = {
    {{0, {}}, {1, {0}}, {1, {12}}, {1, {24}}, {2, {19, 40}}, {3, {31, 36, 48}}},   // upper
    {{0, {}}, {1, {0}}, {1, {12}}, {1, {24}}, {4, {31, 36, 40, 48}}, {0, {}}},     // lower
};
// One wheel per contact, the same for both manuals. Entry 0 only keeps the index equal to the
// contact id.
const int kExtOffsets[9] = {0, 0, 12, 19, 24, 31, 36, 40, 48};

struct Tables {
    // The first index follows ContactTableId, as does kRowTexts.
    ContactRow mRows[4][kContactRowCount];
    ContactWheels mWheels[2][2][kManualKeyCount][kMaxContacts];   // [ext][manual][key][contact]
};
// clang-format on

// The wheel a key reaches with an offset: 84 folds back to 72, and +40 exists only up to
// key 43; anything else above the top wheel is absent (-1).
int FootageWheel(int key, int offset)
{
    // This must come before the fold: key 44 would otherwise reach 84 and come back as wheel 72.
    if (offset == 40 && key > 43)
        return -1;
    const int wheel = key + offset;
    if (wheel == kWheelCount)
        return 72;
    return wheel < kWheelCount ? wheel : -1;
}

void AddWheel(ContactWheels& wheels, int wheel)
{
    // Absent wheels leave no gap: upper key 40, contact 5 in normal mode gives 71, 76 and 88,
    // stored as 71 and 76 with a count of 2. Duplicates stay: key 36 gives 67, 72, and 72 again
    // from the folded 84.
    if (wheel >= 0)
        wheels.mWheels[wheels.mCount++] = static_cast<uint8_t>(wheel);
}

Tables Build()
{
    // Zeroing matters, because every mCount starts as the append position and contacts that get no
    // wheels must report 0.
    Tables t{};
    for (int table = 0; table < 4; ++table) {
        for (int row = 0; row < kContactRowCount; ++row) {
            const char* text = kRowTexts[table][row];
            ContactRow& r = t.mRows[table][row];
            // The text's end sets the count, so "05324" gives 5 contacts and contact 1 never
            // closes. A row may hold at most kMaxContacts ids, each a single digit.
            for (; text[r.mCount] != 0; ++r.mCount)
                r.mOrder[r.mCount] = static_cast<uint8_t>(text[r.mCount] - '0');
        }
    }
    for (int manual = 0; manual < 2; ++manual) {
        for (int key = 0; key < kManualKeyCount; ++key) {
            // Starts at 1 because offset 0 in kExtOffsets[0] would give contact 0 the key's own
            // wheel.
            for (int contact = 1; contact < kMaxContacts; ++contact) {
                // kNormalOffsets ends at contact 5; contacts 6 to 8 stay empty in normal mode.
                if (contact < 6) {
                    const FootageOffsets& f = kNormalOffsets[manual][contact];
                    for (int i = 0; i < f.mCount; ++i)
                        AddWheel(t.mWheels[0][manual][key][contact], FootageWheel(key, f.mOffsets[i]));
                }
                AddWheel(t.mWheels[1][manual][key][contact], FootageWheel(key, kExtOffsets[contact]));
            }
        }
    }
    return t;
}

// Built once; a function-local static is initialised safely when instances start on
// several threads at once.
const Tables& Get()
{
    static const Tables tables = Build();
    return tables;
}

} // namespace

// clang-format off
const uint8_t kAgedKeyOrder[2][kManualKeyCount] = {
    {29, 22, 6, 11, 27, 39, 44, 8, 9, 1, 36, 25, 4, 2, 21, 3, 40,
     43, 10, 12, 23, 47, 48, 46, 37, 38, 28, 34, 24, 20, 19, 17, 30, 32,
     33, 15, 18, 42, 31, 0, 45, 14, 26, 41, 16, 5, 35, 13, 7},
    {9, 27, 6, 45, 26, 31, 28, 43, 2, 5, 48, 19, 16, 25, 38, 37, 3,
     44, 13, 4, 34, 22, 32, 36, 1, 17, 24, 29, 21, 18, 7, 46, 35, 42,
     30, 8, 23, 0, 10, 11, 40, 33, 15, 14, 47, 12, 41, 39, 20},
};
// clang-format on

const ContactRow& Row(ContactTableId table, int row) { return Get().mRows[table][row]; }

const ContactWheels& Wheels(bool extMode, int manual, int key, int contact)
{
    // The indices are used as given, so callers must keep them within the documented ranges.
    return Get().mWheels[extMode ? 1 : 0][manual][key][contact];
}

} // namespace ContactTables
} // namespace Processor
} // namespace Tessoly
