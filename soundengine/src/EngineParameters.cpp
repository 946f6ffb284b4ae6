/*
 * Describes the engine's parameters and makes their names from an index. The indexes form one
 * ascending run: the table's rows, then the upper, lower and bass keys. Rows are found by position
 * alone; a key has no row and gets one shared description, while its name is put together from its
 * group and a number. Spec and FormatName split the run at the same constant, kParamUpperKey1, so
 * the two must stay in step. The data is constant, so both can be called from several threads at
 * once.
 */
#include "soundengine/src/EngineParameters.h"

#include <cstdio>

namespace Tessoly {
namespace Processor {
namespace EngineParameters {
namespace {

// The two glide times of the table, in seconds.
constexpr double kShortGlide = 0.0033;
// This one goes to the switches of the flanger, phaser, chorus and delay and to the chorus and
// delay mixes; the short one to the voice and footage levels, the reverb mix and the swell. Rows
// with 0.0 have no glide time. At 48 kHz the two last about 158 and 1872 samples.
constexpr double kLongGlide = 0.039;

// Every parameter below the keys, by index.
const ParameterSpec kSpecs[kParamUpperKey1] = {
    {"Reserved", 0, 0.0f, 0.0},           // 0
    {"MidiMode", 5, 0.0f, 0.0},           // 1
    {"MidiCh", 17, 0.0f, 0.0},            // 2
    {"UpperCh", 17, 0.0f, 0.0},           // 3
    {"LowerCh", 17, 0.0f, 0.0},           // 4
    {"BassCh", 17, 0.0f, 0.0},            // 5
    {"UpperSplit", 130, 0.0f, 0.0},       // 6
    {"LowerSplit", 130, 0.0f, 0.0},       // 7
    {"UpperTranspose", 9, 0.0f, 0.0},     // 8
    {"LowerTranspose", 9, 0.0f, 0.0},     // 9
    {"BassTranspose", 9, 0.0f, 0.0},      // 10
    {"BassFlute", 0, 0.0f, kShortGlide},  // 11
    {"BassReed", 0, 0.0f, kShortGlide},   // 12
    {"BassSaw", 0, 0.0f, kShortGlide},    // 13
    {"LowerFt1", 0, 0.0f, kShortGlide},   // 14
    {"LowerFt2", 0, 0.0f, kShortGlide},   // 15
    {"LowerFt3", 0, 0.0f, kShortGlide},   // 16
    {"LowerFt4", 0, 0.0f, kShortGlide},   // 17
    {"LowerFt5", 0, 0.0f, kShortGlide},   // 18
    {"LowerFt6", 0, 0.0f, kShortGlide},   // 19
    {"LowerFt7", 0, 0.0f, kShortGlide},   // 20
    {"LowerFt8", 0, 0.0f, kShortGlide},   // 21
    {"LowerFlute", 0, 0.0f, kShortGlide}, // 22
    {"LowerReed", 0, 0.0f, kShortGlide},  // 23
    {"LowerSaw", 0, 0.0f, kShortGlide},   // 24
    {"UpperFt1", 0, 0.0f, kShortGlide},   // 25
    {"UpperFt2", 0, 0.0f, kShortGlide},   // 26
    {"UpperFt3", 0, 0.0f, kShortGlide},   // 27
    {"UpperFt4", 0, 0.0f, kShortGlide},   // 28
    {"UpperFt5", 0, 0.0f, kShortGlide},   // 29
    {"UpperFt6", 0, 0.0f, kShortGlide},   // 30
    {"UpperFt7", 0, 0.0f, kShortGlide},   // 31
    {"UpperFt8", 0, 0.0f, kShortGlide},   // 32
    {"UpperFlute", 0, 0.0f, kShortGlide}, // 33
    {"UpperReed", 0, 0.0f, kShortGlide},  // 34
    {"UpperSaw", 0, 0.0f, kShortGlide},   // 35
    {"Bass", 2, 0.0f, 0.0},               // 36
    {"BassFt", 2, 0.0f, 0.0},             // 37
    {"BassDecay", 0, 0.0f, 0.0},          // 38
    {"Reverb", 2, 0.0f, 0.0},             // 39
    {"VerbMix", 0, 0.0f, kShortGlide},    // 40
    {"VerbModel", 11, 0.0f, 0.0},         // 41
    {"Vibrato", 2, 0.0f, 0.0},            // 42
    {"VibRate", 0, 0.0f, 0.0},            // 43
    {"VibDepth", 0, 0.0f, 0.0},           // 44
    {"Tremolo", 2, 0.0f, 0.0},            // 45
    {"TremRate", 0, 0.0f, 0.0},           // 46
    {"TremDepth", 0, 0.0f, 0.0},          // 47
    {"PercFt1", 2, 0.0f, 0.0},            // 48
    {"PercFt2", 2, 0.0f, 0.0},            // 49
    {"PercFt3", 2, 0.0f, 0.0},            // 50
    {"PercFt4", 2, 0.0f, 0.0},            // 51
    {"PercLong", 2, 0.0f, 0.0},           // 52
    {"ExtMode", 2, 0.0f, 0.0},            // 53
    {"VoiceModel", 2, 0.0f, 0.0},         // 54
    {"NoiseFloor", 0, 0.0f, 0.0},         // 55
    {"ContactAge", 0, 0.0f, 0.0},         // 56
    {"TuningC", 0, 0.5f, 0.0},            // 57
    {"TuningCis", 0, 0.5f, 0.0},          // 58
    {"TuningD", 0, 0.5f, 0.0},            // 59
    {"TuningDis", 0, 0.5f, 0.0},          // 60
    {"TuningE", 0, 0.5f, 0.0},            // 61
    {"TuningF", 0, 0.5f, 0.0},            // 62
    {"TuningFis", 0, 0.5f, 0.0},          // 63
    {"TuningG", 0, 0.5f, 0.0},            // 64
    {"TuningGis", 0, 0.5f, 0.0},          // 65
    {"TuningA", 0, 0.5f, 0.0},            // 66
    {"TuningAis", 0, 0.5f, 0.0},          // 67
    {"TuningB", 0, 0.5f, 0.0},            // 68
    {"Swell", 0, 0.0f, kShortGlide},      // 69
    {"FxType", 7, 0.0f, 0.0},             // 70
    {"Flanger", 2, 0.0f, kLongGlide},     // 71
    {"FlangRate", 0, 0.0f, 0.0},          // 72
    {"FlangDepth", 0, 0.0f, 0.0},         // 73
    {"FlangRes", 0, 0.0f, 0.0},           // 74
    {"FlangDelay", 0, 0.0f, 0.0},         // 75
    {"Phaser", 2, 0.0f, kLongGlide},      // 76
    {"PhaserRate", 0, 0.0f, 0.0},         // 77
    {"PhaserDepth", 0, 0.0f, 0.0},        // 78
    {"PhaserFeedback", 0, 0.0f, 0.0},     // 79
    {"PhaserStereo", 0, 0.0f, 0.0},       // 80
    {"Chorus", 2, 0.0f, kLongGlide},      // 81
    {"ChorusType", 3, 0.0f, 0.0},         // 82
    {"ChorusRate", 0, 0.0f, 0.0},         // 83
    {"ChorusAmount", 0, 0.0f, 0.0},       // 84
    {"ChorusStereoRate", 0, 0.0f, 0.0},   // 85
    {"ChorusStereoWidth", 0, 0.0f, 0.0},  // 86
    {"ChorusDelay", 0, 0.0f, 0.0},        // 87
    {"ChorusMix", 0, 0.0f, kLongGlide},   // 88
    {"Delay", 2, 0.0f, kLongGlide},       // 89
    {"DelayTime", 0, 0.0f, 0.0},          // 90
    {"DelayFeedback", 0, 0.0f, 0.0},      // 91
    {"DelayTone", 0, 0.0f, 0.0},          // 92
    {"DelayDepth", 0, 0.0f, 0.0},         // 93
    {"DelayRate", 0, 0.0f, 0.0},          // 94
    {"DelayMix", 0, 0.0f, kLongGlide},    // 95
    {"Overdrive", 2, 0.0f, 0.0},          // 96
    {"OverdriveDrive", 0, 0.0f, 0.0},     // 97
    {"OverdriveTone", 0, 0.0f, 0.0},      // 98
    {"OverdriveGain", 0, 0.0f, 0.0},      // 99
    {"WahPedal", 0, 0.0f, 0.0},           // 100
    {"AmpType", 3, 0.0f, 0.0},            // 101
    {"LesSpeed", 3, 0.0f, 0.0},           // 102
    {"LesRate", 0, 0.0f, 0.0},            // 103
    {"LesLowWidth", 0, 0.0f, 0.0},        // 104
    {"LesLowShape", 0, 0.0f, 0.0},        // 105
    {"LesHighWidth", 0, 0.0f, 0.0},       // 106
    {"LesHighShape", 0, 0.0f, 0.0},       // 107
    {"LesHighDepth", 0, 0.0f, 0.0},       // 108
    {"LesOutput", 0, 0.0f, 0.0},          // 109
    {"AmpDrive", 0, 0.0f, 0.0},           // 110
    {"AmpVol", 0, 0.0f, 0.0},             // 111
    {"AmpReverb", 0, 0.0f, 0.0},          // 112
    {"AmpLow", 0, 0.0f, 0.0},             // 113
    {"AmpMid", 0, 0.0f, 0.0},             // 114
    {"AmpHigh", 0, 0.0f, 0.0},            // 115
    {"AmpCab", 4, 0.0f, 0.0},             // 116
    {"AmpMic", 4, 0.0f, 0.0},             // 117
    {"Panic", 2, 0.0f, 0.0},              // 118
    {"AllNotesOff", 0, 0.0f, 0.0},        // 119
    {"PrevPreset", 0, 0.0f, 0.0},         // 120
    {"NextPreset", 0, 0.0f, 0.0},         // 121
};

// The key parameters share this one description, so it can't tell one key from another. mName is
// null here: a caller that wants a printable name has to use FormatName and not read the field.
const ParameterSpec kKeySpec = {nullptr, 0, 0.0f, 0.0};

} // namespace

// An index past the last key also gets the key description instead of an error, so a check against
// kParameterCount is left to the caller. The reference points to a constant that lives as long as
// the library is loaded. kSpecs has exactly kParamUpperKey1 elements: a surplus row fails to
// compile, but a missing one leaves a zeroed element at the end with a null name, and the rows
// after the gap answer to the wrong index.
const ParameterSpec& Spec(uint32_t index) { return index < kParamUpperKey1 ? kSpecs[index] : kKeySpec; }

// Key numbers in names start at 1, so kParamUpperKey1 + 4 becomes UpperKey5. snprintf cuts a name
// that is too long and still ends it with a zero: Swell in a buffer of 4 becomes Swe.
void FormatName(uint32_t index, char* out, std::size_t size)
{
    // With no room even for the terminator, nothing is written. The last branch stores out[0]
    // without looking at the size, so it depends on this return.
    if (size == 0)
        return;
    // Each test takes its lower bound from the ones before having failed, so the order counts and
    // the constants must ascend. This also keeps the unsigned subtractions from wrapping.
    if (index < kParamUpperKey1)
        std::snprintf(out, size, "%s", kSpecs[index].mName);
    else if (index < kParamLowerKey1)
        std::snprintf(out, size, "UpperKey%u", index - kParamUpperKey1 + 1);
    else if (index < kParamBassKey1)
        std::snprintf(out, size, "LowerKey%u", index - kParamLowerKey1 + 1);
    else if (index < kParameterCount)
        std::snprintf(out, size, "BassKey%u", index - kParamBassKey1 + 1);
    else
        out[0] = 0;
}

} // namespace EngineParameters
} // namespace Processor
} // namespace Tessoly
