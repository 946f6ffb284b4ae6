/*
 * Keeps a vertical list of item components with a current index, and reports user actions through
 * two signals carrying the list name and an item index. Items are either children found by their
 * numbered names once the children are built, which the list does not own, or components passed to
 * AddItem, which it deletes on removal. Keys move the index and then emit; clicks emit first and
 * then move it. Code that removes items clamps the index afterwards, so it is -1 once the list is
 * empty.
 */
#include "jucetessolylib/src/widgets/SCList.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/KeyState.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>

namespace Tessoly {
namespace JuceTessolyLib {

using DeclarativeUI::SmartComponent;

namespace {
constexpr const char* kGui = "gui";
const std::string kListenerSuffix = "_Listener";

std::string ItemName(const std::string& list, int number)
{
    return list + Layout::kSCListSeparator + Layout::kSCListItem + Layout::kSCListSeparator + std::to_string(number);
}
} // namespace

SCList::SCList(const std::string& name) : SmartComponent(name), ISmartComponentListener(name + kListenerSuffix)
{
    setWantsKeyboardFocus(true);
    RegisterSignal(Layout::kSignalSCListLastActive, DeclarativeUI::SignalType::kStringInt, &mLastActiveSignal);
    RegisterSignal(Layout::kSignalSCListCleanItem, DeclarativeUI::SignalType::kStringInt, &mCleanItemSignal);
}

SCList::~SCList() { Clear(); }

std::unique_ptr<SCList> SCList::CreateFromXML(const XmlNode*, const std::string& name,
                                              const DeclarativeUI::ConstantsAndMacros&)
{
    return std::make_unique<SCList>(name);
}

void SCList::InitAfterChildrenBuilt()
{
    const std::string name = getName().toStdString();
    // Numbering starts at 1 and the search ends at the first gap: with items 1, 2 and 4 present,
    // only 1 and 2 are taken.
    for (int number = 1;; ++number) {
        SmartComponent* child = FindChild(ItemName(name, number), false);
        if (child == nullptr)
            break;
        mItems.push_back(SCListItem{false, child, false});
        child->AddListener(this);
        // The clean child gets its own listener so that onSmartComponentClicked can tell a click
        // on it from one on the item.
        if (SmartComponent* clean = GetCleanChild(child))
            clean->AddListener(this);
    }
    SmartComponent::setVisible(false);
    setAlwaysOnTop(true);
}

SmartComponent* SCList::GetCleanChild(SmartComponent* item)
{
    if (item == nullptr)
        return nullptr;
    return item->FindChild(item->getName().toStdString() + Layout::kSCListSeparator + Layout::kSCListClean, false);
}

SmartComponent* SCList::GetItem(int32_t index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return mItems[static_cast<size_t>(index)].mComponent;
}

bool SCList::SetCurrentIndex(int32_t index)
{
    // An index out of range leaves the current one untouched. A valid one is stored without
    // emitting a signal, unlike a key press or click.
    if (index < 0 || index >= GetItemCount())
        return false;
    mCurrentIndex = index;
    return true;
}

int32_t SCList::PageStep() const
{
    // Rounding up keeps the step from becoming 0 in a short list, as long as the fraction is
    // positive.
    return static_cast<int32_t>(std::ceil(static_cast<float>(mItems.size()) * kPageFraction));
}

void SCList::EmitLastActive() { mLastActiveSignal(getName().toStdString(), mCurrentIndex); }

void SCList::LogKey(const char* key)
{
    CLog::GetInstance()->Notice(kGui, key, " pressed on SCList ", getName().toStdString(),
                                ", current idx = ", mCurrentIndex);
}

bool SCList::keyStateChanged(bool)
{
    GuardCallback(this, "keyStateChanged", [&] {
        KeyStateReader& keys = KeyStateReader::Get();
        // This is -1 for an empty list, which keeps the index at -1 on the down and page down
        // keys.
        const int32_t last = GetItemCount() - 1;
        // The keys are polled rather than taken from an event, and the first one found down wins,
        // so up takes precedence over down when both are held.
        const int32_t step = PageStep();
        // Emitting may run slots that delete this list: nothing is touched after the emission.
        if (keys.IsKeyDown(juce::KeyPress::upKey)) {
            mCurrentIndex = std::max(mCurrentIndex - 1, 0);
            LogKey("Upkey");
            EmitLastActive();
        } else if (keys.IsKeyDown(juce::KeyPress::downKey)) {
            mCurrentIndex = std::min(mCurrentIndex + 1, last);
            // This branch logs after emitting, so the index and the name are copied while the list
            // is sure to exist. The up branches log first and need no copies.
            const int32_t index = mCurrentIndex;
            const std::string name = getName().toStdString();
            EmitLastActive();
            CLog::GetInstance()->Notice(kGui, "Downkey pressed on SCList ", name, ", current idx = ", index);
        } else if (keys.IsKeyDown(juce::KeyPress::pageUpKey)) {
            mCurrentIndex = std::max(mCurrentIndex - step, 0);
            LogKey("pageUpKey");
            EmitLastActive();
        } else if (keys.IsKeyDown(juce::KeyPress::pageDownKey)) {
            mCurrentIndex = std::min(mCurrentIndex + step, last);
            const int32_t index = mCurrentIndex;
            const std::string name = getName().toStdString();
            EmitLastActive();
            CLog::GetInstance()->Notice(kGui, "pageDownKey pressed on SCList ", name, ", current idx = ", index);
        }
    });
    // Returned for any key, not just the four handled ones, so JUCE does not offer the change to
    // the parent components.
    return true;
}

void SCList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    const std::string name = getName().toStdString();
    for (int32_t i = 0; i < GetItemCount() && alive != nullptr; ++i) {
        SmartComponent* item = mItems[static_cast<size_t>(i)].mComponent;
        // Tested before the item itself: a click on the clean child emits only the clean signal
        // and leaves the current index alone.
        if (component != nullptr && component == GetCleanChild(item)) {
            mCleanItemSignal(name, i);
        } else if (component == item) {
            // Slots run before the index moves, so one that reads the current index still sees the
            // previous selection and must use the index it is passed.
            mLastActiveSignal(name, i);
            if (alive != nullptr)
                mCurrentIndex = i;
        }
    }
}

void SCList::onSmartComponentDeleted(SmartComponent* component)
{
    // Only pointers are compared, because the component is already being destroyed. Nothing is
    // detached or deleted here for the same reason.
    const auto gone = std::remove_if(mItems.begin(), mItems.end(),
                                     [component](const SCListItem& item) { return item.mComponent == component; });
    // Clean children report their deletion here too; they match no item and change nothing.
    if (gone == mItems.end())
        return;
    mItems.erase(gone, mItems.end());
    ClampCurrentIndex();
}

void SCList::AddItem(SmartComponent* component)
{
    if (component == nullptr) {
        CLog::GetInstance()->Warning(kGui, "Attemp to insert a nullptr in SCList ", ISmartComponentListener::GetName());
        return;
    }
    // Items stack downwards: if the last one ends at 60, a new one 20 high takes 60 to 80, and a
    // list 70 high grows to 80.
    const int top = mItems.empty() ? 0 : mItems.back().mComponent->getBottom();
    component->setBounds(0, top, getWidth(), component->getHeight());
    // Adds the component without showing it, in line with the false visibility flag stored below;
    // SetItemVisible changes both.
    addChildComponent(component);
    mItems.push_back(SCListItem{false, component, true});
    component->AddListener(this);
    if (component->getBottom() > getHeight())
        setSize(getWidth(), component->getBottom());
}

void SCList::Detach(const SCListItem& item)
{
    SmartComponent* component = item.mComponent;
    // Done before the delete below, so the item's destruction is not reported back to this list.
    component->RemoveListener(this);
    removeChildComponent(component);
    if (SmartComponent* clean = GetCleanChild(component))
        clean->RemoveListener(this);
    if (item.mOwned)
        delete component;
}

void SCList::RemoveLastItems(bool resize, int32_t count)
{
    // A count larger than the list simply empties it, and a negative one removes nothing.
    for (int32_t removed = 0; removed < count && !mItems.empty(); ++removed) {
        // Copied and popped before detaching, so mItems never holds a pointer to a deleted
        // component.
        const SCListItem item = mItems.back();
        mItems.pop_back();
        Detach(item);
    }
    ClampCurrentIndex();
    if (resize)
        setSize(getWidth(), mItems.empty() ? 0 : mItems.back().mComponent->getBottom());
}

void SCList::Clear()
{
    // Swapped out first, so anything that calls back during the detaching sees an empty list.
    std::vector<SCListItem> items;
    items.swap(mItems);
    for (const SCListItem& item : items)
        Detach(item);
    ClampCurrentIndex();
}

// Only the upper end is limited: index 4 with three items left becomes 2, and with none left it
// becomes -1.
void SCList::ClampCurrentIndex() { mCurrentIndex = std::min(mCurrentIndex, GetItemCount() - 1); }

void SCList::SetItemVisible(SmartComponent* component, bool visible)
{
    for (SCListItem& item : mItems) {
        if (item.mComponent == component) {
            item.mVisible = visible;
            component->setVisible(visible);
        }
    }
}

} // namespace JuceTessolyLib
} // namespace Tessoly
