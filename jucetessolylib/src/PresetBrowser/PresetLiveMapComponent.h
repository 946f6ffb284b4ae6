#pragma once
// The live map: a set list of presets in rows of one or more lists, each row a preset slot with
// an optional mode and number label. Activating a row highlights it and, when configured, loads
// its preset. The rows are kept in "plugin.preflivemap.xml" in the user's data folder, read when
// the editor is built and written after a complete read or a user change.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/Preset/IPresetManager.h"

#include "basictools/xml_tools.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib {

class Button;
class PresetLoaderComponent;
class SCList;

struct LiveMapRow {
    int index = -1;
    SCList* list = nullptr;
    uint64_t itemIndex = 0;
    Button* item = nullptr;
    PresetLoaderComponent* slot = nullptr;
    DeclarativeUI::SmartComponent* modeLabel = nullptr;
    DeclarativeUI::SmartComponent* idLabel = nullptr;
};

class PresetLiveMapComponent : public DeclarativeUI::SmartComponent {
public:
    PresetLiveMapComponent(const std::string& name, IPresetManager* presetManager, int nbComp, int nbItems,
                           bool loadOnActive);
    ~PresetLiveMapComponent() override;

    // Factory of the layout tag "presetlivemap": "nb-items" (formula) required, "nb-comp",
    // "load-on-active".
    static std::unique_ptr<PresetLiveMapComponent> CreateFromXML(const XmlNode* node, const std::string& name,
                                                                 IPresetManager* presetManager,
                                                                 const DeclarativeUI::ConstantsAndMacros& constants);

    // The live map file: in the per-user data folder unless a test or host set another.
    static std::string DefaultFilePath();
    void SetFilePath(const std::string& path) { mFilePath = path; }
    const std::string& GetFilePath() const { return mFilePath; }

    void InitAfterChildrenBuilt() override;
    void OnItemActive(const std::string& listName, int itemIndex);
    void OnItemClean(const std::string& listName, int itemIndex);
    void OnOpenPopup(const std::string& slotName);
    void OnPresetChanged(const std::string& slotName);
    void UpdateRowMode(int rowIndex);
    // True after a complete read; rows are only changed when the whole file was understood.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path);

    const std::vector<LiveMapRow>& GetRows() const { return mRows; }

private:
    LiveMapRow* FindRow(const std::string& listName, int itemIndex);
    void BuildRowsOfList(SCList& list, int& nextIndex);
    // Writes the file after a user change, when the rows are known to be complete.
    void StoreAfterChange();

    IPresetManager* mPresetManager;
    bool mLoadOnActive;
    int mNbComp;
    int mNbItems;
    std::vector<LiveMapRow> mRows;
    std::string mFilePath;
    // False while the file on disk was not read completely: it is then never overwritten
    // unless the user changes a row.
    bool mMayWrite = false;
};

} // namespace Tessoly::JuceTessolyLib
