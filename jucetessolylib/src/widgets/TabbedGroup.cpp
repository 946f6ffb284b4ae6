/*
 * Keeps pairs of buttons and pages in step: a click, a slot call or a parameter change ends in
 * ActivatePage or, with a single page, SetSingleState, which set the toggle states and show or
 * hide the pages to match. The active page is not stored but read back from the buttons. On a
 * click the parameter-bound group lets the base settle the buttons and then writes the result to
 * its parameter, while a parameter change moves the pages and writes nothing back. Buttons and
 * pages belong to others and can vanish during a call, so switching works on copied entries whose
 * pointers read null once their target is gone.
 */
#include "jucetessolylib/src/widgets/TabbedGroup.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/IndexConversions.h"
#include "basictools/math/MappingTools.h"

namespace Tessoly {
namespace JuceTessolyLib {

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SignalType::kInt;
using DeclarativeUI::SignalType::kVoid;

namespace {
constexpr const char* kGui = "gui";
// A single toggle's parameter has exactly an off and an on item.
constexpr size_t kSingleToggleItems = 2;
} // namespace

// A null pointer gives a watcher that reads null as well, so callers treat an absent and a
// destroyed component alike.
TabbedGroup::Page::Page(Button* button, SmartComponent* page)
    : mButton(button), mButtonAlive(button), mPage(page), mPageAlive(page)
{}

TabbedGroup::TabbedGroup(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal(Layout::kSlotSwitchVisible, kInt, &mSwitchVisibleSignal);
    // Opens buttons and pages without writing a toggle state, so several pages can be showing
    // while one button is on.
    RegisterSlot(Layout::kSlotAllVisible, kVoid, [this]() {
        for (Page& entry : mPages) {
            if (entry.GetButton() != nullptr)
                entry.GetButton()->OpenComponent(std::string());
            if (entry.GetPage() != nullptr)
                entry.GetPage()->OpenComponent(std::string());
        }
    });
}

TabbedGroup::~TabbedGroup()
{
    DropConnections();
    for (Page& entry : mPages)
        if (entry.GetButton() != nullptr)
            entry.GetButton()->RemoveListener(this);
}

void TabbedGroup::SetButtonState(Button* button, bool on)
{
    if (button != nullptr)
        button->SetToggleState(on);
}

void TabbedGroup::ShowPage(SmartComponent* page, bool show)
{
    if (page != nullptr)
        page->OpenOrClose(show ? 1 : 0);
}

void TabbedGroup::AddPage(Button* button, SmartComponent* page, SmartComponent* offPage)
{
    mPages.emplace_back(button, page);
    const int32_t index = GetPageCount() - 1;
    const std::string suffix = std::to_string(index);
    RegisterSlot(Layout::kSlotHidePagePrefix + suffix, kVoid, [this, index]() { HidePage(index); });
    // The slot goes through the virtual SetActivePage, so in a parameter-bound group it re-applies
    // the parameter instead of jumping to this index.
    RegisterSlot(Layout::kSlotSetActivePagePrefix + suffix, kVoid, [this, index]() { SetActivePage(index); });
    if (button != nullptr) {
        button->AddListener(this);
        SetButtonState(button, index == 0);
    }
    ShowPage(page, index == 0);
    if (mOffPageGiven)
        throw CException(
            "Cannot add another connection when using a tabbed group controlled by one toggle for component " +
                GetName(),
            __FILE__, __LINE__);
    mOffPage = offPage;
    mOffPageAlive = offPage;
    mOffPageGiven = offPage != nullptr;
}

void TabbedGroup::SetActivePage(int32_t index) { ActivatePage(index); }

void TabbedGroup::ActivatePage(int32_t index)
{
    // A single page skips the range check below: zero and negative numbers mean off, anything
    // above means on, and the SwitchVisible signal is not sent. An empty group goes on to the
    // check, where any index throws.
    if (mPages.size() == 1) {
        SetSingleState(index > 0);
        return;
    }
    if (index < 0 || index >= GetPageCount())
        throw CException("Idx " + std::to_string(index) + " not valid for tabbed button group " + GetName(), __FILE__,
                         __LINE__);
    // Entries may go while buttons tell their listeners; walk by index over a stable copy.
    const std::vector<Page> pages = mPages;
    // With three pages and index 1, page 0 goes off, page 1 comes on and the signal carries 1, and
    // only then does page 2 go off. Receivers of the signal can therefore still find a later page
    // showing.
    for (int32_t j = 0; j < static_cast<int32_t>(pages.size()); ++j) {
        const Page& entry = pages[static_cast<size_t>(j)];
        SetButtonState(entry.GetButton(), j == index);
        ShowPage(entry.GetPage(), j == index);
        if (j == index)
            mSwitchVisibleSignal(index);
    }
}

void TabbedGroup::SetSingleState(bool on)
{
    // With no page or with several this does nothing, so it cannot disturb a radio group.
    if (mPages.size() != 1)
        return;
    // Copied because telling the button's listeners may empty the list; the copy still reads null
    // for anything destroyed meanwhile.
    const Page entry = mPages.front();
    // The off page is kept as a plain pointer, so it is used only while its watcher says that the
    // component exists.
    ShowPage(mOffPageAlive != nullptr ? mOffPage : nullptr, !on);
    SetButtonState(entry.GetButton(), on);
    ShowPage(entry.GetPage(), on);
}

void TabbedGroup::HidePage(int32_t inIdx)
{
    if (inIdx < 0 || inIdx >= GetPageCount()) {
        CLog::GetInstance()->Error(kGui, "Inavlid index for TabbedGroup::HidePage ", '\n', "[LOG] ## inIdx = ", inIdx,
                                   '\n', "[LOG] ## mName = ", GetName());
        return;
    }
    // No toggle state is written here and no other page is chosen, so GetActivePage can go on
    // naming the hidden page.
    const Page entry = mPages[static_cast<size_t>(inIdx)];
    if (entry.GetButton() != nullptr)
        entry.GetButton()->CloseComponent(std::string());
    if (entry.GetPage() != nullptr)
        entry.GetPage()->CloseComponent(std::string());
}

void TabbedGroup::SelectPageOfComponent(SmartComponent* component)
{
    if (mPages.size() == 1) {
        // Only addresses are compared. An unrelated component therefore turns the page on, and
        // null turns it off when there is no off page.
        SetSingleState(component != mOffPage);
        return;
    }
    // A component that no page uses changes nothing. If several entries share it, each is
    // activated in turn and the last one stays.
    for (int32_t j = 0; j < GetPageCount(); ++j)
        if (mPages[static_cast<size_t>(j)].GetPage() == component && component != nullptr)
            ActivatePage(j);
}

int32_t TabbedGroup::GetActivePage() const
{
    for (int32_t j = 0; j < GetPageCount(); ++j)
        if (IsPageButtonOn(j))
            return j;
    return -1;
}

int32_t TabbedGroup::IndexOfButton(const SmartComponent* component) const
{
    for (int32_t j = 0; j < GetPageCount(); ++j)
        if (component != nullptr && mPages[static_cast<size_t>(j)].GetButton() == component)
            return j;
    return -1;
}

// The index is not checked; callers pass one that lies inside the list.
bool TabbedGroup::IsPageButtonOn(int32_t index) const
{
    const Button* button = mPages[static_cast<size_t>(index)].GetButton();
    return button != nullptr && button->GetToggleState();
}

Button* TabbedGroup::GetSingleButton() const { return mPages.size() == 1 ? mPages.front().GetButton() : nullptr; }

void TabbedGroup::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (mPages.size() == 1) {
        // The button has changed its own state before it reports the click, so the pages simply
        // follow it.
        if (Button* button = GetSingleButton(); button != nullptr && button == component)
            SetSingleState(button->GetToggleState());
        return;
    }
    // Clicking the button that is already on keeps it on, because ActivatePage writes the states
    // by index, whatever the click did to the button.
    const int32_t index = IndexOfButton(component);
    if (index >= 0)
        ActivatePage(index);
}

void TabbedGroup::Forget()
{
    for (Page& entry : mPages)
        if (entry.GetButton() != nullptr)
            entry.GetButton()->RemoveListener(this);
    mPages.clear();
    mOffPage = nullptr;
    mOffPageAlive = nullptr;
}

// Losing one button dissolves the whole group: afterwards GetActivePage gives -1, HidePage logs an
// error and ActivatePage throws. A destroyed page, in contrast, leaves its entry in place with a
// page that reads null.
void TabbedGroup::onSmartComponentDeleted(SmartComponent* component)
{
    if (IndexOfButton(component) >= 0)
        Forget();
}

// ---- parameter-bound group ----------------------------------------------------------------

TabbedGroupControlled::TabbedGroupControlled(const std::string& name,
                                             DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramId)
    : TabbedGroup(name), IViewControlled(generator, paramId, nullptr)
{}

TabbedGroupControlled::~TabbedGroupControlled() = default;

int32_t TabbedGroupControlled::PageOfParameter()
{
    IParameterController& controller = Controller();
    return MappingTools::NormalizedToIndex(controller.GetValue(), controller.GetItemCount());
}

void TabbedGroupControlled::UpdateFromParameter(uint32_t) { ActivatePage(PageOfParameter()); }

// The page follows the parameter whatever is asked for: in a group of three, requesting page 2
// while the parameter stands at item 0 shows page 0 again.
void TabbedGroupControlled::SetActivePage(int32_t) { UpdateFromParameter(GetParamId(0)); }

// Counts the pages, so it belongs after the last AddPage. One page needs 2 items, for off and on,
// while three pages need 3.
void TabbedGroupControlled::BindTabbedGroupParameters()
{
    const size_t items = Controller().GetItemTexts().size();
    const size_t pages = static_cast<size_t>(GetPageCount());
    if (pages == 1) {
        if (items != kSingleToggleItems)
            throw CException("Parameter used for tabbed group with 2 elements should have 2 items instead of " +
                                 std::to_string(items),
                             __FILE__, __LINE__);
        return;
    }
    if (items != pages)
        throw CException("There is no as many parameter id as buttons in the radio button comp: " +
                             std::to_string(pages) + " param: " + std::to_string(items),
                         __FILE__, __LINE__);
}

void TabbedGroupControlled::Write(float value)
{
    IParameterController& controller = Controller();
    controller.BeginEdit();
    SetValueOnAllControllers(value, true);
    controller.EndEdit();
}

void TabbedGroupControlled::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // The base goes first, because the value written below is read back from the buttons it has
    // just set.
    TabbedGroup::onSmartComponentClicked(component, event);
    if (GetPageCount() == 1) {
        if (Button* button = GetSingleButton())
            Write(button->GetToggleState() ? 1.0f : 0.0f);
        return;
    }
    // With 4 items this is 3, so page 2 is passed on as 2 within the range 0 to 3. Once
    // BindTabbedGroupParameters has accepted the parameter there are at least two items here, so
    // the range is not empty.
    const float last = static_cast<float>(Controller().GetItemCount() - 1);
    for (int32_t j = 0; j < GetPageCount(); ++j)
        if (IsPageButtonOn(j))
            Write(MappingTools::Normalize(static_cast<float>(j), 0.0f, last));
}

} // namespace JuceTessolyLib
} // namespace Tessoly
