#include "jucedwrapperlib/src/JucedViewComponent.h"

#include "jucedwrapperlib/src/ParamMidiAssignDialog.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace JucedWrapperLib {

JucedViewComponent::JucedViewComponent(WrapperLib::IParamManager* paramManager)
    : SmartComponent(kName), mParamManager(paramManager)
{}

JucedViewComponent::~JucedViewComponent()
{
    if (mMidiAssignDialog != nullptr)
        removeChildComponent(mMidiAssignDialog.get());
    mMidiAssignDialog.reset();
}

void JucedViewComponent::CreateMidiAssignDialog()
{
    if (mMidiAssignDialog != nullptr)
        return;
    mMidiAssignDialog = std::make_unique<ParamMidiAssignDialog>(mParamManager);
    addChildComponent(mMidiAssignDialog.get(), -1);
    mMidiAssignDialog->setAlwaysOnTop(true);
}

ParamMidiAssignDialog* JucedViewComponent::GetMidiAssignDialog() const
{
    ZEM_ASSERT_LOG_ONLY(mMidiAssignDialog != nullptr, "gui", "mMidiAssignDialog != 0");
    return mMidiAssignDialog.get();
}

// ---- a press made before the editor appeared ----------------------------------------------------
// JUCE learns of a held button from the pointer's state and then delivers a press to whatever
// lies under the pointer, which would move a fader as the window opens.

// Transparent, on top of everything, taking every pointer event until the button is let go.
class JucedViewComponent::PressShield : public juce::Component {
public:
    explicit PressShield(JucedViewComponent& owner) : mOwner(owner) { setAlwaysOnTop(true); }
    void mouseMove(const juce::MouseEvent&) override
    {
        // JUCE may not know of the held button; the pointer's own state tells when it is let go.
        if (!juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
            Release();
    }
    void mouseUp(const juce::MouseEvent&) override { Release(); }

private:
    // Left to the message loop: the shield is deleted by it, not inside its own callback.
    void Release()
    {
        juce::Component::SafePointer<JucedViewComponent> owner(&mOwner);
        juce::MessageManager::callAsync([owner] {
            if (owner != nullptr)
                owner->HoldEarlierPress(false);
        });
    }
    JucedViewComponent& mOwner;
};

void JucedViewComponent::HoldEarlierPress(bool hold)
{
    mHoldingEarlierPress = hold;
    if (!hold) {
        mShield.reset();
        return;
    }
    if (mShield == nullptr) {
        mShield = std::make_unique<PressShield>(*this);
        mShield->setBounds(getLocalBounds());
        addAndMakeVisible(*mShield);
    }
    mShield->toFront(false);
}

void JucedViewComponent::Appeared()
{
    if (juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        HoldEarlierPress(true);
}

void JucedViewComponent::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    const bool inWindow = getPeer() != nullptr;
    if (inWindow && !mInWindow && isVisible())
        Appeared();
    mInWindow = inWindow;
}

void JucedViewComponent::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isVisible() && mInWindow)
        Appeared();
}

void JucedViewComponent::resized()
{
    SmartComponent::resized();
    if (mShield != nullptr)
        mShield->setBounds(getLocalBounds());
}

} // namespace JucedWrapperLib
} // namespace Tessoly
