/*
 * Runs a menu of named MIDI configurations from a toolbar button and carries out the chosen
 * command. A click goes through ShowMidiMenu, whose result id leads to Copy, Delete, Import,
 * Export or Select. Copy and Delete do their work in dialog callbacks; Import and Export ask a
 * file chooser first. The configurations themselves live in mMidiAssignMgr, which is asked afresh
 * for each command, so no list is cached here. Commands that change the current set change the
 * manager first and then call AnnounceAllChanged, because listeners read the new state when they
 * hear it. InitAfterChildrenBuilt has to run before the button can open the menu.
 */
#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "jucetessolylib/src/dialogs/OkCancelDialog.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include <exception>

namespace Tessoly {
namespace JucedWrapperLib {

using JuceTessolyLib::FileChooserRunner;
using JuceTessolyLib::OkCancelDialog;
using JuceTessolyLib::PopupMenuRunner;
using JuceTessolyLib::TessolyDialog;
using JuceTessolyLib::DeclarativeUI::SmartComponent;
using WrapperLib::MidiAssignmentConfig;
using WrapperLib::ParamValue;
namespace Ids = WrapperLib::InternalParamIds;

namespace {

constexpr const char* kGui = "gui";
constexpr const char* kMenuTitle = "MIDI Controller Configs";
constexpr const char* kDeleteText = "Delete Current Config";
constexpr const char* kImportText = "Import Config";
constexpr const char* kExportText = "Export Current Config";
constexpr const char* kCopyMessage = "Please choose a new name \nfor this MIDI configuration";
constexpr const char* kDeleteMessage = "Are you sure you want to delete this config?";

// The dialogs' geometry, in pixels.
constexpr int kDialogWidth = 300;
// The copy dialog is 50 pixels taller than the delete dialog: 25 for the second message line and
// 25 for the name field (80 + 25 + 25 = 130).
constexpr int kCopyDialogHeight = 130;
constexpr int kCopyMessageHeight = 50;
constexpr int kDeleteDialogHeight = 80;
constexpr int kDeleteMessageHeight = 25;
constexpr int32_t kDialogPadding = 20;
constexpr int kNameFieldHeight = 25;
constexpr int32_t kMaxNameLength = 32;

// The value of 0x80000004 that says every assignment may have changed.
constexpr float kAllAssignmentsChanged = -1.0f;

} // namespace

TessolyToolbarMidiConfig::TessolyToolbarMidiConfig(const std::string& title, WrapperLib::IParamManager* paramManager,
                                                   WrapperLib::IMidiAssignmentManager* midiManager,
                                                   std::string extension)
    : SmartComponent(title), ISmartComponentListener(title + "_Listener"), mExtension(std::move(extension)),
      mMidiAssignMgr(midiManager), mParamManager(paramManager)
{
    // Both pointers are used without a further check in the rest of the class, so a null one is
    // refused at construction.
    if (mMidiAssignMgr == nullptr || mParamManager == nullptr)
        throw CException("No MIDI configurations for the toolbar " + title, __FILE__, __LINE__);
}

TessolyToolbarMidiConfig::~TessolyToolbarMidiConfig()
{
    // The controller holds this object as its callback target, so it goes first, while the object
    // is still whole. The button pointer is null if InitAfterChildrenBuilt never ran or threw, and
    // then no listener was added.
    mAssignmentController.reset();
    if (mMenuButton != nullptr)
        mMenuButton->RemoveListener(this);
}

void TessolyToolbarMidiConfig::InitAfterChildrenBuilt()
{
    // The learn button is optional: a missing child and a child of another type both give null
    // here, so users of GetLearnButton must allow for null.
    mLearnButton = dynamic_cast<JuceTessolyLib::ButtonControlled*>(FindChild(kLearnButtonName, false));
    auto* menu = dynamic_cast<JuceTessolyLib::Button*>(FindChild(kMenuButtonName, false));
    // Without its menu the toolbar can do nothing: a layout error, found while building.
    if (menu == nullptr)
        throw CException("The MIDI configuration toolbar " + getName().toStdString() + " has no button " +
                             kMenuButtonName,
                         __FILE__, __LINE__);
    // Stored only after the check, so a failed build leaves the member null and the destructor has
    // nothing to unregister.
    mMenuButton = menu;
    mMenuButton->AddListener(this);
    mAssignmentController =
        std::make_unique<AssignmentController>(mParamManager, Ids::kParamIdMidiAssignmentChanged, nullptr, this,
                                               &TessolyToolbarMidiConfig::OnMidiAssignmentChanged);
}

void TessolyToolbarMidiConfig::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    // The null test matters before the menu button is found: without it a null component would
    // equal a null mMenuButton and be taken for a click on the menu.
    if (component != nullptr && component == mMenuButton) {
        JuceTessolyLib::GuardCallback(this, "onSmartComponentClicked", [this] { ShowMidiMenu(); });
        return;
    }
    ZEM_ASSERT_LOG_ONLY(false, kGui, "No widgets contains the event");
}

// Nothing to update: the menu reads the names and the current configuration from the manager each
// time it opens.
void TessolyToolbarMidiConfig::OnMidiAssignmentChanged(uint32_t, const ParamValue&) {}

std::string TessolyToolbarMidiConfig::FilePattern() const
{
    return mExtension.empty() ? std::string("*") : "*." + mExtension;
}

// ---- the menu ---------------------------------------------------------------------------------

void TessolyToolbarMidiConfig::ShowMidiMenu()
{
    // This method is public and can be called before the button is found; the popup below needs
    // the button as its anchor.
    if (mMenuButton == nullptr)
        return;
    // Delete and Export act on the current configuration, so both are disabled when there is none.
    const bool hasConfigs = mMidiAssignMgr->GetMIDIConfigCount() > 0;
    const std::vector<std::string> names = mMidiAssignMgr->GetMIDIConfigNames();
    const std::string current = mMidiAssignMgr->GetCurrentMIDIConfigName();
    juce::PopupMenu menu;
    menu.addSectionHeader(kMenuTitle);
    menu.addItem(kItemCopy, kCopyTitle);
    menu.addItem(kItemDelete, kDeleteText, hasConfigs);
    menu.addSeparator();
    menu.addItem(kItemImport, kImportText);
    menu.addItem(kItemExport, kExportText, hasConfigs);
    menu.addSeparator();
    // An item's id is its list position plus kItemFirstConfig: three configurations get ids 5, 6
    // and 7, and choosing 6 calls Select(1). The fixed items must therefore keep ids below
    // kItemFirstConfig.
    for (size_t i = 0; i < names.size(); ++i)
        menu.addItem(kItemFirstConfig + static_cast<int>(i), juce::String::fromUTF8(names[i].c_str()), true,
                     names[i] == current);

    const int chosen = PopupMenuRunner::Get().Run(menu, *mMenuButton);
    switch (chosen) {
    case kItemDismissed: return;
    case kItemCopy: Copy(); return;
    case kItemDelete: Delete(); return;
    case kItemImport: Import(); return;
    case kItemExport: Export(); return;
    default:
        // Ids below the first configuration that match no case are ignored; a negative one would
        // otherwise turn into a huge index.
        if (chosen >= kItemFirstConfig)
            Select(static_cast<size_t>(chosen - kItemFirstConfig));
    }
}

void TessolyToolbarMidiConfig::Select(size_t index)
{
    // The list may have changed while the menu was open: an index past its end selects nothing.
    const std::vector<std::string> names = mMidiAssignMgr->GetMIDIConfigNames();
    if (index >= names.size())
        return;
    mMidiAssignMgr->SetCurrentMIDIConfigName(names[index]);
    AnnounceAllChanged();
}

void TessolyToolbarMidiConfig::AnnounceAllChanged()
{
    // With the controller's own token: it does not hear its own announcement.
    const int32_t token =
        mAssignmentController != nullptr ? mAssignmentController->GetListenerToken() : WrapperLib::kNotifyRefresh;
    // Before InitAfterChildrenBuilt there is no controller and so no token of its own; the
    // announcement then goes out with kNotifyRefresh.
    mParamManager->SetParamValue(token, Ids::kParamIdMidiAssignmentChanged,
                                 ParamValue::FromFloat(kAllAssignmentsChanged));
}

void TessolyToolbarMidiConfig::Warn(const std::string& title, const std::string& text)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, juce::String::fromUTF8(title.c_str()),
                                           juce::String::fromUTF8(text.c_str()), "OK", this);
}

