/*
 * Links the preset bar's buttons, menus and signals to the preset manager. InitAfterChildrenBuilt
 * finds the buttons by name and listens to them; from then on a click opens a menu, runs an action
 * or steps to a neighbour. Stepping moves the menu's selection at once but loads it later from a
 * timer, while a menu choice loads directly. The way back runs through the listener calls, which
 * refill the menu, relabel the buttons and emit the load and name signals. mButtonsFound gates
 * click and enablement handling, and mSteppingBound tells whether a click on Previous or Next must
 * be remembered.
 */
#include "jucetessolylib/src/PresetBrowser/TessolyToolbarPreset.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/PresetBrowser/SaveCustomComponent.h"
#include "jucetessolylib/src/dialogs/TessolyDialog.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly::JuceTessolyLib {

using DeclarativeUI::SignalConnector;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SignalType::kDouble;
using DeclarativeUI::SignalType::kString;
using DeclarativeUI::SignalType::kVoid;

namespace {

// Cuts the text at each comma and drops empty pieces, so "a,,b" gives a and b. Spaces are kept as
// part of an item.
std::vector<std::string> SplitExtensions(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    // The bound includes text.size() because a trailing comma puts start exactly there: "a," ends
    // with start 2, substr(2) is a valid empty string, and the loop leaves through the missing
    // comma.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}
} // namespace

// The two dialog callbacks are held as functions, so ShowSaveAsDialog fills and reads its dialog
// through them and not by direct calls. The manager is not owned; it may be null, and the listener
// is then not registered.
TessolyToolbarPreset::TessolyToolbarPreset(const std::string& name, IPresetManager* presetManager,
                                           const std::string& exportExtension,
                                           const std::vector<std::string>& importExtensions, bool allBanksTypes)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager),
      mExportExtension(exportExtension), mImportExtensions(importExtensions),
      mDialogFiller([this](TessolyDialog& dialog, bool isNew) { FillSaveAsDialog(dialog, isNew); }),
      mDialogReader([this](TessolyDialog& dialog, PresetData& target) { ReadSaveAsDialog(dialog, target); })
{
    mMenu.SetViewFlags(allBanksTypes, allBanksTypes);
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
    RegisterSignal(Layout::kSignalLoadPreset, kVoid, &mLoadPresetSignal);
    RegisterSignal(Layout::kSignalLoadPresetMulti, kVoid, &mLoadPresetMultiSignal);
    RegisterSignal(Layout::kSignalChangeCurrentPresetName, kString, &mCurrentPresetNameSignal);
    RegisterSignal(Layout::kSignalChangeCurrentPresetMultiName, kString, &mCurrentPresetMultiNameSignal);
    // A bound button reports through this slot as well as through the click handler. The echo test
    // comes first, so one press does not step twice.
    RegisterSlot(Layout::kSlotGetNext, kDouble, [this](double value) {
        if (!IsClickEcho(mNextClickTime))
            SelectNextPreset(value);
    });
    RegisterSlot(Layout::kSlotGetPrevious, kDouble, [this](double value) {
        if (!IsClickEcho(mPreviousClickTime))
            SelectPreviousPreset(value);
    });
}

TessolyToolbarPreset::~TessolyToolbarPreset()
{
    // Connections and the timer go first, so neither a slot nor a delayed load can run while the
    // rest is taken down.
    DropConnections();
    stopTimer();
    // Listeners were added only if mButtonsFound was set, so they are removed under the same
    // condition.
    if (mButtonsFound)
        ForEachButton([this](Button& button) { button.RemoveListener(this); });
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
    mSaveCustomComponent.reset();
}

