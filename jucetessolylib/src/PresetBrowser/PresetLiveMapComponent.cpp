/*
 * Binds the items of the layout's lists to preset slots and to an XML file.
 * InitAfterChildrenBuilt() has to run once the children exist: it finds the lists, connects their
 * signals, fills mRows and then reads the file, so that a row's position in mRows is also its
 * number in the file. List signals arrive as a list name and an item index and go through
 * FindRow(); slot signals arrive as a slot name. A pick in a slot and a cleaned item are saved at
 * once, while activating a row highlights it and may load its preset but saves nothing. The
 * destructor saves once more if mMayWrite allows it.
 */
#include "jucetessolylib/src/PresetBrowser/PresetLiveMapComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "jucetessolylib/src/DeclarativeUI/Formula.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/SCList.h"

#include <map>
#include <stdexcept>

namespace Tessoly::JuceTessolyLib {

using DeclarativeUI::SignalConnector;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SignalType::kString;
using DeclarativeUI::SignalType::kStringInt;

PresetLiveMapComponent::PresetLiveMapComponent(const std::string& name, IPresetManager* presetManager, int nbComp,
                                               int nbItems, bool loadOnActive)
    : SmartComponent(name), mPresetManager(presetManager), mLoadOnActive(loadOnActive), mNbComp(nbComp),
      mNbItems(nbItems), mFilePath(DefaultFilePath())
{
    // A negative count would turn into a huge size_t and make reserve() throw, so it is raised to
    // 0 first.
    mRows.reserve(static_cast<size_t>(std::max(0, nbItems)));
    RegisterSlot(Layout::kSignalSCListLastActive, kStringInt,
                 [this](const std::string& list, int index) { OnItemActive(list, index); });
    RegisterSlot(Layout::kSignalSCListCleanItem, kStringInt,
                 [this](const std::string& list, int index) { OnItemClean(list, index); });
    // The save sits here and not in OnPresetChanged(), because OnItemActive() calls that method
    // too and activating a row changes nothing worth storing.
    RegisterSlot(Layout::kSlotPresetChanged, kString, [this](const std::string& slot) {
        OnPresetChanged(slot);
        StoreAfterChange();
    });
    RegisterSlot(Layout::kSignalPresetLoaderOpenPopup, kString, [this](const std::string& slot) { OnOpenPopup(slot); });
}

PresetLiveMapComponent::~PresetLiveMapComponent()
{
    // The slots capture this, so they are disconnected before the teardown goes on.
    DropConnections();
    if (mMayWrite)
        SaveToFile(mFilePath);
}

std::string PresetLiveMapComponent::DefaultFilePath() { return GetDataFolder() + Layout::kLiveMapFileName; }

std::unique_ptr<PresetLiveMapComponent> PresetLiveMapComponent::CreateFromXML(
    const XmlNode* node, const std::string& name, IPresetManager* presetManager,
    const DeclarativeUI::ConstantsAndMacros& constants)
{
    const XmlAttribute* items = DeclarativeUI::RequireAttribute(node, Layout::kAttrNbItems);
    // The item count goes through the formula evaluator and may use layout constants, whereas the
    // list count below is read as a plain number.
    const int nbItems = static_cast<int>(DeclarativeUI::EvaluateFormula(items->value(), constants));
    if (nbItems < 0)
        throw CException("The LiveMap " + name + " cannot have a negative number of items", __FILE__, __LINE__);
    // One list is assumed without the attribute. Text without digits gives 0, so no list is
    // searched and the row count check in InitAfterChildrenBuilt() fails unless 0 items were asked
    // for.
    int nbComp = 1;
    if (const XmlAttribute* comp = DeclarativeUI::FindAttribute(node, Layout::kAttrNbComp))
        nbComp = static_cast<int>(std::strtol(comp->value(), nullptr, 10));
    bool loadOnActive = false;
    if (const XmlAttribute* load = DeclarativeUI::FindAttribute(node, Layout::kAttrLoadOnActive))
        loadOnActive = ReadBoolAttribute(load, name);
    return std::make_unique<PresetLiveMapComponent>(name, presetManager, nbComp, nbItems, loadOnActive);
}

// nextIndex runs on across the lists. With two lists of 8 items, the first item of the second list
// gets index 8 and the label "9", while its itemIndex is 0.
void PresetLiveMapComponent::BuildRowsOfList(SCList& list, int& nextIndex)
{
    const std::string listName = list.getName().toStdString();
    for (int32_t j = 0; j < list.GetItemCount(); ++j) {
        SmartComponent* item = list.GetItem(j);
        // A skipped item uses up no number, so row.index stays equal to the position in mRows.
        // UpdateRowMode() and LoadFromFile() index the vector by it.
        if (item == nullptr)
            continue;
        const std::string x = item->getName().toStdString();
        LiveMapRow row;
        row.index = nextIndex;
        row.list = &list;
        row.itemIndex = static_cast<uint64_t>(j);
        // Null when the item is not a Button; such a row works but is not highlighted. The two
        // labels may be null as well, only the preset slot is mandatory.
        row.item = dynamic_cast<Button*>(item);
        row.slot = dynamic_cast<PresetLoaderComponent*>(list.FindChild(x + "_Preset", true));
        if (row.slot == nullptr)
            throw CException("The ComponentList " + listName + " should have a child called ..._Preset", __FILE__,
                             __LINE__);
        row.modeLabel = list.FindChild(x + "_Mode", true);
        row.idLabel = list.FindChild(x + "_Id", true);
        if (!SignalConnector::Connect(row.slot, Layout::kSignalComponentChanged, this, Layout::kSlotPresetChanged))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot presetchanged "
                             "from PresetLiveMapComponent",
                             __FILE__, __LINE__);
        if (!SignalConnector::Connect(row.slot, Layout::kSignalPresetLoaderOpenPopup, this,
                                      Layout::kSignalPresetLoaderOpenPopup))
            throw CException("Cannot connect signal PresetLoader_OpenPopup from PresetLoaderComponent to slot "
                             "PresetLoader_OpenPopup from PresetLiveMapComponent",
                             __FILE__, __LINE__);
        // A slot built with a preset manager starts out showing the current preset, so it is
        // emptied here. Clear() sends no change signal, hence no file is written while the rows
        // are being built.
        row.slot->Clear();
        if (row.idLabel != nullptr) {
            row.idLabel->SetText(std::to_string(row.index + 1));
            row.idLabel->repaint();
        }
        mRows.push_back(row);
        ++nextIndex;
    }
}

