// What the editor view costs beyond its first build: a host's parameter change repaints the
// moved control alone, and only when what it shows changes (not the preset bar); a view opened
// again after the last one closed decodes no image again, while the JUCE side of the image
// cache ends with the GUI runtime.
#include "BuilderFixture.h"

#include "jucedwrapperlib/src/GuiRuntime.h"
#include "jucedwrapperlib/src/JucedBaseView.h"
#include "jucedwrapperlib/src/JucedUIBuilder.h"
#include "jucedwrapperlib/src/JucedViewComponent.h"

#include "jucetessolylib/src/TessolyImageManager.h"

#include <string>
#include <vector>

using namespace BuilderTest;
using namespace Steinberg;
using Tessoly::JucedWrapperLib::JucedBaseView;
using Tessoly::JuceTessolyLib::TessolyImageManager;
namespace GuiRuntime = Tessoly::JucedWrapperLib::GuiRuntime;

namespace {

constexpr const char* kFader = "SwellFader";
constexpr const char* kPresetButton = "Toolbar_Preset_Preset";
// The test strip's frames: a change within one frame shows nothing new.
constexpr int kStripFrames = 8;

// Notes every area of the view that is asked to be painted again, in the view's coordinates,
// and paints the view as it would have painted itself.
class RepaintRecorder final : public juce::CachedComponentImage {
public:
    explicit RepaintRecorder(juce::Component& owner) : mOwner(owner) {}
    void paint(juce::Graphics& g) override { mOwner.paintEntireComponent(g, false); }
    bool invalidateAll() override
    {
        mAreas.push_back(mOwner.getLocalBounds());
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        mAreas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> mAreas;

private:
    juce::Component& mOwner;
};

class ViewCostTest : public BuilderFixture {
protected:
    static std::string Layout()
    {
        std::string toolbar;
        int x = 0;
        for (const char* button :
             {"Bank", "Type", "Preset", "Previous", "Next", "Save", "SaveAs", "Import", "Export"}) {
            toolbar += "<button title=\"Toolbar_Preset_" + std::string(button) + "\" x=\"" + std::to_string(x) +
                       "\" y=\"2\" w=\"40\" h=\"28\" text=\"" + button + "\"/>";
            x += 42;
        }
        return TestSupport::WriteFile(
            TestSupport::MakeTempFolder("view_cost"), "cost_gui.xml",
            "<rootnode>" + ImageConstants() + "<components x=\"0\" y=\"0\" w=\"400\" h=\"160\">" +
                "<toolbar_preset title=\"PresetToolbar\" x=\"0\" y=\"0\" w=\"400\" h=\"32\">" + toolbar +
                "</toolbar_preset>" + "<fader title=\"" + kFader +
                "\" param=\"Swell\" style=\"kVerticalFader\" x=\"16\" y=\"48\" image=\"IMAGES/strip_vertical.png\" "
                "image-nb=\"" +
                std::to_string(kStripFrames) + "\"/></components></rootnode>");
    }
    JucedBaseView* Create()
    {
        return static_cast<JucedBaseView*>(JucedBaseView::Create(mController, ViewRect(0, 0, 400, 160), Layout()));
    }
    // The bounds of a built component in the view's coordinates.
    static juce::Rectangle<int> BoundsInView(JucedBaseView& view, const std::string& title)
    {
        SmartComponent* component = view.GetBuilder()->GetComponent(title);
        if (component == nullptr)
            return {};
        return view.GetViewComponent()->getLocalArea(component, component->getLocalBounds());
    }
    // The areas asked to be painted again after the host set Swell to `normalized`.
    std::vector<juce::Rectangle<int>> RepaintsAfterHostSets(RepaintRecorder& recorder, double normalized)
    {
        recorder.mAreas.clear();
        EXPECT_EQ(mController->setParamNormalized(kSwell, normalized), kResultOk);
        Dispatch();
        return recorder.mAreas;
    }
};

TEST_F(ViewCostTest, AHostChangeRepaintsTheMovedControlAloneAndOnlyWhenItShowsSomethingNew)
{
    JucedBaseView* view = Create();
    ASSERT_TRUE(view->BuildSucceeded());
    const juce::Rectangle<int> fader = BoundsInView(*view, kFader);
    const juce::Rectangle<int> presetName = BoundsInView(*view, kPresetButton);
    ASSERT_FALSE(fader.isEmpty());
    ASSERT_FALSE(presetName.isEmpty());
    auto* recorder = new RepaintRecorder(*view->GetViewComponent());
    view->GetViewComponent()->setCachedComponentImage(recorder); // owned by the component

    // The first change may also mark the preset as modified: its name is drawn again then.
    for (const juce::Rectangle<int>& area : RepaintsAfterHostSets(*recorder, 0.9))
        EXPECT_TRUE(fader.contains(area) || presetName.contains(area)) << area.toString();

    // A change to another frame repaints the fader, nothing else: the name reads the same.
    const double firstFrameMiddle = 0.5 / kStripFrames;
    const std::vector<juce::Rectangle<int>> moved = RepaintsAfterHostSets(*recorder, firstFrameMiddle);
    EXPECT_FALSE(moved.empty()) << "the fader was not repainted";
    for (const juce::Rectangle<int>& area : moved)
        EXPECT_TRUE(fader.contains(area)) << area.toString() << " is outside the fader " << fader.toString();

    // Within the same frame nothing new shows, and nothing is painted.
    const double sameFrame = firstFrameMiddle + 0.25 / kStripFrames;
    EXPECT_TRUE(RepaintsAfterHostSets(*recorder, sameFrame).empty());
    view->release();
}

TEST_F(ViewCostTest, AViewOpenedAgainDecodesNoImageAgain)
{
    JucedBaseView* first = Create();
    ASSERT_TRUE(first->BuildSucceeded());
    first->release();
    // The last view closed: the runtime and the JUCE images are gone, the decoded pixels stay.
    EXPECT_FALSE(GuiRuntime::IsRunning());
    EXPECT_FALSE(TessolyImageManager::HasInstance());
    EXPECT_GT(TessolyImageManager::GetDecodedCount(), 0u);
    const size_t decodes = TessolyImageManager::GetDecodeCount();

    JucedBaseView* again = Create();
    ASSERT_TRUE(again->BuildSucceeded());
    EXPECT_EQ(TessolyImageManager::GetDecodeCount(), decodes);
    SmartComponent* fader = again->GetBuilder()->GetComponent(kFader);
    ASSERT_NE(fader, nullptr);
    const juce::Rectangle<int> area = fader->getBoundsInParent();
    ASSERT_FALSE(area.isEmpty()); // sized from the strip's frame: the image is there
    const juce::Image kept = again->GetViewComponent()->createComponentSnapshot(area);
    again->release();

    // Forgotten on purpose, they are read from the files once more, and show the same.
    TessolyImageManager::ForgetDecodedImages();
    EXPECT_EQ(TessolyImageManager::GetDecodedCount(), 0u);
    JucedBaseView* cold = Create();
    EXPECT_GT(TessolyImageManager::GetDecodeCount(), decodes);
    const juce::Image decoded = cold->GetViewComponent()->createComponentSnapshot(area);
    cold->release();
    ASSERT_EQ(kept.getBounds(), decoded.getBounds());
    int differing = 0;
    for (int y = 0; y < kept.getHeight(); ++y)
        for (int x = 0; x < kept.getWidth(); ++x)
            differing += kept.getPixelAt(x, y) != decoded.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

} // namespace
