/*
 * Shows the singles of the current multi in numbered rows and hands changes back to the preset
 * manager. InitAfterChildrenBuilt() must collect the rows before InitAfterAllGUILoaded() fills
 * them through CurrentPresetChanged(). Each row keeps in its id the single it stands for, while
 * its slot may already show a new pick; OnPresetChanged() acts on the difference between the two.
 * The toggles mark the active rows, and a pick in one active row is applied to all active rows.
 */
#include "jucetessolylib/src/PresetBrowser/PresetMultiLoaderComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly::JuceTessolyLib {

using DeclarativeUI::SmartComponent;

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager* presetManager,
                                                       int nbChild)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mNbChild(nbChild)
{
    RegisterSignal(Layout::kSignalSingleActivationChanged, DeclarativeUI::SignalType::kIntInt, &mActivationSignal);
    RegisterSignal(Layout::kSignalFirstSingleActivatedNameChanged, DeclarativeUI::SignalType::kString,
                   &mFirstActiveNameSignal);
    RegisterSlot(Layout::kSlotPresetChanged, DeclarativeUI::SignalType::kString,
                 [this](const std::string& slotName) { OnPresetChanged(slotName); });
    // A notification that arrives before the rows are built finds mRows empty and changes nothing.
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    // Connections and listeners are removed before the object goes away, so neither the children
    // nor the manager can call into it afterwards. The step buttons may be null.
    DropConnections();
    for (auto& row : mRows)
        for (Button* b : {row.next, row.previous, row.single})
            if (b != nullptr)
                b->RemoveListener(this);
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
}

std::unique_ptr<PresetMultiLoaderComponent> PresetMultiLoaderComponent::CreateFromXML(const XmlNode* node,
                                                                                      const std::string& name,
                                                                                      IPresetManager* presetManager)
{
    const XmlAttribute* count = DeclarativeUI::RequireAttribute(node, Layout::kAttrNbChild);
    return std::make_unique<PresetMultiLoaderComponent>(name, presetManager,
                                                        static_cast<int>(std::strtol(count->value(), nullptr, 10)));
}

template <class T>
T* PresetMultiLoaderComponent::FindTyped(const std::string& name)
{
    // A child of another type gives null just like a missing one, so the caller treats both cases
    // alike.
    return dynamic_cast<T*>(FindChild(name, true));
}

void PresetMultiLoaderComponent::InitAfterChildrenBuilt()
{
    // A second call would add the listeners and connections again, and one click would then be
    // handled twice.
    if (!mRows.empty())
        return;
    for (int i = 1; i <= mNbChild; ++i) {
        // Child names count from 1, but positions in mRows and in the signals count from 0: the
        // button numbered 1 is reported as row 0.
        const std::string n = std::to_string(i);
        MultiLoaderRow row;
        row.single = FindTyped<Button>(kSinglePrefix + n);
        if (row.single == nullptr)
            throw CException(std::string("The button has not been defined - ") + kSinglePrefix + n, __FILE__, __LINE__);
        row.single->AddListener(this);
        // The step buttons are optional and stay null when the layout has none, unlike the single
        // button and the slot, whose absence throws.
        row.previous = FindTyped<Button>(kPreviousPrefix + n);
        row.next = FindTyped<Button>(kNextPrefix + n);
        for (Button* b : {row.previous, row.next})
            if (b != nullptr)
                b->AddListener(this);
        row.slot = FindTyped<PresetLoaderComponent>(kSlotPrefix + n);
        if (row.slot == nullptr)
            throw CException(std::string("The PresetLoaderComponent has not been defined - ") + kSlotPrefix + n,
                             __FILE__, __LINE__);
        if (!DeclarativeUI::SignalConnector::Connect(row.slot, Layout::kSignalComponentChanged, this,
                                                     Layout::kSlotPresetChanged))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot presetchanged "
                             "from PresetMultiLoaderComponent",
                             __FILE__, __LINE__);
        mRows.push_back(row);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded() { CurrentPresetChanged(); }

void PresetMultiLoaderComponent::CurrentPresetChanged()
{
    if (mPresetManager == nullptr)
        return;
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    CLog::GetInstance()->Notice("gui", "PresetMultiLoaderComponent : the current preset has changed ",
                                current.ToString());
    const PresetList singles = mPresetManager->GetPresetList().MenuEntries(kPresetSingle);
    const bool hasSingles = !current.mSingles.empty();
    for (size_t i = 0; i < mRows.size(); ++i) {
        MultiLoaderRow& row = mRows[i];
        // If the current preset has no singles, every row shows that preset itself and is disabled
        // below. With 2 singles and 4 rows, rows 0 and 1 get the singles and the other two get the
        // id of the multi.
        row.id = i < current.mSingles.size() ? current.mSingles[i] : current.mId;
        row.slot->SetPresets(singles, row.id);
        row.slot->setEnabled(hasSingles);
        row.single->setEnabled(hasSingles);
    }
    // Acts like a plain click on the first active row: rows holding the same single become active
    // with it, the others go off, and the signals tell receivers about the refilled rows.
    if (!mRows.empty())
        OnSingleClicked(mRows[FirstActiveRow()].single, false);
}

void PresetMultiLoaderComponent::PresetListChanged()
{
    // Set while PresetStateChanged() duplicates a preset, as a refill at that moment would replace
    // the rows it is working on.
    if (mSuppressListChanged)
        return;
    CLog::GetInstance()->Notice("gui", "PresetMultiLoaderComponent : the preset manager has changed ");
    CurrentPresetChanged();
}

// Gives 0 when no row is active, so the result can be used as an index only if mRows is not empty.
size_t PresetMultiLoaderComponent::FirstActiveRow() const
{
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].single->GetToggleState())
            return i;
    return 0;
}

