/*
 * Adds a title bar and a close button to the top-level panel and leaves opening, centring and
 * shielding to the base class. The window listens both to its close button and to the base's
 * transparent panel, so clicks from the two arrive in one handler and are told apart by address.
 */
#include "jucetessolylib/src/widgets/TWindow.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TessolyImageManager.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
const std::string kCloseSuffix = "_Close";

juce::Image Predefined(int32_t number) { return TessolyImageManager::GetInstance()->GetImage(number); }
} // namespace

TWindow::TWindow(const std::string& name, const std::string& title)
    : TTopLevelComponent(name), mTitle(title),
      mCloseButton(name + kCloseSuffix, Predefined(PredefinedImage::kCrossButtonPressed),
                   Predefined(PredefinedImage::kCrossButtonHover), Predefined(PredefinedImage::kCrossButtonInactive),
                   Predefined(PredefinedImage::kCrossButtonInactive), false)
{
    // The button gets its position only in InitAfterChildrenBuilt, because that depends on the
    // window's width.
    addAndMakeVisible(mCloseButton);
    mCloseButton.AddListener(this);
    mBackgroundColour = TColour::GetInstance()->GetColour(Layout::kColourWindowBg);
}

TWindow::~TWindow() { mCloseButton.RemoveListener(this); }

std::unique_ptr<TWindow> TWindow::CreateFromXML(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* title = DeclarativeUI::RequireAttribute(node, Layout::kAttrWindowTitle);
    return std::make_unique<TWindow>(name, title->value());
}

void TWindow::InitAfterChildrenBuilt()
{
    TTopLevelComponent::InitAfterChildrenBuilt();
    // The gap above the button is used again at its right. A button 16 by 16 gives (26 - 16) / 2 =
    // 5, so in a window 300 wide it sits at x = 300 - 16 - 5 = 279 and y = 5.
    const int margin = (kTitleBarHeight - mCloseButton.getHeight()) / 2;
    mCloseButton.setTopLeftPosition(getWidth() - mCloseButton.getWidth() - margin, margin);
}

void TWindow::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // Closing only hides the window; the object stays and can be opened again.
    if (component == &mCloseButton)
        CloseComponent(std::string());
    else
        TTopLevelComponent::onSmartComponentClicked(component, event);
}

void TWindow::paint(juce::Graphics& g)
{
    // The base draws first, so the title bar covers whatever it paints there.
    SmartComponent::paint(g);
    TColour* colours = TColour::GetInstance();
    const float width = static_cast<float>(getWidth());
    g.setColour(colours->GetColour(Layout::kColourWindowTitleBg));
    g.fillRect(0, 0, getWidth(), kTitleBarHeight);
    g.setColour(juce::Colour(0xff000000));
    // The line is centred on the lower edge of the bar, so half of its thickness falls on each
    // side.
    g.drawLine(0.0f, static_cast<float>(kTitleBarHeight), width, static_cast<float>(kTitleBarHeight),
               kTitleLineThickness);
    g.setColour(colours->GetColour(Layout::kColourWindowTitleText));
    // The title is read as UTF-8 and centred over the full width, the close button's area
    // included.
    g.drawText(juce::String::fromUTF8(mTitle.c_str()), 0, 0, getWidth(), kTitleBarHeight, juce::Justification::centred,
               false);
}

} // namespace JuceTessolyLib
} // namespace Tessoly
