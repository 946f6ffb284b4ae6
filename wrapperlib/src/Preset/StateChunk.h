#pragma once
// The VST3 state of controller and processor: one preset text archive, read and written at
// the stream's current position (a .vstpreset file has its header before it).
#include "jucetessolylib/src/Preset/PresetData.h"

#include "pluginterfaces/base/ibstream.h"

namespace Tessoly::WrapperLib {

// False when the stream is missing or takes fewer bytes than the archive holds.
bool WriteStateChunk(Steinberg::IBStream* stream, const JuceTessolyLib::PresetData& preset);

// Reads from the current position to the end. Throws on an unreadable chunk (the preset is
// then not to be used); a chunk above kMaxStateChunkSize is refused unread.
void ReadStateChunk(JuceTessolyLib::PresetData& preset, Steinberg::IBStream* stream);

constexpr Steinberg::int64 kMaxStateChunkSize = 16 * 1024 * 1024;

} // namespace Tessoly::WrapperLib
