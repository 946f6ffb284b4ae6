#pragma once
// The editor's preset bar: bank, type and preset buttons that show the current preset and open
// its menus; Save, Save As, New, Import and Export with their dialogs; Previous and Next that
// step through the presets of the current view and load the last one of a burst. Follows the
// preset manager as a listener; every change on disk goes through the manager.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/Preset/IPresetManager.h"
#include "jucetessolylib/src/PresetBrowser/PresetPopupMenu.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class Button;
class TessolyDialog;
class SaveCustomComponent;

class TessolyToolbarPreset : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::ISmartComponentListener,
                             public IPresetManager::IListener,
                             public juce::Timer {
public:
    static constexpr int kReloadDelayMs = 150;
    // A parameter change of a bound Next/Previous this soon after a click on it is the echo of
    // that click (a host that sends our own edit back) and does not step again.
    static constexpr int kClickEchoWindowMs = 250;
    static constexpr int kDefaultRowHeight = 30;
    static constexpr int kMaxNameLength = 32;
    static constexpr const char* kNewPresetName = "New Preset";
    static constexpr const char* kDefaultBank = "Default";
    static constexpr const char* kInitPresetName = "Init";

    static constexpr const char* kBankButton = "Toolbar_Preset_Bank";
    static constexpr const char* kTypeButton = "Toolbar_Preset_Type";
    static constexpr const char* kPresetButton = "Toolbar_Preset_Preset";
    static constexpr const char* kNewButton = "Toolbar_Preset_New";
    static constexpr const char* kSaveButton = "Toolbar_Preset_Save";
    static constexpr const char* kSaveAsButton = "Toolbar_Preset_SaveAs";
    static constexpr const char* kImportButton = "Toolbar_Preset_Import";
    static constexpr const char* kExportButton = "Toolbar_Preset_Export";
    static constexpr const char* kPreviousButton = "Toolbar_Preset_Previous";
    static constexpr const char* kNextButton = "Toolbar_Preset_Next";
    static constexpr const char* kSaveDialogTemplate = "Toolbar_Save_Dialog";

    TessolyToolbarPreset(const std::string& name, IPresetManager* presetManager, const std::string& exportExtension,
                         const std::vector<std::string>& importExtensions, bool allBanksTypes);
    ~TessolyToolbarPreset() override;

    // Factory of the layout tag "toolbar_preset": "extension", "extension-import",
    // "all-banks-types". Throws Tessoly::CException on a bad flag.
    static std::unique_ptr<TessolyToolbarPreset> CreateFromXML(const XmlNode* node, const std::string& name,
                                                               IPresetManager* presetManager);

    void InitAfterChildrenBuilt() override;
    void InitAfterAllGUILoaded() override;
    bool IsMandatoryButtonsDefined() const;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void PresetListChanged() override;
    void CurrentPresetChanged() override;
    void PresetStateChanged(const PresetDataId& id) override;

    void SelectNextPreset(double value);
    void SelectPreviousPreset(double value);
    void StartReloadTimer();
    void timerCallback() override;
    bool LoadPresetFromMenu();
    void EmitLoadPreset();
    void EmitCurrentPresetName();

    void enablementChanged() override;
    void paint(juce::Graphics& g) override;

    // ---- actions and their dialogs ----
    // True when `target` may be saved under the bank, type and name chosen, which it then holds.
    bool ShowSaveAsDialog(PresetData& target, bool isNew);
    void FillSaveAsDialog(TessolyDialog& dialog, bool isNew);
    void ReadSaveAsDialog(TessolyDialog& dialog, PresetData& target);
    bool DeletePresets(int32_t code);
    void SavePreset(bool forceDialog);
    void NewPreset();
    void ImportPresets();
    void ExportPresets();
    // The message of the first rule a typed bank or type name breaks, empty when it keeps them.
    static std::string CheckBankName(const std::string& bank);
    static std::string CheckTypeName(const std::string& type);
    // The import chooser's pattern ("*.a;*.b;" or "*").
    std::string ImportPattern() const;
    // What an import wrote, for the user: "2 presets imported into the user bank Friends."
    static std::string ImportReport(const PresetList& imported);

    PresetPopupMenu& GetMenu() { return mMenu; }
    Button* GetButton(const std::string& childName) const;
    SaveCustomComponent* GetSaveCustomComponent() const { return mSaveCustomComponent.get(); }

private:
    void ConnectSteppingButtons();
    void HandleMenuResult(int32_t result);
    void ConfirmDelete(int32_t code);
    bool ConfirmSingleDelete();
    // Writes the singles of the current multi that live only in memory; false when one fails.
    bool StoreUnsavedSingles();
    bool IsClickEcho(juce::uint32& clickTime);
    // An OK/Cancel question centred on the toolbar; true for "Ok".
    bool Ask(const std::string& title, const std::string& message, int width, int height, int messageHeight);
    // Shows an error to the user (and logs it).
    void ShowFailure(const std::string& title, const std::string& message);
    // Shows a message with an "Ok" button.
    void Tell(const std::string& title, const std::string& message);
    // The values a new preset starts from: the cached "Init" preset, else the defaults.
    PresetData InitialValues() const;
    void ExportTo(const std::string& title, const PresetList& presets);
    void ForEachButton(const std::function<void(Button&)>& action) const;

    IPresetManager* mPresetManager;
    Button* mBank = nullptr;
    Button* mType = nullptr;
    Button* mPreset = nullptr;
    Button* mNew = nullptr;
    Button* mSave = nullptr;
    Button* mSaveAs = nullptr;
    Button* mImport = nullptr;
    Button* mExport = nullptr;
    Button* mNext = nullptr;
    Button* mPrevious = nullptr;
    std::string mExportExtension;
    std::vector<std::string> mImportExtensions;
    PresetPopupMenu mMenu{1};
    int32_t mKindFilter = kPresetAllKinds;
    std::function<void(TessolyDialog&, bool)> mDialogFiller;
    std::function<void(TessolyDialog&, PresetData&)> mDialogReader;
    std::unique_ptr<SaveCustomComponent> mSaveCustomComponent;
    TessolyDialog* mSaveDialogTemplate = nullptr;
    DeclarativeUI::SignalVoid mLoadPresetSignal;
    DeclarativeUI::SignalVoid mLoadPresetMultiSignal;
    DeclarativeUI::SignalString mCurrentPresetNameSignal;
    DeclarativeUI::SignalString mCurrentPresetMultiNameSignal;
    bool mButtonsFound = false;
    bool mSteppingBound = false;
    bool mLastDialogForMulti = false;
    juce::uint32 mNextClickTime = 0;
    juce::uint32 mPreviousClickTime = 0;
};

} // namespace Tessoly::JuceTessolyLib