// ---- copy and delete ------------------------------------------------------------------------------

void TessolyToolbarMidiConfig::Copy()
{
    // The dialog is a local object, and the copying happens in OnCopyConfigName, not after
    // OpenComponent returns.
    OkCancelDialog dialog(kCopyTitle, kCopyMessage, [this](TessolyDialog& d) { return OnCopyConfigName(d); });
    dialog.SetTitle(kCopyTitle);
    dialog.setSize(kDialogWidth, kCopyDialogHeight);
    dialog.SetMessage(kCopyMessage, kCopyMessageHeight);
    dialog.SetPadding(kDialogPadding);
    // The field starts with the current name, so confirming it unchanged for a stored
    // configuration leads to the name-in-use branch. Its own callback returns true for any text;
    // the clash is looked for in OnCopyConfigName.
    dialog.AddTextEditor(kNameField, std::string(), mMidiAssignMgr->GetCurrentMIDIConfigName(), kNameFieldHeight,
                         kMaxNameLength, [](TessolyDialog&) { return true; });
    dialog.SetCentringComponent(getTopLevelComponent());
    dialog.OpenComponent(std::string());
}

// Returns true once the copy is made and false when the name is taken. The field is read on each
// call, so after a clash the user can enter a free name and confirm again without using the
// overwrite button.
bool TessolyToolbarMidiConfig::OnCopyConfigName(TessolyDialog& dialog)
{
    const std::string name = dialog.GetDialogAttribute(kNameField);
    if (!mMidiAssignMgr->HasMIDIConfig(name))
        return CopyConfig(dialog);
    dialog.ShowError(kNameInUse, false);
    // A second attempt with a taken name comes here again; the test keeps the button from being
    // added twice.
    if (dialog.GetButton(kOverwriteButton) == nullptr)
        dialog.AddButton(kOverwriteButton, [this](TessolyDialog& d) { return CopyConfig(d); });
    return false;
}

