#pragma once
// Shows one bubble for the registered widgets: one second after the mouse came to rest on a
// widget, refreshed every 50 ms while it stays (so a value follows live), faded out 400 ms
// after it left; hidden at once when a menu or a dialog opens over the widget. `ParamTooltipManager` shows a parameter's name and value text,
// `TextTooltipManager` a component's tooltip text.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/Tooltip.h"

#include <map>
#include <memory>

namespace Tessoly {
namespace JuceTessolyLib {

template <class T>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener {
public:
    static constexpr int kShowDelayMs = 1000;
    static constexpr int kRefreshMs = 50;
    static constexpr int kHideDelayMs = 400;

    // Takes ownership of the bubble.
    explicit TooltipManager(Tooltip* bubble);
    ~TooltipManager() override;

    // Registers `widget`, whose tooltip ShowTooltip gets `target`. A widget registered already
    // is logged and keeps its first registration.
    void AddComponent(DeclarativeUI::SmartComponent* widget, T* target);
    bool IsRegistered(DeclarativeUI::SmartComponent* widget) const { return mWidgets.count(widget) != 0; }
    DeclarativeUI::SmartComponent* GetHoveredWidget() const { return mHoveredWidget; }
    Tooltip& GetBubble() { return *mBubble; }

    // Shows the tooltip of the hovered widget, registered with `target`.
    virtual void ShowTooltip(T* target) = 0;

    void timerCallback() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    std::unique_ptr<Tooltip> mBubble;
    std::map<DeclarativeUI::SmartComponent*, T*> mWidgets;
    DeclarativeUI::SmartComponent* mHoveredWidget = nullptr;

private:
    // Back to idle: timer stopped, no hovered widget, the bubble's fade-out scheduled.
    void Idle();
};

class ParamTooltipManager : public TooltipManager<DeclarativeUI::IViewControlled> {
public:
    using TooltipManager::TooltipManager;
    // "<parameter name>: <value text>" of the view's current parameter; nothing when the
    // bubble is not a ParamTooltip or there is no view.
    void ShowTooltip(DeclarativeUI::IViewControlled* view) override;
};

class TextTooltipManager : public TooltipManager<DeclarativeUI::SmartComponent> {
public:
    using TooltipManager::TooltipManager;
    void ShowTooltip(DeclarativeUI::SmartComponent* component) override;
};

extern template class TooltipManager<DeclarativeUI::IViewControlled>;
extern template class TooltipManager<DeclarativeUI::SmartComponent>;

} // namespace JuceTessolyLib
} // namespace Tessoly