// A null node gives no extensions and a false flag. The import list falls back to the export
// extension only when its own attribute is absent; an attribute that is present but yields no item
// leaves the list empty.
std::unique_ptr<TessolyToolbarPreset> TessolyToolbarPreset::CreateFromXML(const XmlNode* node, const std::string& name,
                                                                          IPresetManager* presetManager)
{
    std::string extension;
    std::vector<std::string> imports;
    bool allBanksTypes = false;
    if (node != nullptr) {
        if (const XmlAttribute* a = DeclarativeUI::FindAttribute(node, Layout::kAttrExtension))
            extension = a->value();
        if (const XmlAttribute* a = DeclarativeUI::FindAttribute(node, Layout::kAttrExtensionImport))
            imports = SplitExtensions(a->value());
        else if (!extension.empty())
            imports.push_back(extension);
        if (const XmlAttribute* a = DeclarativeUI::FindAttribute(node, Layout::kAttrAllBanksTypes))
            allBanksTypes = ReadBoolAttribute(a, name);
    }
    return std::make_unique<TessolyToolbarPreset>(name, presetManager, extension, imports, allBanksTypes);
}

// Returns null both for an unknown name and for a child that is not a Button. The child map keeps
// ownership.
Button* TessolyToolbarPreset::GetButton(const std::string& childName) const
{
    const auto& children = GetChildren();
    const auto it = children.find(childName);
    return it == children.end() ? nullptr : dynamic_cast<Button*>(it->second.get());
}

// New is the one button left out, so a layout may omit it; code that uses mNew has to allow for
// null.
bool TessolyToolbarPreset::IsMandatoryButtonsDefined() const
{
    return mBank && mType && mPreset && mSave && mSaveAs && mImport && mExport && mPrevious && mNext;
}

void TessolyToolbarPreset::ForEachButton(const std::function<void(Button&)>& action) const
{
    for (Button* b : {mBank, mType, mPreset, mNew, mSave, mSaveAs, mImport, mExport, mNext, mPrevious})
        if (b != nullptr)
            action(*b);
}

// If a mandatory button is missing, mButtonsFound stays false and clicks and enablement changes
// are ignored. The pointers that were found stay set, so the labels are still updated.
void TessolyToolbarPreset::InitAfterChildrenBuilt()
{
    mBank = GetButton(kBankButton);
    mType = GetButton(kTypeButton);
    mPreset = GetButton(kPresetButton);
    mNew = GetButton(kNewButton);
    mSave = GetButton(kSaveButton);
    mSaveAs = GetButton(kSaveAsButton);
    mImport = GetButton(kImportButton);
    mExport = GetButton(kExportButton);
    mPrevious = GetButton(kPreviousButton);
    mNext = GetButton(kNextButton);
    const auto& children = GetChildren();
    const auto it = children.find(kSaveDialogTemplate);
    mSaveDialogTemplate = it == children.end() ? nullptr : dynamic_cast<TessolyDialog*>(it->second.get());
    if (!IsMandatoryButtonsDefined()) {
        CLog::GetInstance()->Error("internal", "null ptr error ", ZEM_LOG_LOCATION);
        return;
    }
    // Runs before the listeners are added because it can throw: mButtonsFound is then still false
    // and no button holds this object as a listener.
    ConnectSteppingButtons();
    ForEachButton([this](Button& button) { button.AddListener(this); });
    mButtonsFound = true;
}

// Both buttons must be ButtonControlled to be bound. Otherwise neither is, and they step by clicks
// alone.
void TessolyToolbarPreset::ConnectSteppingButtons()
{
    auto* next = dynamic_cast<ButtonControlled*>(mNext);
    auto* previous = dynamic_cast<ButtonControlled*>(mPrevious);
    if (next == nullptr || previous == nullptr)
        return;
    if (!SignalConnector::Connect(next, Layout::kSignalParameterValueChanged, this, Layout::kSlotGetNext))
        throw CException(std::string("Cannot connect signal ") + Layout::kSignalParameterValueChanged +
                             " from ButtonControlled Next to slot GetNext from TessolyToolbarPreset",
                         __FILE__, __LINE__);
    if (!SignalConnector::Connect(previous, Layout::kSignalParameterValueChanged, this, Layout::kSlotGetPrevious))
        throw CException(std::string("Cannot connect signal ") + Layout::kSignalParameterValueChanged +
                             " from ButtonControlled Previous to slot GetPrevious from TessolyToolbarPreset",
                         __FILE__, __LINE__);
    // Set only after both connections hold, since it makes clicks leave a time stamp for the slots
    // to consume.
    mSteppingBound = true;
}

