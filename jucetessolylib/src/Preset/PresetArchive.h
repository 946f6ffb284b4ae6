#pragma once
// The text archive of one preset (a Boost.Serialization text archive): preset files, bank
// archive entries and plug-in state chunks all hold exactly this.
#include "jucetessolylib/src/Preset/PresetData.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Tessoly::JuceTessolyLib {

// The largest archive read from a preset file or bank entry; real ones hold a few kilobytes.
constexpr std::uint64_t kMaxPresetFileBytes = 16 * 1024 * 1024;
// The largest bank archive imported (thousands of presets fit).
constexpr std::uint64_t kMaxBankFileBytes = 64 * 1024 * 1024;

// Writes the archive and its final line feed. Non-finite host values are written as 0: an
// archive holding "nan" could never be read back. Throws boost::archive::archive_exception
// when the stream fails.
std::ostream& WritePresetToStream(std::ostream& os, const PresetData& preset);

// Reads one archive from the stream's current position. The text is checked first against
// the archive layout, so a count or length larger than the input is refused before anything
// is allocated. Throws boost::archive::archive_exception on any malformed input; the
// caller's stream flags are left alone.
PresetData& ReadPresetFromStream(PresetData& target, std::istream& is);

// Same check as the reader's, on a whole archive text; true when it can be read.
bool IsReadablePresetArchive(const std::string& text);

} // namespace Tessoly::JuceTessolyLib
