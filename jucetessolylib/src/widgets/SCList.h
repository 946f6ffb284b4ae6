#pragma once
// A vertical list of smart components with a current item that the arrow and page keys and
// the mouse move. Items are the children named <list>_Item_1, _2, ... (or appended at run
// time); an item's child <item>_Clean clears it. Reports "SCList_LastActive" (list name, new
// current index) and "SCList_CleanItem" (list name, item index).
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

struct SCListItem {
    bool mVisible = false;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    // Appended at run time: deleted on removal. Items from the layout belong to the tree.
    bool mOwned = false;
};

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener {
public:
    // Part of the list a page key moves over.
    static constexpr float kPageFraction = 0.1f;

    explicit SCList(const std::string& name);
    ~SCList() override;

    // Factory of the layout tag "sclist" (no attributes of its own); the caller owns the result.
    static std::unique_ptr<SCList> CreateFromXML(const XmlNode* node, const std::string& name,
                                                 const DeclarativeUI::ConstantsAndMacros& constants);

    // Collects the numbered children as items, then hides the list and keeps it on top.
    void InitAfterChildrenBuilt() override;
    // Up, Down, Page Up, Page Down (the first held down acts); always consumed.
    bool keyStateChanged(bool isKeyDown) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    // An item that is destroyed by someone else leaves the list.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Appends `component` (owned from now on) below the last item, as wide as the list; the
    // list grows to hold it. A null component is logged and ignored.
    void AddItem(DeclarativeUI::SmartComponent* component);
    // Removes up to `count` items from the end; with `resize` the list then ends at the new
    // last item (height 0 when empty).
    void RemoveLastItems(bool resize, int32_t count);
    void Clear();
    void SetItemVisible(DeclarativeUI::SmartComponent* component, bool visible);
    int32_t GetItemCount() const { return static_cast<int32_t>(mItems.size()); }
    // The item's child <item name>_Clean, or null.
    DeclarativeUI::SmartComponent* GetCleanChild(DeclarativeUI::SmartComponent* item);
    // The component of item `index`, null outside the list.
    DeclarativeUI::SmartComponent* GetItem(int32_t index) const;
    const std::vector<SCListItem>& GetItems() const { return mItems; }

    // -1 when there is no current item. Removing items keeps it inside the list.
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    // Makes item `index` the current one without reporting it (the owner chose it); false and
    // unchanged outside the list.
    bool SetCurrentIndex(int32_t index);
    // The items' page step: a tenth of the count, rounded up.
    int32_t PageStep() const;

    DeclarativeUI::SignalStringInt& GetLastActiveSignal() { return mLastActiveSignal; }
    DeclarativeUI::SignalStringInt& GetCleanItemSignal() { return mCleanItemSignal; }

private:
    void Detach(const SCListItem& item);
    void ClampCurrentIndex();
    void EmitLastActive();
    void LogKey(const char* key);

    int32_t mCurrentIndex = -1;
    std::vector<SCListItem> mItems;
    DeclarativeUI::SignalStringInt mLastActiveSignal;
    DeclarativeUI::SignalStringInt mCleanItemSignal;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