void PresetMultiLoaderComponent::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    GuardCallback(this, "onSmartComponentClicked", [&] {
        for (auto& row : mRows) {
            if (component == row.single) {
                OnSingleClicked(component, event.mods.isShiftDown());
                return;
            }
            // A row without step buttons holds null pointers, which a null component would
            // otherwise match.
            if (component != nullptr && (component == row.previous || component == row.next)) {
                StepRow(row, component == row.next);
                return;
            }
        }
    });
}

void PresetMultiLoaderComponent::StepRow(MultiLoaderRow& row, bool forward)
{
    const PresetList& list = mPresetManager->GetPresetList();
    PresetData data;
    if (!list.Find(row.slot->GetPresetBank(), row.slot->GetPresetName(), data))
        return;
    const auto it = forward ? list.GetNext(data) : list.GetPrevious(data);
    // At either end of the list the row stays where it is; there is no wrap-around here.
    if (it == list.end())
        return;
    // Only the slot is moved on. row.id must keep the old single, or OnPresetChanged() would see
    // no difference and load nothing.
    row.slot->SetPresetId(it->mId);
    OnPresetChanged(row.slot->getName().toStdString());
}

void PresetMultiLoaderComponent::OnSingleClicked(SmartComponent* component, bool shift)
{
    auto* button = dynamic_cast<Button*>(component);
    MultiLoaderRow* clicked = nullptr;
    for (auto& row : mRows)
        if (button != nullptr && row.single == button)
            clicked = &row;
    if (clicked == nullptr)
        return;
    CLog::GetInstance()->Notice("gui", "PresetMultiLoaderComponent : Clicked : ", clicked->id.ToString());
    if (shift) {
        int on = 0;
        for (const auto& row : mRows)
            on += row.single->GetToggleState() ? 1 : 0;
        button->SetToggleState(on == 0);
    } else {
        button->SetToggleState(true);
        // Rows with the same single are switched together. With the singles A, B, A, a plain click
        // on row 0 activates rows 0 and 2 and turns row 1 off.
        const PresetDataId id = clicked->id;
        for (auto& row : mRows)
            row.single->SetToggleState(row.id == id);
    }
    EmitSingleActivation();
}

// Reports the inactive rows too, so a receiver gets the full state and needs no memory of the last
// one. With rows 0 and 2 of three active it sends (0,1), (1,0), (2,1) and then the name.
void PresetMultiLoaderComponent::EmitSingleActivation()
{
    for (size_t i = 0; i < mRows.size(); ++i)
        mActivationSignal(static_cast<int>(i), mRows[i].single->GetToggleState() ? 1 : 0);
    EmitFirstActiveSingleName();
}

