#pragma once
// Table and step conversions shared by the engine and the editor: decay table, breakpoint tables,
// semitone ratios, step counts and MIDI note messages. Single precision; never reads outside a table.
#include <cstdint>

namespace Tessoly {
namespace MappingTools {

// Interpolated value of the 32-entry decay table (1 at index 0 down to 0 at 31 and above).
float DecayTableValue(float index);

// Position 0..1 of a value on an ascending table of count evenly placed breakpoints.
float TableValueToNormalized(float value, const float* table, int count);
// The table value at a position 0..1 (the reverse of TableValueToNormalized).
float NormalizedToTableValue(float position, const float* table, int count);

// 2^(s/12), interpolated from a table of whole semitones -192..192.
float SemitonesToRatio(float semitones);
// The same from the narrower -120..192 table whose entries are powers of 1.059463.
float SemitonesToRatioNarrow(float semitones);

int NormalizedToStep16(float x);
int NormalizedToStep127(float x);
float Step16ToNormalized(std::uint8_t step);
float Step127ToNormalized(std::uint8_t step);
// Whole part of (hi - lo) * x + lo.
int NormalizedToIntRange(float x, int lo, int hi);

// A MIDI short message: status byte lowest, then note and velocity, top byte 0.
std::uint32_t MakeNoteMessage(std::uint8_t note, std::uint8_t channel, std::uint8_t velocity, bool on);

} // namespace MappingTools
} // namespace Tessoly
