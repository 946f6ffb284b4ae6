// The built bundle with the instrument's real layout "Zem V_gui.xml" through JUCE's own VST3
// hosting, as JUCE-based hosts open it: the editor has the layout's size and paints inside the
// host's window.
#include "JuceHostedEditor.h"

namespace {

// Width and height of the components node of the instrument's layout.
constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;

TEST(InstrumentJuceHost, OpensWithTheLayoutSizeAndPaints)
{
    JuceHostedEditor::ExpectEditorOpensWithTheLayoutSizeAndPaints(
        std::filesystem::path(ZEM_BUNDLE_DIR) / "Zem V_gui.xml", kLayoutWidth, kLayoutHeight);
}

} // namespace
