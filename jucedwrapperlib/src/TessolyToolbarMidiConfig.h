#pragma once
// The editor's toolbar of named MIDI controller configurations (layout tag
// "toolbar_midiconfig"): its menu button copies, deletes, imports, exports and selects the
// configurations of the edit controller, and every change of the current set is announced so
// that each assignment label and the MIDI-learn panel show it.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/src/Gui/GuiParamController.h"
#include "wrapperlib/src/Midi/MidiAssignmentConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tessoly {
namespace WrapperLib {
class IMidiAssignmentManager;
class IParamManager;
} // namespace WrapperLib
namespace JuceTessolyLib {
class Button;
class ButtonControlled;
class TessolyDialog;
} // namespace JuceTessolyLib
namespace JucedWrapperLib {

class TessolyToolbarMidiConfig : public JuceTessolyLib::DeclarativeUI::SmartComponent,
                                 public JuceTessolyLib::DeclarativeUI::ISmartComponentListener {
public:
    static constexpr const char* kLearnButtonName = "Toolbar_MidiConfig_AssignOn";
    static constexpr const char* kMenuButtonName = "Toolbar_MidiConfig_MidiMenu";
    static constexpr const char* kNameField = "midiconfig";

    // Menu item ids; the configuration names follow from kItemFirstConfig on.
    enum MenuItem : int {
        kItemDismissed = 0,
        kItemCopy = 1,
        kItemDelete = 2,
        kItemImport = 3,
        kItemExport = 4,
        kItemFirstConfig = 5,
    };

    // A configuration file larger than this is refused before it is read.
    static constexpr int64_t kMaxImportBytes = 16 * 1024 * 1024;

    static constexpr const char* kCopyTitle = "Copy Current Config... ";
    static constexpr const char* kDeleteTitle = "Delete Current Config";
    static constexpr const char* kImportTitle = "Import MIDI Configuration File ";
    static constexpr const char* kExportTitle = "Export MIDI Configuration";
    static constexpr const char* kNameInUse = "This config name is already in use. Click OK to overwrite.";
    static constexpr const char* kOverwriteButton = "Overwrite";
    static constexpr const char* kImportFailed = "The MIDI configuration file could not be imported";
    static constexpr const char* kExportFailed = "The MIDI configuration could not be exported";

    // `extension` without its dot; empty offers every file.
    TessolyToolbarMidiConfig(const std::string& title, WrapperLib::IParamManager* paramManager,
                             WrapperLib::IMidiAssignmentManager* midiManager, std::string extension);
    ~TessolyToolbarMidiConfig() override;

    // Throws Tessoly::CException when the menu button is missing or is not a button.
    void InitAfterChildrenBuilt() override;
    void onSmartComponentClicked(JuceTessolyLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;

    void ShowMidiMenu();
    bool OnCopyConfigName(JuceTessolyLib::TessolyDialog& dialog);
    bool CopyConfig(JuceTessolyLib::TessolyDialog& dialog);
    bool OnDeleteConfirmed(JuceTessolyLib::TessolyDialog& dialog);
    void OnMidiAssignmentChanged(uint32_t paramId, const WrapperLib::ParamValue& value);

    // The choosers' pattern: "*.<extension>", or "*".
    std::string FilePattern() const;
    JuceTessolyLib::ButtonControlled* GetLearnButton() const { return mLearnButton; }
    JuceTessolyLib::Button* GetMenuButton() const { return mMenuButton; }

    // Carried out as if chosen in the menu (the menu's own path).
    void Import();
    void Export();
    void Select(size_t index);

private:
    using AssignmentController = WrapperLib::OwnableGuiParamController<TessolyToolbarMidiConfig>;
    using Snapshot = std::pair<std::vector<std::pair<std::string, WrapperLib::MidiAssignmentConfig>>, std::string>;

    void Copy();
    void Delete();
    // Every label and the MIDI-learn panel read the assignments again.
    void AnnounceAllChanged();
    // Told to the user without blocking the editor.
    void Warn(const std::string& title, const std::string& text);
    bool ImportFile(const juce::File& file);
    Snapshot TakeSnapshot() const;
    void Restore(const Snapshot& snapshot);

    std::string mExtension;
    WrapperLib::IMidiAssignmentManager* mMidiAssignMgr;
    WrapperLib::IParamManager* mParamManager;
    JuceTessolyLib::ButtonControlled* mLearnButton = nullptr;
    JuceTessolyLib::Button* mMenuButton = nullptr;
    std::unique_ptr<AssignmentController> mAssignmentController;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
