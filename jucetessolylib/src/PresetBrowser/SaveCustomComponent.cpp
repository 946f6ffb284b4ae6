/*
 * Lets the user name the modified singles of a multi before saving, with one editor row per such
 * single. Rows are built once from the preset manager's single states and keep their order, so a
 * row's index is also its slot index. A change in a row arrives as a signal carrying the row's
 * name, which updates that row's comment or asks for confirmation of an overwrite, then lays out
 * the rows again and refreshes the dialog's "Ok" button. The caller finally reads the new names by
 * slot.
 */
#include "jucetessolylib/src/PresetBrowser/SaveCustomComponent.h"

#include "basictools/CLog.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/PresetBrowser/ChangeNameComponent.h"
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"

namespace Tessoly::JuceTessolyLib {

SaveCustomComponent::SaveCustomComponent(const std::string& name, IPresetManager* presetManager)
    : SmartComponent(name), mPresetManager(presetManager)
{
    // The slot is registered before BuildRows, which connects the row components to it by name.
    RegisterSlot(Layout::kChangeNameStateChanged, DeclarativeUI::SignalType::kString,
                 [this](const std::string& rowName) { OnRowStateChanged(rowName); });
    BuildRows();
    resized();
}

// The destructor body runs before mRows is destroyed, so the connections are dropped while the row
// components still exist.
SaveCustomComponent::~SaveCustomComponent() { DropConnections(); }

void SaveCustomComponent::BuildRows()
{
    // Without a manager no rows exist, which is why the later methods can use mPresetManager
    // unchecked once they have found a row with a component.
    if (mPresetManager == nullptr)
        return;
    const auto& singles = mPresetManager->GetSingleStates();
    for (size_t j = 0; j < singles.size(); ++j) {
        const PresetDataId id = singles[j].mId;
        bool seen = false;
        // A preset loaded in several slots gets a single editor. If slots 0 and 2 hold the same
        // modified preset, row 0 gets "Save_0" and row 2 stays without a component.
        for (const auto& row : mRows)
            seen = seen || (row.component != nullptr && row.id == id);
        Row row;
        row.id = id;
        if (singles[j].modified && !seen) {
            row.component = std::make_unique<ChangeNameComponent>(
                "Save_" + std::to_string(j), id.mName, mPresetManager->GetPresetList().MakeUniqueName(id.mName));
            DeclarativeUI::SignalConnector::Connect(row.component.get(), Layout::kChangeNameStateChanged, this,
                                                    Layout::kChangeNameStateChanged);
            addAndMakeVisible(*row.component);
        }
        // Added even without a component, to keep row and slot indexes equal. Moving the row
        // leaves the component at its address, so its connection and parent stay valid.
        mRows.push_back(std::move(row));
    }
}

std::vector<std::string> SaveCustomComponent::GetNewSingleNames() const
{
    std::vector<std::string> names;
    for (const auto& row : mRows)
        names.push_back(row.component != nullptr ? row.component->GetNewName() : std::string());
    return names;
}

bool SaveCustomComponent::IsBlocking(const Row& row) const
{
    // A switched-off row means overwriting its own preset, which OnRowStateChanged has the user
    // confirm, so it does not hold back "Ok".
    if (row.component == nullptr || !row.component->GetToggleState())
        return false;
    const std::string name = row.component->GetNewName();
    if (name.empty())
        return true;
    const PresetDataId target(row.id.mBank, name, row.id.mType);
    const PresetList& list = mPresetManager->GetPresetList();
    return list.ContainsUser(target) || list.ContainsFactory(target);
}

bool SaveCustomComponent::HasBlockingName() const
{
    for (const auto& row : mRows)
        if (IsBlocking(row))
            return true;
    return false;
}

void SaveCustomComponent::UpdateOkButton()
{
    // Finds nothing until this component sits inside an OkCancelDialog, and then does nothing.
    if (auto* dialog = findParentComponentOfClass<OkCancelDialog>())
        if (auto* ok = dialog->GetButton("Ok"))
            ok->setEnabled(!HasBlockingName());
}

void SaveCustomComponent::OnRowStateChanged(const std::string& name)
{
    for (auto& row : mRows) {
        ChangeNameComponent* component = row.component.get();
        if (component == nullptr || component->getName().toStdString() != name)
            continue;
        CLog::GetInstance()->Notice("gui", "Change on component ", name,
                                    " , State : ", component->GetToggleState() ? 1 : 0);
        if (component->GetToggleState()) {
            const std::string typed = component->GetNewName();
            // An empty name leaves the comment unchanged; IsBlocking is what disables "Ok" for it.
            if (!typed.empty())
                component->SetComment(mPresetManager->GetPresetList().IsNameUsed(typed) ? kNameUsedComment : "");
        } else {
            std::string report;
            mPresetManager->GetPresetList().GetPresetsUsingSingle(component->GetPresetName(), report);
            OkCancelDialog dialog("Overwriting on other presets",
                                  "By unselecting this,\nYou will overwrite the preset " + component->GetPresetName() +
                                      " which is used in the following presets : \n" + report +
                                      "\nThis operation can not be reverted.",
                                  [](TessolyDialog&) { return true; });
            dialog.SetTitle("Overwriting on other presets");
            dialog.SetCentringComponent(this);
            // Any result other than Ok counts as a refusal: the overwrite comment is withheld and
            // the row is activated again.
            if (dialog.OpenComponent(std::string()) == OkCancelDialog::kOkIndex) {
                component->SetComment(kOverwriteComment);
            } else {
                CLog::GetInstance()->Info("preset", "save action canceled by the user to not overwrite another preset ",
                                          component->GetPresetName());
                component->SetComment("");
                component->Activate();
            }
        }
        break;
    }
    // A new comment can change a row's line count, so the rows are stacked afresh.
    resized();
    UpdateOkButton();
}

void SaveCustomComponent::resized()
{
    int y = 0;
    for (auto& row : mRows) {
        if (row.component == nullptr)
            continue;
        const int height = kLineHeight * row.component->GetLineCount();
        row.component->setBounds(0, y, getWidth(), height);
        y += height;
    }
    // setSize calls resized again when the size changes; the comparison ends that recursion on the
    // second pass. Rows of one and two lines take 30 and 60 pixels, giving a height of 90.
    if (getHeight() != y)
        setSize(getWidth(), y);
}

} // namespace Tessoly::JuceTessolyLib
