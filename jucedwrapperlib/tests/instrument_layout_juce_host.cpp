// The built bundle with the instrument's real layout "Zem V_gui.xml" through JUCE's own VST3
// hosting, as JUCE-based hosts open it: the editor has the layout's size, paints inside the
// host's window, and shows its generated art where the layout puts it.
#include "JuceHostedEditor.h"

namespace {

// Width and height of the components node of the instrument's layout.
constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;

TEST(InstrumentJuceHost, OpensWithTheLayoutSizeAndPaintsItsArt)
{
    const EditorSnapshot::Picture picture = JuceHostedEditor::ExpectEditorOpensWithTheLayoutSizeAndPaints(
        std::filesystem::path(ZEM_BUNDLE_DIR) / "Zem V_gui.xml", kLayoutWidth, kLayoutHeight);
    std::filesystem::create_directories(ZEM_TEST_OUTPUT_DIR);
    EditorSnapshot::WritePpm(std::string(ZEM_TEST_OUTPUT_DIR) + "/instrument_juce_host.ppm", picture);
    EXPECT_EQ(EditorSnapshot::MissingArt(picture), "");
}

} // namespace
