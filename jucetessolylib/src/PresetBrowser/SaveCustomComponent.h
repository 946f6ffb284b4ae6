#pragma once
// The body of the save dialog for a multi-linked preset: one ChangeNameComponent row for each
// modified single of the current multi, and the list of new single names the save hands to the
// preset manager. A new name that would replace another preset blocks the dialog's "Ok".
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/Preset/IPresetManager.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class ChangeNameComponent;

class SaveCustomComponent : public DeclarativeUI::SmartComponent {
public:
    static constexpr int kLineHeight = 30;
    static constexpr const char* kNameUsedComment = "This file already exist, provide another name !";
    static constexpr const char* kOverwriteComment = "You will overwrite the preset !";

    struct Row {
        std::unique_ptr<ChangeNameComponent> component;
        PresetDataId id;
    };

    SaveCustomComponent(const std::string& name, IPresetManager* presetManager);
    ~SaveCustomComponent() override;

    void BuildRows();
    // One text per single slot: the new name, the single's own name (overwrite), or empty (not
    // modified, not saved).
    std::vector<std::string> GetNewSingleNames() const;
    void OnRowStateChanged(const std::string& name);
    // True when a switched-on row's name is empty or would replace a user preset of the single's
    // bank or a factory preset.
    bool HasBlockingName() const;
    const std::vector<Row>& GetRows() const { return mRows; }
    void resized() override;

private:
    bool IsBlocking(const Row& row) const;
    void UpdateOkButton();

    IPresetManager* mPresetManager;
    std::vector<Row> mRows;
};

} // namespace Tessoly::JuceTessolyLib
