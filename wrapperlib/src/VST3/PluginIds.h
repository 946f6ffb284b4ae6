/*
 * Forms the ids at compile time from four-character codes, while ProcessorUID and ControllerUID
 * wrap the word arrays as FUID objects.
 */
#pragma once
// The class identifiers of the plug-in's two VST3 classes and its VST2 unique id.
#include "pluginterfaces/base/funknown.h"

namespace Tessoly {
namespace WrapperLib {

// Packs the first character into the highest byte: 'P', 'r', 'o', 'c' gives 0x50726F63. The casts
// through unsigned char keep characters above 127 from spreading their sign bit.
constexpr Steinberg::uint32 kFourCC(char a, char b, char c, char d)
{
    return (static_cast<Steinberg::uint32>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<Steinberg::uint32>(static_cast<unsigned char>(c)) << 8) |
           static_cast<Steinberg::uint32>(static_cast<unsigned char>(d));
}

// Hosts find a class in saved projects by its id, so these words must stay fixed. The two ids
// differ in the last word alone.
constexpr Steinberg::uint32 kProcessorUidWords[4] = {kFourCC('T', 'e', 's', 's'), kFourCC('Y', 'B', 'O', 'S'),
                                                     kFourCC('Z', 'e', 'm', 'A'), kFourCC('P', 'r', 'o', 'c')};
constexpr Steinberg::uint32 kControllerUidWords[4] = {kFourCC('T', 'e', 's', 's'), kFourCC('Y', 'B', 'O', 'S'),
                                                      kFourCC('Z', 'e', 'm', 'A'), kFourCC('C', 't', 'r', 'l')};
constexpr Steinberg::int32 kVst2UniqueId = static_cast<Steinberg::int32>(kFourCC('Y', 'b', 'o', 'S'));

const Steinberg::FUID& ProcessorUID();
const Steinberg::FUID& ControllerUID();

} // namespace WrapperLib
} // namespace Tessoly
