#pragma once
// Art of the toolkit's own widgets: the modulation matrix's knob film strip and its LED switch,
// and a two-octave folder of keyboard key images. Same look as the instrument: dark bodies,
// orange accents, light from the top left.
#include "tools/imagegen/InstrumentArt.h"

#include <vector>

namespace Tessoly::ImageGen {

// The key-image folder below the resources folder; it also needs an "info.txt" marker, which the
// build writes beside the images.
constexpr const char* kKeyboardFolder = "bitmap/keyboard";
// Notes of the keyboard images: two octaves from C3 up to and including C5.
constexpr int kKeyboardFirstNote = 48;
constexpr int kKeyboardKeyCount = 25;

std::vector<ArtJob> WidgetArtTable();

} // namespace Tessoly::ImageGen
