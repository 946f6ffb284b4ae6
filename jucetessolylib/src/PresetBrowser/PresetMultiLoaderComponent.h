#pragma once
// The singles of the current multi preset as a column of rows, each a preset slot with a Single
// toggle and optional previous/next buttons. Changing a row loads that single's part and writes
// it into the current multi, which becomes modified; the Single toggles choose the active rows.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/Preset/IPresetManager.h"

#include "basictools/xml_tools.h"

#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class Button;
class PresetLoaderComponent;

struct MultiLoaderRow {
    Button* next = nullptr;
    Button* previous = nullptr;
    Button* single = nullptr;
    PresetLoaderComponent* slot = nullptr;
    PresetDataId id;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener {
public:
    static constexpr const char* kSinglePrefix = "PresetMultiLoader_Button_Single";
    static constexpr const char* kPreviousPrefix = "PresetMultiLoader_Button_previous";
    static constexpr const char* kNextPrefix = "PresetMultiLoader_Button_next";
    static constexpr const char* kSlotPrefix = "PresetMultiLoader_Preset_Single";

    PresetMultiLoaderComponent(const std::string& name, IPresetManager* presetManager, int nbChild);
    ~PresetMultiLoaderComponent() override;

    // Factory of the layout tag "presetmultiloader"; "nb-child" required.
    static std::unique_ptr<PresetMultiLoaderComponent> CreateFromXML(const XmlNode* node, const std::string& name,
                                                                     IPresetManager* presetManager);

    void InitAfterChildrenBuilt() override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    void PresetListChanged() override;
    void CurrentPresetChanged() override;
    void PresetStateChanged(const PresetDataId& id) override;

    void OnSingleClicked(DeclarativeUI::SmartComponent* component, bool shift);
    void OnPresetChanged(const std::string& slotName);
    void EmitSingleActivation();
    void EmitFirstActiveSingleName();

    const std::vector<MultiLoaderRow>& GetRows() const { return mRows; }

private:
    template <class T>
    T* FindTyped(const std::string& name);
    size_t FirstActiveRow() const;
    void StepRow(MultiLoaderRow& row, bool forward);

    IPresetManager* mPresetManager;
    std::vector<MultiLoaderRow> mRows;
    int mNbChild;
    bool mSuppressListChanged = false;
    DeclarativeUI::SignalIntInt mActivationSignal;
    DeclarativeUI::SignalString mFirstActiveNameSignal;
};

} // namespace Tessoly::JuceTessolyLib
