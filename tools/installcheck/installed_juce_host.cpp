// An installed bundle's editor through JUCE's own VST3 hosting, from the installed files only:
// every piece of its art where the layout puts it, and the same picture as the build tree's.
#include "tools/installcheck/InstalledCheck.h"

#include "jucedwrapperlib/tests/JuceHostedEditor.h"

namespace {

// Width and height of the components node of the instrument's layout.
constexpr int kLayoutWidth = 1240;
constexpr int kLayoutHeight = 640;

TEST(InstalledCopy, JuceHostShowsTheWholeEditor)
{
    if (InstalledCheck::Bundle().empty())
        GTEST_SKIP() << "ZEM_CHECK_BUNDLE names no bundle";
    EditorSnapshot::Picture picture;
    int width = 0;
    int height = 0;
    JuceHostedEditor::OpenAndCapture(InstalledCheck::Bundle(), picture, width, height);
    ASSERT_TRUE(picture.Valid());
    EXPECT_EQ(width, kLayoutWidth);
    EXPECT_EQ(height, kLayoutHeight);
    EXPECT_EQ(EditorSnapshot::MissingArt(picture), "");
    InstalledCheck::ExpectTheReferencePicture(picture);
}

} // namespace