bool TessolyToolbarMidiConfig::CopyConfig(TessolyDialog& dialog)
{
    // Read again rather than passed in: the overwrite button calls this later, when the field may
    // hold another name than the one that clashed.
    const std::string name = dialog.GetDialogAttribute(kNameField);
    MidiAssignmentConfig copy = mMidiAssignMgr->GetCurrentMIDIConfig();
    // The local copy takes the new name before it is stored, so the name inside the configuration
    // agrees with the one it is stored under.
    copy.SetName(name);
    // Stored before it is made current, so that the name selected on the next line already exists.
    // An existing configuration of that name is overwritten.
    mMidiAssignMgr->SetMIDIConfig(name, copy);
    mMidiAssignMgr->SetCurrentMIDIConfigName(name);
    AnnounceAllChanged();
    return true;
}

void TessolyToolbarMidiConfig::Delete()
{
    const int32_t count = mMidiAssignMgr->GetMIDIConfigCount();
    ZEM_ASSERT_LOG_ONLY(count > 0, kGui, "[LOG] ## ", "mMidiAssignMgr.GetMidiConfigNb()", " = ", count);
    OkCancelDialog dialog(kDeleteTitle, kDeleteMessage, [this](TessolyDialog& d) { return OnDeleteConfirmed(d); });
    dialog.SetTitle(kDeleteTitle);
    dialog.setSize(kDialogWidth, kDeleteDialogHeight);
    dialog.SetMessage(kDeleteMessage, kDeleteMessageHeight);
    dialog.SetPadding(kDialogPadding);
    dialog.SetCentringComponent(getTopLevelComponent());
    dialog.OpenComponent(std::string());
}

bool TessolyToolbarMidiConfig::OnDeleteConfirmed(TessolyDialog&)
{
    // The name is taken at the moment of confirmation, so whatever is current then is removed, not
    // what was current when the dialog opened.
    mMidiAssignMgr->RemoveMIDIConfig(mMidiAssignMgr->GetCurrentMIDIConfigName());
    AnnounceAllChanged();
    return true;
}