void TessolyToolbarPreset::InitAfterAllGUILoaded() { PresetListChanged(); }

// Zero means that no click is waiting. The stamp is cleared whatever the answer, so one click
// swallows at most one echo. The unsigned subtraction survives the counter's wrap: a click at
// 4294967290 seen at 10 gives 16 ms, an echo.
bool TessolyToolbarPreset::IsClickEcho(juce::uint32& clickTime)
{
    if (clickTime == 0)
        return false;
    const juce::uint32 elapsed = juce::Time::getMillisecondCounter() - clickTime;
    clickTime = 0;
    return elapsed < static_cast<juce::uint32>(kClickEchoWindowMs);
}

void TessolyToolbarPreset::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    GuardCallback(this, "onSmartComponentClicked", [&] {
        if (component == nullptr || !mButtonsFound)
            return;
        // Both buttons share one action; only Save As forces the dialog.
        if (component == mSave || component == mSaveAs) {
            SavePreset(component == mSaveAs);
        } else if (component == mNew && mNew != nullptr) {
            NewPreset();
        } else if (component == mImport) {
            ImportPresets();
        } else if (component == mExport) {
            ExportPresets();
        } else if (component == mNext) {
            // Stamped before the step, and only when bound, because without a connection no slot
            // call would come to clear it.
            if (mSteppingBound)
                mNextClickTime = juce::Time::getMillisecondCounter();
            SelectNextPreset(1.0);
        } else if (component == mPrevious) {
            if (mSteppingBound)
                mPreviousClickTime = juce::Time::getMillisecondCounter();
            SelectPreviousPreset(1.0);
        } else if (component == mBank) {
            HandleMenuResult(mMenu.ShowBankMenu(*mBank));
        } else if (component == mType) {
            HandleMenuResult(mMenu.ShowTypeMenu(*mType));
        } else if (component == mPreset) {
            HandleMenuResult(mMenu.ShowPresetMenu(*mPreset));
        }
    });
}

// The sign of a menu result picks the action: positive loads the selection, negative is a delete
// code passed on to ConfirmDelete, and zero does nothing.
void TessolyToolbarPreset::HandleMenuResult(int32_t result)
{
    if (result > 0)
        LoadPresetFromMenu();
    else if (result < 0)
        ConfirmDelete(result);
}

// Looks the selection up again by bank and name, so an entry that left the list since it was
// selected returns false and loads nothing.
bool TessolyToolbarPreset::LoadPresetFromMenu()
{
    if (mPresetManager == nullptr)
        return false;
    const PresetMenuEntry& selection = mMenu.GetSelection();
    PresetData data;
    if (!mPresetManager->GetPresetList().Find(selection.mBank, selection.mName, data))
        return false;
    return mPresetManager->Load(data);
}

void TessolyToolbarPreset::PresetListChanged()
{
    if (mPresetManager == nullptr)
        return;
    // The menu is refilled first because CurrentPresetChanged takes the bank and type labels from
    // its selection.
    mMenu.SetPresets(mPresetManager->GetPresetList().MenuEntries(mKindFilter), mPresetManager->GetCurrentPreset().mId);
    CurrentPresetChanged();
    EmitLoadPreset();
}

// Every kind other than a single goes out on the multi signal. The name follows the load signal.
void TessolyToolbarPreset::EmitLoadPreset()
{
    if (mPresetManager == nullptr)
        return;
    if (mPresetManager->GetCurrentPreset().mKind != kPresetSingle)
        mLoadPresetMultiSignal();
    else
        mLoadPresetSignal();
    EmitCurrentPresetName();
}