void PresetLiveMapComponent::InitAfterChildrenBuilt()
{
    const std::string own = getName().toStdString();
    int nextIndex = 0;
    for (int n = 1; n <= mNbComp; ++n) {
        // The lists are found by name, counted from 1: a map called "Live" with two lists needs
        // the children "Live_List_1" and "Live_List_2".
        const std::string listName = own + "_List_" + std::to_string(n);
        auto* list = dynamic_cast<SCList*>(FindChild(listName, true));
        if (list == nullptr)
            throw CException("The List container has not been defined, " + own + " should have a child called " +
                                 listName,
                             __FILE__, __LINE__);
        // Both signals go to slots registered under the same names in the constructor.
        for (const std::string& signal : {Layout::kSignalSCListLastActive, Layout::kSignalSCListCleanItem})
            if (!SignalConnector::Connect(list, signal, this, signal))
                throw CException("Cannot connect signal " + signal + " from SCList to slot " + signal +
                                     " from PresetLiveMapComponent",
                                 __FILE__, __LINE__);
        BuildRowsOfList(*list, nextIndex);
    }
    // Too many rows stop the build just as too few do, since the numbers in the file refer to this
    // fixed set.
    if (static_cast<int>(mRows.size()) != mNbItems)
        throw CException("The LiveMap " + own + " should have " + std::to_string(mNbItems) + " items, but only " +
                             std::to_string(mRows.size()) + " has been defined",
                         __FILE__, __LINE__);
    // Comes last because LoadFromFile() drops entries whose number has no row yet. A failed read
    // leaves mMayWrite false, and the destructor then leaves the file alone.
    mMayWrite = LoadFromFile(mFilePath);
}