void PresetMultiLoaderComponent::EmitFirstActiveSingleName()
{
    if (mRows.empty() || mPresetManager == nullptr)
        return;
    // With no active row this is the single of row 0.
    const PresetDataId& id = mRows[FirstActiveRow()].id;
    mFirstActiveNameSignal(id.mName + mPresetManager->GetModifiedMarkOf(id));
}

void PresetMultiLoaderComponent::OnPresetChanged(const std::string& slotName)
{
    MultiLoaderRow* changed = nullptr;
    for (auto& row : mRows)
        if (row.slot->getName().toStdString() == slotName)
            changed = &row;
    if (changed == nullptr || mPresetManager == nullptr)
        return;
    const std::string bank = changed->slot->GetPresetBank();
    const std::string name = changed->slot->GetPresetName();
    // Picking the single the row already holds ends here, so it is not loaded again.
    if (bank == changed->id.mBank && name == changed->id.mName)
        return;
    PresetDataId id;
    if (!mPresetManager->GetPresetList().GetPresetDataId(bank, name, id)) {
        // A pick that is not cached changes nothing: the slot shows its single again.
        ZEM_ASSERT_LOG_ONLY(false, "gui", "Preset not existing : ", id.ToString());
        changed->slot->SetPresetId(changed->id);
        return;
    }
    const bool active = changed->single->GetToggleState();
    for (size_t i = 0; i < mRows.size(); ++i) {
        MultiLoaderRow& row = mRows[i];
        // The changed row is always updated, the others only if both they and the changed row are
        // active. With rows 0 and 2 active, a pick in row 0 goes to both, while a pick in row 1
        // changes row 1 alone.
        if (&row != changed && !(active && row.single->GetToggleState()))
            continue;
        row.slot->SetPresetId(id);
        // The slot and the id are both updated before the load, so a notification raised during it
        // would find this row already in step.
        row.id = id;
        mPresetManager->LoadSingle(id, static_cast<int>(i));
    }
    // The multi is copied after the loads and gets the rows' ids. The double bound leaves singles
    // beyond the last row as they are and ignores rows beyond the last single.
    PresetData multi = mPresetManager->GetCurrentPreset();
    for (size_t j = 0; j < mRows.size() && j < multi.mSingles.size(); ++j)
        multi.mSingles[j] = mRows[j].id;
    mPresetManager->SetCurrentMulti(multi, true);
    EmitFirstActiveSingleName();
}

void PresetMultiLoaderComponent::PresetStateChanged(const PresetDataId& id)
{
    if (mPresetManager == nullptr)
        return;
    bool need = false;
    for (size_t i = 0; i < mRows.size(); ++i) {
        MultiLoaderRow& row = mRows[i];
        // Only bank and name are compared, so a row still matches when the incoming id differs
        // from its own in another field.
        if (row.id.mBank != id.mBank || row.id.mName != id.mName)
            continue;
        // An active row takes over the id, and setting it again also refreshes the modified mark
        // in the slot. A matching row that is off but has a modified single calls for a copy, so
        // that active and inactive rows no longer share one preset.
        if (row.single->GetToggleState()) {
            row.slot->SetPresetId(id);
            row.id = id;
        } else if (i < mPresetManager->GetSingleStates().size() && mPresetManager->GetSingleStates()[i].modified) {
            need = true;
        }
    }
    if (need) {
        // Our own duplication must not refill the rows through the list notification.
        struct Suppress {
            bool& flag;
            explicit Suppress(bool& f) : flag(f) { flag = true; }
            ~Suppress() { flag = false; }
        };
        PresetDataId copy;
        {
            // The inner scope ends the suppression right after the duplication, also if that
            // throws, so list changes caused by the steps below are handled as usual.
            Suppress suppress(mSuppressListChanged);
            copy = mPresetManager->DuplicatePreset(id);
        }
        MultiLoaderRow& r = mRows[FirstActiveRow()];
        // As in StepRow(), the slot gets the copy while r.id stays old, which makes
        // OnPresetChanged() load it. If this row is active, the other active rows receive the copy
        // too.
        r.slot->SetPresetId(copy);
        OnPresetChanged(r.slot->getName().toStdString());
    }
    // Sent even when no row matched, as the modified mark is part of the name being shown.
    EmitFirstActiveSingleName();
}

} // namespace Tessoly::JuceTessolyLib
