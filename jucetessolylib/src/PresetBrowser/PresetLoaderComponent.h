#pragma once
// One preset slot of the editor: shows the name of one preset and offers the preset menu on a
// press. It never applies a preset itself; it announces the press ("PresetLoader_OpenPopup")
// and the choice ("ComponentChanged") to whoever holds or is connected to it.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/Preset/IPresetManager.h"
#include "jucetessolylib/src/PresetBrowser/PresetPopupMenu.h"

#include "basictools/xml_tools.h"

#include <memory>
#include <string>

namespace Tessoly::JuceTessolyLib {

class PresetLoaderComponent : public DeclarativeUI::SmartComponent {
public:
    PresetLoaderComponent(const std::string& name, IPresetManager* presetManager, int mode);

    // Factory of the layout tag "presetloader": "mode" is "single", "multi-linked",
    // "multi-embedded" or "all" (the default, also for an unknown value).
    static std::unique_ptr<PresetLoaderComponent> CreateFromXML(const XmlNode* node, const std::string& name,
                                                                IPresetManager* presetManager);
    static int ModeFromText(const std::string& text);

    void SetPresetId(const PresetDataId& id);
    void SetPresets(const PresetList& presets, const PresetDataId& id);
    void Clear();
    void SelectFromMenu(const std::string& bank, const std::string& name);
    std::string GetPresetName() const { return mPresetId.mName; }
    std::string GetPresetBank() const { return mPresetId.mBank; }
    const PresetDataId& GetPresetId() const { return mPresetId; }
    int GetMode() const { return mMode; }
    PresetPopupMenu& GetMenu() { return mMenu; }

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

private:
    IPresetManager* mPresetManager;
    PresetDataId mPresetId;
    PresetPopupMenu mMenu{0};
    int mMode;
    DeclarativeUI::SignalString mOpenPopupSignal;
};

} // namespace Tessoly::JuceTessolyLib