// ---- import and export ----------------------------------------------------------------------------

void TessolyToolbarMidiConfig::Import()
{
    FileChooserRunner::Request request;
    request.title = kImportTitle;
    request.initialFileOrFolder = juce::File();
    request.filePatterns = FilePattern();
    const juce::Array<juce::File> chosen = FileChooserRunner::Get().Run(request);
    if (chosen.isEmpty())
        return;
    // ImportFile has put the earlier configurations back when it returns false, so a failure warns
    // and announces nothing.
    if (!ImportFile(chosen.getFirst())) {
        Warn(kImportTitle, kImportFailed);
        return;
    }
    // The file may have made another configuration current.
    AnnounceAllChanged();
}

bool TessolyToolbarMidiConfig::ImportFile(const juce::File& file)
{
    const std::string path = file.getFullPathName().toStdString();
    // Tested before the snapshot and the loader, so a refusal changes nothing. A folder or missing
    // file is refused too; a file of exactly 16777216 bytes is still accepted.
    if (!file.existsAsFile() || file.getSize() > kMaxImportBytes) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "MIDI configuration file refused: ", path);
        return false;
    }
    // Taken whole or not at all, whatever the loader leaves behind on failure.
    const Snapshot before = TakeSnapshot();
    // The loader can fail by returning false or by throwing. Both ways leave the try block and
    // reach Restore; only success returns from inside it.
    try {
        if (mMidiAssignMgr->LoadMIDIConfigs(path))
            return true;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "MIDI configuration file ", path, ": ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error(kGui, ZEM_LOG_LOCATION, "MIDI configuration file ", path, ": unknown error");
    }
    Restore(before);
    return false;
}

// The first part holds each name with its configuration in the manager's order, the second the
// current name. Restore compares whole snapshots, so a change in order or in the current name
// counts as a difference too.
TessolyToolbarMidiConfig::Snapshot TessolyToolbarMidiConfig::TakeSnapshot() const
{
    Snapshot snapshot;
    for (const std::string& name : mMidiAssignMgr->GetMIDIConfigNames())
        snapshot.first.emplace_back(name, mMidiAssignMgr->GetMIDIConfig(name));
    snapshot.second = mMidiAssignMgr->GetCurrentMIDIConfigName();
    return snapshot;
}

void TessolyToolbarMidiConfig::Restore(const Snapshot& snapshot)
{
    // A load that failed without changing anything needs no rewrite and no warning in the log.
    if (TakeSnapshot() == snapshot)
        return;
    CLog::GetInstance()->Warning(kGui, "MIDI configurations restored after a failed import");
    // Everything is removed first, since writing the old configurations back would not drop names
    // that the failed load added.
    for (const std::string& name : mMidiAssignMgr->GetMIDIConfigNames())
        mMidiAssignMgr->RemoveMIDIConfig(name);
    for (const auto& [name, config] : snapshot.first)
        mMidiAssignMgr->SetMIDIConfig(name, config);
    // Set last: the removals may have changed the current name, and the configuration it refers to
    // is back only after the loop.
    mMidiAssignMgr->SetCurrentMIDIConfigName(snapshot.second);
}

void TessolyToolbarMidiConfig::Export()
{
    FileChooserRunner::Request request;
    request.title = kExportTitle;
    request.initialFileOrFolder = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    request.filePatterns = FilePattern();
    request.forSaving = true;
    const juce::Array<juce::File> chosen = FileChooserRunner::Get().Run(request);
    // An empty result means no file was chosen; that is no error, so no warning is shown.
    if (chosen.isEmpty())
        return;
    // The manager replaces the file atomically: a failed save keeps the old one.
    const std::string path = chosen.getFirst().getFullPathName().toStdString();
    if (!mMidiAssignMgr->SaveMIDIConfigs(path, mMidiAssignMgr->GetCurrentMIDIConfigName()))
        Warn(kExportTitle, kExportFailed);
}

} // namespace JucedWrapperLib
} // namespace Tessoly
