/*
 * Centres a panel in its parent and shields the rest of that parent while it is open.
 * InitAfterChildrenBuilt has to run once the component sits in its parent and before the first
 * opening, because the transparent panel is attached and sized there. Opening and closing then
 * change only the visibility and stacking of the two components.
 */
#include "jucetessolylib/src/widgets/TTopLevelComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGui = "gui";
const std::string kTransparentPanelSuffix = "_TransparentPanel";

// Among siblings flagged as always on top, the one brought forward last lies highest, so the order
// of calls decides the stacking. Passing false leaves the keyboard focus where it is.
void BringToFront(juce::Component& component)
{
    component.setAlwaysOnTop(true);
    component.toFront(false); // again on a later opening, when the flag no longer changes
}
} // namespace

TTopLevelComponent::TTopLevelComponent(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mTransparentPanel(name + kTransparentPanelSuffix)
{
    mTransparentPanel.AddListener(this);
    mTransparentPanel.SetClickOnMouseDown(true);
}

TTopLevelComponent::~TTopLevelComponent()
{
    mTransparentPanel.RemoveListener(this);
    // Asks for the actual parent instead of using mParent: it is null if the panel was never
    // attached or its holder has already gone.
    if (juce::Component* holder = mTransparentPanel.getParentComponent())
        holder->removeChildComponent(&mTransparentPanel);
}

std::unique_ptr<TTopLevelComponent> TTopLevelComponent::CreateFromXML(const XmlNode*, const std::string& name)
{
    return std::make_unique<TTopLevelComponent>(name);
}

void TTopLevelComponent::InitAfterChildrenBuilt()
{
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        throw CException("The parent component of toplevel " + getName().toStdString() + " should be a smartcomponent",
                         __FILE__, __LINE__);
    mParent->addChildComponent(mTransparentPanel, -1);
    mTransparentPanel.setSize(mParent->getWidth(), mParent->getHeight());
    // Each half is rounded down on its own: a parent 801 wide and a panel 300 wide give 400 - 150
    // = 250. A panel larger than its parent gets a negative position and overhangs on both sides.
    setTopLeftPosition(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2);
}

int32_t TTopLevelComponent::OpenComponent(const std::string&)
{
    mTransparentPanel.setVisible(true);
    SmartComponent::setVisible(true);
    BringToFront(mTransparentPanel);
    BringToFront(*this);
    return 0;
}

void TTopLevelComponent::CloseComponent(const std::string&)
{
    mTransparentPanel.setVisible(false);
    SmartComponent::setVisible(false);
}

void TTopLevelComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // A click beside the panel does not close it; it only leaves a log entry.
    if (component == &mTransparentPanel)
        CLog::GetInstance()->Error(kGui, "Click on transparent panel ", mTransparentPanel.getName().toStdString());
}

} // namespace JuceTessolyLib
} // namespace Tessoly
