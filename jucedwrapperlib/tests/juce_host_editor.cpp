// The built bundle's editor with the test layout through JUCE's own VST3 hosting, as JUCE-based
// hosts open it: the editor has the layout's size and paints inside the host's window.
#include "JuceHostedEditor.h"

namespace {

// Width and height of the components node of the test layout.
constexpr int kLayoutWidth = 480;
constexpr int kLayoutHeight = 620;

TEST(JuceHostEditor, OpensWithTheLayoutSizeAndPaints)
{
    JuceHostedEditor::ExpectEditorOpensWithTheLayoutSizeAndPaints(
        std::filesystem::path(ZEM_TEST_FIXTURES) / "test_layout.xml", kLayoutWidth, kLayoutHeight);
}

} // namespace
