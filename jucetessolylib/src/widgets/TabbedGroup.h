#pragma once
// Toggle buttons tied to pages. With two or more pages they act as radio buttons: one button
// on, only its page shown. With one page the toggle switches between the page and an optional
// off page. Not a component: an action object the editor keeps by its title, reached through
// the slots "AllVisible", "HidePage_<i>", "SetActivePage_<i>" and the signal "SwitchVisible".
// TabbedGroupControlled chooses the page from a parameter and writes it on a click.
#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/Button.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots {
public:
    explicit TabbedGroup(const std::string& name);
    ~TabbedGroup() override;

    // Appends a page (either pointer may be null; none is owned) and registers its two slots.
    // The first page starts active, later ones inactive. Throws Tessoly::CException when an
    // earlier call gave an off page (the page is added all the same).
    void AddPage(Button* button, DeclarativeUI::SmartComponent* page, DeclarativeUI::SmartComponent* offPage);
    // Makes page `index` the only one shown and its button the only one on; with a single page
    // 0 is off and 1 is on. An index outside the pages throws Tessoly::CException.
    virtual void SetActivePage(int32_t index);
    // The single page's state: on shows the page, off the off page.
    void SetSingleState(bool on);
    // Hides page `index` and its button; a bad index is logged.
    void HidePage(int32_t inIdx);
    // Activates the page whose page component is `component`; with a single page, turns it on
    // unless `component` is the off page.
    void SelectPageOfComponent(DeclarativeUI::SmartComponent* component);
    // Checks the bound parameter against the pages (nothing to check without one).
    virtual void BindTabbedGroupParameters() {}

    int32_t GetPageCount() const { return static_cast<int32_t>(mPages.size()); }
    // The first page whose button is on, -1 when none is.
    int32_t GetActivePage() const;
    DeclarativeUI::SignalInt& GetSwitchVisibleSignal() { return mSwitchVisibleSignal; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    // The group's own page switch, which the parameter-bound group's override replaces.
    void ActivatePage(int32_t index);
    int32_t IndexOfButton(const DeclarativeUI::SmartComponent* component) const;
    bool IsPageButtonOn(int32_t index) const;
    Button* GetSingleButton() const;

private:
    // Neither is owned: each is watched, so a destroyed button or page reads as null. (Typed
    // safe pointers would already read null while the component tells its listeners it goes.)
    class Page {
    public:
        Page(Button* button, DeclarativeUI::SmartComponent* page);
        Button* GetButton() const { return mButtonAlive != nullptr ? mButton : nullptr; }
        DeclarativeUI::SmartComponent* GetPage() const { return mPageAlive != nullptr ? mPage : nullptr; }

    private:
        Button* mButton;
        juce::Component::SafePointer<juce::Component> mButtonAlive;
        DeclarativeUI::SmartComponent* mPage;
        juce::Component::SafePointer<juce::Component> mPageAlive;
    };

    static void SetButtonState(Button* button, bool on);
    static void ShowPage(DeclarativeUI::SmartComponent* page, bool show);
    void Forget();

    DeclarativeUI::SignalInt mSwitchVisibleSignal;
    std::vector<Page> mPages;
    DeclarativeUI::SmartComponent* mOffPage = nullptr;
    juce::Component::SafePointer<juce::Component> mOffPageAlive;
    bool mOffPageGiven = false;
};

class TabbedGroupControlled : public TabbedGroup, public DeclarativeUI::IViewControlled {
public:
    // Throws Tessoly::CException when no controller can be made for the parameter.
    TabbedGroupControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          uint32_t paramId);
    ~TabbedGroupControlled() override;

    // The parameter's item index: NormalizedToIndex of its value over its item count.
    int32_t PageOfParameter();

    // Re-applies the parameter; `index` is ignored.
    void SetActivePage(int32_t index) override;
    // Throws Tessoly::CException when the parameter's items do not match the pages.
    void BindTabbedGroupParameters() override;
    void UpdateFromParameter(uint32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

private:
    IParameterController& Controller() { return *GetParameterController(GetParamId(0)); }
    // One edit of the parameter to `value`.
    void Write(float value);
};

} // namespace JuceTessolyLib
} // namespace Tessoly
