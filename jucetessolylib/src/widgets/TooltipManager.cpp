/*
 * Mouse events and a single timer drive one bubble. Entering a widget records it in mHoveredWidget
 * and arms the timer; a tick looks up the widget's registered target, lets the subclass's
 * ShowTooltip build the text, and arms the next tick. Leaving, or the deletion of a widget, goes
 * through Idle, which undoes all of this. The map and the widgets' listener lists must stay in
 * step, as the destructor detaches from whatever the map still holds.
 */
#include "jucetessolylib/src/widgets/TooltipManager.h"

#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/Combobox.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kListenerName = "Tooltip_Listener";

// The text is read as UTF-8 explicitly, because JUCE's plain char constructor expects ASCII only.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// A menu or a dialog is open that does not hold `widget`: it has the user's attention.
bool SomethingModalOver(juce::Component& widget)
{
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    // A modal component that is the widget itself or one of its parents does not count, so widgets
    // inside an open dialog keep their tooltips.
    return modal != nullptr && modal != &widget && !modal->isParentOf(&widget);
}
} // namespace

template <class T>
TooltipManager<T>::TooltipManager(Tooltip* bubble) : ISmartComponentListener(kListenerName), mBubble(bubble)
{}

template <class T>
TooltipManager<T>::~TooltipManager()
{
    Idle();
    for (auto& entry : mWidgets)
        entry.first->RemoveListener(this);
    mWidgets.clear();
}

template <class T>
void TooltipManager<T>::Idle()
{
    stopTimer();
    if (mBubble != nullptr)
        mBubble->SetTimeout(kHideDelayMs);
    mHoveredWidget = nullptr;
}

template <class T>
void TooltipManager<T>::AddComponent(DeclarativeUI::SmartComponent* widget, T* target)
{
    if (widget == nullptr)
        return;
    // Checked before AddListener, so a second call neither listens twice nor replaces the target.
    if (mWidgets.count(widget) != 0) {
        CLog::GetInstance()->Error("gui", "Component already recorded in tooltip manager", widget->getName());
        return;
    }
    widget->AddListener(this);
    mWidgets[widget] = target;
}

template <class T>
void TooltipManager<T>::timerCallback()
{
    GuardCallback(mBubble.get(), "timerCallback", [&] {
        // Tested before showing, so a menu opened under a resting mouse takes the bubble away at
        // the next tick. The early return leaves the timer stopped until the mouse enters a widget
        // again.
        if (mHoveredWidget != nullptr && SomethingModalOver(*mHoveredWidget)) {
            Idle();
            mBubble->HideNow();
            return;
        }
        if (mHoveredWidget != nullptr) {
            const auto it = mWidgets.find(mHoveredWidget);
            if (it != mWidgets.end())
                ShowTooltip(it->second);
            else
                CLog::GetInstance()->Error("gui", "Component ", mHoveredWidget->getName(),
                                           " not found in map, should never happened");
        }
        // Replaces the first interval: ticks come at 1000 ms, then 1050, 1100 and so on.
        startTimer(kRefreshMs);
    });
}

template <class T>
void TooltipManager<T>::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // A combo box's click opens its menu, which the bubble must not cover.
    if (dynamic_cast<Combobox*>(component) == nullptr)
        return;
    // Idle schedules a fade-out, so HideNow has to come second to cancel it.
    Idle();
    mBubble->HideNow();
}

template <class T>
void TooltipManager<T>::onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // A fade-out left by the previous widget is not cancelled here: its 400 ms plus 150 ms of
    // fading fit into the 1000 ms before the next Show.
    startTimer(kShowDelayMs);
    mHoveredWidget = component;
}

template <class T>
void TooltipManager<T>::onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    Idle();
    // JUCE makes the pointer leave the widgets a menu or dialog blocks just before it becomes
    // modal: looked at once it is, the bubble goes with the pointer.
    juce::Component::SafePointer<Tooltip> bubble(mBubble.get());
    // The message may arrive after the manager or the widget is gone, so it holds safe pointers
    // and does not capture `this`.
    juce::Component::SafePointer<juce::Component> widget(component);
    juce::MessageManager::callAsync([bubble, widget] {
        if (bubble != nullptr && widget != nullptr && SomethingModalOver(*widget))
            bubble->HideNow();
    });
}

template <class T>
void TooltipManager<T>::onSmartComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    // Runs for any deleted widget, so mHoveredWidget cannot dangle. Erasing the entry then keeps
    // the destructor from calling RemoveListener on a dead widget.
    Idle();
    mWidgets.erase(component);
}

// The template's bodies live in this source file, so another T needs a line here and its extern
// twin in the header.
template class TooltipManager<DeclarativeUI::IViewControlled>;
template class TooltipManager<DeclarativeUI::SmartComponent>;

void ParamTooltipManager::ShowTooltip(DeclarativeUI::IViewControlled* view)
{
    if (dynamic_cast<ParamTooltip*>(mBubble.get()) == nullptr || view == nullptr || mHoveredWidget == nullptr)
        return;
    const std::string text = view->GetParamName(0) + ": " + view->GetParamValueText(0);
    mBubble->Show(*mHoveredWidget, Utf8(text));
}

void TextTooltipManager::ShowTooltip(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || mHoveredWidget == nullptr)
        return;
    mBubble->Show(*mHoveredWidget, Utf8(component->GetTooltipText()));
}

} // namespace JuceTessolyLib
} // namespace Tessoly