// A negative itemIndex becomes a very large unsigned value, matches no row and gives null. The
// returned pointer goes into mRows and holds only as long as the vector is not grown.
LiveMapRow* PresetLiveMapComponent::FindRow(const std::string& listName, int itemIndex)
{
    for (auto& row : mRows)
        if (row.list->getName().toStdString() == listName && row.itemIndex == static_cast<uint64_t>(itemIndex))
            return &row;
    return nullptr;
}

void PresetLiveMapComponent::OnItemActive(const std::string& listName, int itemIndex)
{
    LiveMapRow* row = FindRow(listName, itemIndex);
    if (row == nullptr)
        return;
    CLog::GetInstance()->Notice("gui", "PresetLiveMapComponent : the row ", itemIndex, " on component ", listName,
                                " becomes active (LiveMap Idx:", row->index, ")");
    const std::string slot = row->slot->getName().toStdString();
    // The highlight is moved before the preset is loaded. An empty slot gets the highlight too,
    // but OnPresetChanged() then has nothing to load.
    OnOpenPopup(slot);
    OnPresetChanged(slot);
}

void PresetLiveMapComponent::OnItemClean(const std::string& listName, int itemIndex)
{
    LiveMapRow* row = FindRow(listName, itemIndex);
    if (row == nullptr)
        return;
    CLog::GetInstance()->Notice("gui", "PresetLiveMapComponent : the row ", itemIndex, " on component ", listName,
                                " is clean (LiveMap Idx:", row->index, ")");
    // The slot must be emptied first: UpdateRowMode() reads bank and name from it and blanks the
    // mode label, and the save then writes the row as empty.
    row->slot->Clear();
    UpdateRowMode(row->index);
    StoreAfterChange();
}

void PresetLiveMapComponent::OnOpenPopup(const std::string& slotName)
{
    // The pressed row becomes its list's current one, so the keys step on from there.
    for (auto& row : mRows) {
        // Each row is set and not just the pressed one, so the row highlighted before goes off in
        // the same pass.
        const bool pressed = row.slot->getName().toStdString() == slotName;
        if (row.item != nullptr)
            row.item->SetToggleState(pressed);
        if (pressed)
            row.list->SetCurrentIndex(static_cast<int32_t>(row.itemIndex));
    }
}

void PresetLiveMapComponent::OnPresetChanged(const std::string& slotName)
{
    for (auto& row : mRows) {
        if (row.slot->getName().toStdString() != slotName)
            continue;
        const std::string bank = row.slot->GetPresetBank();
        const std::string name = row.slot->GetPresetName();
        // An empty slot is no preset to load, so the current preset keeps playing its part.
        if (bank.empty() || name.empty())
            continue;
        if (mLoadOnActive && mPresetManager != nullptr) {
            PresetData data;
            const bool ret = mPresetManager->GetPresetList().Find(bank, name, data);
            ZEM_ASSERT_LOG_ONLY(ret, "gui", "Preset not existing : ", row.slot->GetPresetId().ToString());
            CLog::GetInstance()->Notice("gui", "PresetLiveMapComponent : update current preset to ",
                                        data.mId.ToString());
            mPresetManager->Load(data);
        }
        UpdateRowMode(row.index);
    }
}

// Blanks the label of an empty slot and names the kind of a preset found in the list. A preset
// that cannot be looked up leaves the label's text as it was.
void PresetLiveMapComponent::UpdateRowMode(int rowIndex)
{
    if (rowIndex < 0 || rowIndex >= static_cast<int>(mRows.size()))
        return;
    LiveMapRow& row = mRows[static_cast<size_t>(rowIndex)];
    if (row.modeLabel == nullptr)
        return;
    const std::string bank = row.slot->GetPresetBank();
    const std::string name = row.slot->GetPresetName();
    if (!bank.empty() && !name.empty()) {
        PresetData data;
        // Linked and embedded multis share one label, as the only test is for a single.
        if (mPresetManager != nullptr && mPresetManager->GetPresetList().Find(bank, name, data))
            row.modeLabel->SetText(data.mKind == kPresetSingle ? kSingleKindLabel : kMultiKindLabel);
    } else {
        row.modeLabel->SetText("");
    }
    row.modeLabel->repaint();
}

