// Constant data of the tone generator: note frequencies, wheel classes, the wheels' filter
// time constants and the per-pitch-class band-limit (vibrato detune) factors.
#pragma once

#include <cstdint>

namespace Tessoly {
namespace Processor {

constexpr int kWheelCount = 84;    // tone wheels, one per semitone from C2
constexpr int kBassNoteCount = 13; // bass notes C1 .. C2
constexpr int kNoteCount = 96;     // C1 .. B8
constexpr int kPitchClassCount = 12;

namespace ToneWheelTables {

// Equal-tempered note frequencies from C1 (entry 0) to B8 (entry 95). Wheel w sounds at
// entry 12 + w, bass note k at entry k.
extern const float kNoteFrequencies[kNoteCount];

// Per-pitch-class band-limit factors, also the vibrato's detune factors (C first).
extern const double kBandLimitFactors[kPitchClassCount];

// Load class of every wheel (wheel 0 first): the row of the load-gain table it uses.
extern const uint8_t kWheelClass[kWheelCount];

// Time constants in seconds of each wheel's low-pass (T1) and high-pass (T2) filter.
extern const double kWheelLowPassTime[kWheelCount];
extern const double kWheelHighPassTime[kWheelCount];

// Start values of the twelve pitch-class oscillators after Initialize (C first).
extern const double kOscillatorStartPhases[kPitchClassCount];

// Table resolution multiplier of a wheel: high wheels hold several periods per table.
int ResolutionMultiplier(int wheel);

} // namespace ToneWheelTables
} // namespace Processor
} // namespace Tessoly