void TessolyToolbarPreset::EmitCurrentPresetName()
{
    if (mPresetManager == nullptr)
        return;
    const std::string text = mPresetManager->GetCurrentPreset().mId.mName + mPresetManager->GetModifiedMark();
    if (mPresetManager->GetCurrentPreset().mKind != kPresetSingle)
        mCurrentPresetMultiNameSignal(text);
    else
        mCurrentPresetNameSignal(text);
}

// Bank and type show the "all" labels while the menu's view spans all of them, otherwise the
// current preset's own values. The selection is read before SetCurrent hands the menu the new
// preset.
void TessolyToolbarPreset::CurrentPresetChanged()
{
    if (mPresetManager == nullptr)
        return;
    const PresetDataId& current = mPresetManager->GetCurrentPreset().mId;
    const PresetMenuEntry& selection = mMenu.GetSelection();
    if (mBank != nullptr)
        mBank->SetText(selection.mAllBanks ? Layout::kLabelAllBanks : current.mBank);
    if (mType != nullptr)
        mType->SetText(selection.mAllTypes ? Layout::kLabelAllTypes : current.mType);
    if (mPreset != nullptr) {
        mPreset->SetText(current.mName + mPresetManager->GetModifiedMark());
        mPreset->repaint();
    }
    mMenu.SetCurrent(current);
    setEnabled(true);
    repaint();
}

void TessolyToolbarPreset::PresetStateChanged(const PresetDataId& id)
{
    // Every edit of a parameter lands here: only a name that reads differently is drawn again.
    if (mPresetManager == nullptr || id != mPresetManager->GetCurrentPreset().mId)
        return;
    const std::string text = id.mName + mPresetManager->GetModifiedMark();
    if (mPreset != nullptr) {
        // An unchanged label also skips the name signal. Without a preset button there is nothing
        // to compare with, so the signal goes out on each call.
        if (mPreset->GetText() == text)
            return;
        mPreset->SetText(text);
    }
    EmitCurrentPresetName();
}

// Any positive value moves one entry, so 0.5 and 1.0 act alike, while zero or less is ignored. The
// timer starts only if the menu reports a move.
void TessolyToolbarPreset::SelectNextPreset(double value)
{
    if (value <= 0.0)
        return;
    CLog::GetInstance()->Notice("preset", "Load Next Preset - val:", value);
    if (mMenu.Next())
        StartReloadTimer();
}

void TessolyToolbarPreset::SelectPreviousPreset(double value)
{
    if (value <= 0.0)
        return;
    CLog::GetInstance()->Notice("preset", "Load Previous Preset - val:", value);
    if (mMenu.Previous())
        StartReloadTimer();
}

// Shows the selected name at once and restarts the delay, so a burst loads only its last preset:
// steps at 0, 100 and 200 ms give one load at about 350 ms.
void TessolyToolbarPreset::StartReloadTimer()
{
    const PresetMenuEntry& selection = mMenu.GetSelection();
    CLog::GetInstance()->Notice("preset", "PreviousNextReloadTimer mPresetsPopupMenu::Selected : ", selection.mBank,
                                ",", selection.mName);
    if (mPreset != nullptr) {
        mPreset->SetText(selection.mName);
        mPreset->repaint();
    }
    stopTimer();
    startTimer(kReloadDelayMs);
}

void TessolyToolbarPreset::timerCallback()
{
    // A JUCE timer repeats until stopped, so this makes it fire once per burst.
    stopTimer();
    GuardCallback(this, "timerCallback", [&] { LoadPresetFromMenu(); });
}

// Passes the bar's state on to the buttons and touches only those that differ, which matters
// because paint calls it as well.
void TessolyToolbarPreset::enablementChanged()
{
    if (!mButtonsFound)
        return;
    const bool enabled = isEnabled();
    ForEachButton([enabled](Button& button) {
        if (button.isEnabled() != enabled)
            button.setEnabled(enabled);
    });
}

void TessolyToolbarPreset::paint(juce::Graphics& g)
{
    // Brings the buttons back in line with the bar on each paint, even when no enablement change
    // was reported.
    enablementChanged();
    SmartComponent::paint(g);
}

} // namespace Tessoly::JuceTessolyLib