// The permission is set before the save and stays set if the save fails, so the destructor tries
// again.
void PresetLiveMapComponent::StoreAfterChange()
{
    // A user change makes the rows the user's set list, whatever the file held before.
    mMayWrite = true;
    SaveToFile(mFilePath);
}

// Works in two passes: the first collects the entries from the file, the second applies them to
// the rows. An error in the first pass returns before any row is touched. Rows without an entry
// keep what they hold.
bool PresetLiveMapComponent::LoadFromFile(const std::string& path)
{
    // Read everything first; the rows change only when the whole file was understood.
    std::map<int, PresetDataId> entries;
    try {
        // The document and the buffer share one scope, so both live for as long as the nodes are
        // read.
        XmlDocumentHandle document = std::make_unique<XmlDocument>();
        std::string buffer;
        const XmlNode* root = ReadXmlFileRoot(path, document, buffer);
        if (root == nullptr) {
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Error on opening LiveMap XML file : ", path);
            return false;
        }
        for (const XmlNode* item = root->first_node("item"); item != nullptr; item = item->next_sibling("item")) {
            const XmlAttribute* idx = item->first_attribute("idx");
            TESSOLY_CHECK_REQUIRED_ATTRIBUTE(idx, "idx");
            const XmlAttribute* bank = item->first_attribute("bank");
            TESSOLY_CHECK_REQUIRED_ATTRIBUTE(bank, "bank");
            const XmlAttribute* preset = item->first_attribute("preset");
            TESSOLY_CHECK_REQUIRED_ATTRIBUTE(preset, "preset");
            const long index = std::strtol(idx->value(), nullptr, 10);
            // An entry beyond the rows is passed over and does not fail the read: with 16 rows,
            // the numbers 0 to 15 are accepted and 16 is not.
            if (index < 0 || index >= static_cast<long>(mRows.size()))
                continue;
            PresetDataId id(bank->value(), preset->value(), "");
            // If a number occurs twice, the later entry replaces the earlier one.
            entries[static_cast<int>(index)] = id;
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("description", "[XML] Error on parse live map file ", path, " : ", e.what());
        return false;
    } catch (...) {
        CLog::GetInstance()->Error("description", "[XML] Error on parse live map file ", path);
        return false;
    }
    for (const auto& [index, id] : entries) {
        LiveMapRow& row = mRows[static_cast<size_t>(index)];
        // SaveToFile() writes an empty row with an empty bank and preset, and this is where it
        // comes back as an empty slot.
        if (id.mBank.empty() && id.mName.empty())
            row.slot->Clear();
        else
            row.slot->SetPresetId(id);
        UpdateRowMode(index);
    }
    return true;
}

// Writes empty rows too, so each row keeps its number in the file. Failures are logged and
// returned as false.
bool PresetLiveMapComponent::SaveToFile(const std::string& path)
{
    // The destructor calls this method, and an exception leaving a destructor would end the
    // program, so everything is caught here.
    try {
        XmlDocumentHandle document = std::make_unique<XmlDocument>();
        XmlNode* root = CreateXMLRootNode(document);
        if (root == nullptr) {
            CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Error on opening XML document.");
            return false;
        }
        for (const auto& row : mRows)
            if (row.slot != nullptr)
                AppendXmlNode(document, "item", root, "idx", std::to_string(row.index), "bank",
                              row.slot->GetPresetBank(), "preset", row.slot->GetPresetName());
        // The data folder may not exist before the first save.
        juce::File(juce::String::fromUTF8(path.c_str())).getParentDirectory().createDirectory();
        if (SaveXMLFile(path, document))
            return true;
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, " Failed to save livemap on file ", path);
        return false;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("description", "[XML] Error on write livemap file ", path, " : ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("description", "[XML] Error on write livemap file ", path);
    }
    return false;
}

} // namespace Tessoly::JuceTessolyLib
