#pragma once
// The instrument's own art: drawbars, knobs, tab switches, LED switches, push buttons, close
// buttons, the background and the section panels that "Zem V_gui.xml" names. All light falls from the top left.
#include "tools/imagegen/LayoutTable.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <string>
#include <vector>

namespace Tessoly::ImageGen {

// One output image: its path below the resources folder, its size in pixels and its drawing.
struct ArtJob {
    std::string path;
    int width;
    int height;
    std::function<void(juce::Graphics&, int width, int height)> draw;
};

// Every image of the instrument's editor, at the sizes and in the shared colours of the layout's
// `table`. `fontFolder` holds the DejaVu fonts the texts use. Throws std::runtime_error when the
// table lacks a size or colour the art needs.
std::vector<ArtJob> InstrumentArtTable(const juce::File& fontFolder, const LayoutTable& table);

} // namespace Tessoly::ImageGen
