// Pictures of the preset toolbar and its dialogs, written below the build tree's "snapshots"
// folder for a person to look at; each is also checked to be drawn (not blank).
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/PresetBrowser/SaveCustomComponent.h"
#include "jucetessolylib/tests/harness/InputDriver.h"

using namespace PresetBrowserTesting;
using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;

namespace {

// Distinct colours in an image: a drawn picture has many, a blank one one or two.
int ColourCount(const juce::Image& image)
{
    // Reads every second pixel both ways, a quarter of the image: 100 by 40 pixels take 50 * 20 =
    // 1000 reads. Alpha is part of the value, so two opacities of one colour count as two.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert(image.getPixelAt(x, y).getARGB());
    return static_cast<int>(colours.size());
}

// Call it from a script handler, while the dialog still has its window. The picture covers that
// whole window, not just the dialog inside it.
juce::Image SaveWindowSnapshot(TessolyDialog& dialog, const std::string& name)
{
    juce::Component& window = *dialog.GetWindow();
    const juce::Image image = window.createComponentSnapshot(window.getLocalBounds(), true, 1.0f);
    juce::File file = SnapshotFolder().getChildFile(name);
    // A JUCE FileOutputStream continues at the end of an existing file, so without this a second
    // run would append its PNG to the old one.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
    return image;
}

class PresetBrowserSnapshots : public PresetManagerFixture {};

TEST_F(PresetBrowserSnapshots, ToolbarAndItsDialogs)
{
    LoadCurrent("Mine", "Combo");
    PresetData blues;
    ASSERT_TRUE(mManager.GetPresetList().Find("Jazz", "Blues", blues));
    // One edited single plus one modified parameter give the toolbar a modified multi to draw.
    mManager.SetSingleState(1, blues, true);
    mManager.SetParameterModified(kDrive);
    PumpMessages();
    auto toolbar = MakeToolbar(mManager);
    TestWindow window(*toolbar);
    PumpMessages(50);
    EXPECT_GT(ColourCount(window.Snapshot()), 8);
    window.SaveSnapshot("preset_toolbar.png");

    InputDriver driver(window);
    DialogScript script;
    // Kept outside the handlers because the dialogs are gone when the checks run. An image never
    // assigned has no pixels and counts 0 colours.
    juce::Image saveAs, overwrite;
    script.Then([&](TessolyDialog& d) {
        // The picture comes first, since SaveAs presses Ok. Soft already exists in Mine, which
        // brings up the overwrite question for the next handler.
        saveAs = SaveWindowSnapshot(d, "preset_save_as_multi.png");
        DialogScript::SaveAs("", "", "Soft")(d);
    });
    script.Then([&](TessolyDialog& d) {
        overwrite = SaveWindowSnapshot(d, "preset_overwrite.png");
        DialogScript::Cancel()(d);
    });
    driver.Click(driver.CentreOf(*toolbar->GetButton(TessolyToolbarPreset::kSaveAsButton)));
    ASSERT_EQ(script.Titles().size(), 2u);
    EXPECT_GT(ColourCount(saveAs), 8);
    EXPECT_GT(ColourCount(overwrite), 8);

    LoadCurrent("Mine", "Warm");
    juce::Image single;
    script.Then([&](TessolyDialog& d) {
        single = SaveWindowSnapshot(d, "preset_save_as.png");
        DialogScript::Cancel()(d);
    });
    driver.Click(driver.CentreOf(*toolbar->GetButton(TessolyToolbarPreset::kSaveAsButton)));
    EXPECT_GT(ColourCount(single), 8);
}

} // namespace
