// The toolbar's actions behind Save, Save As, New, Import, Export and the menus' delete entries,
// with their dialogs.
#include "jucetessolylib/src/PresetBrowser/TessolyToolbarPreset.h"

#include "basictools/CLog.h"
#include "jucetessolylib/src/Preset/PresetFolderScan.h"
#include "jucetessolylib/src/Preset/PresetNames.h"
#include "jucetessolylib/src/PresetBrowser/SaveCustomComponent.h"
#include "jucetessolylib/src/dialogs/OkCancelDialog.h"
#include "jucetessolylib/src/widgets/Button.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include <set>
#include <stdexcept>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr int kSaveDialogWidth = 500;
constexpr int kSaveDialogHeight = 200;
// Height of the message line, used with and without a template. Without one it is added to the
// dialog's height: 200 + 30 = 230.
constexpr int kTemplateMessageHeight = 30;
constexpr int kQuestionWidth = 400;
constexpr int kQuestionHeight = 90;
constexpr int kDeleteWidth = 300;
constexpr int kFailureWidth = 400;
constexpr int kFailureHeight = 120;
// Menu item ids start at 1 because a JUCE popup menu returns 0 when it is dismissed.
constexpr int kExportCurrentBank = 1;
constexpr int kExportCurrentPreset = 2;
constexpr const char* kSaveDialogMessage = "Please choose a bank, a type and a name for the preset";

// juce::String's plain char constructor is meant for ASCII, so names and paths that may hold
// accents are decoded explicitly here.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// Looks for bytes below 0x20 and for 0x7f. The loop variable is unsigned because the bytes of a
// UTF-8 "é", 0xC3 and 0xA9, would be negative in a signed char and count as control characters.
bool HasControlCharacter(const std::string& text)
{
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

// The save dialog: the general name rules speak of configurations, here of presets; a name
// typed or pasted beyond the limit is cut with a word instead of silently.
class SaveDialog : public OkCancelDialog {
public:
    static constexpr const char* kNameLength = "A preset name must have 1 to 32 characters";
    static constexpr const char* kNameCut = "A preset name has at most 32 characters: it was cut to 32";
    static constexpr const char* kBankOrTypeCut = "A bank or type name has at most 32 characters: it was cut to 32";
    static constexpr const char* kBankOrTypeEmpty = "Please enter a bank and a type";

    SaveDialog(const std::string& title, Callback check) : OkCancelDialog(title, "", std::move(check)) {}

    // Messages raised by the base class and by the check callback both pass through here, so the
    // rewording needs no change at the places that raise them.
    void ShowError(const std::string& text, bool enable) override { OkCancelDialog::ShowError(Reworded(text), enable); }

    // The base class handles the change first; the length limit is applied to what the editor then
    // holds. The limit is counted in UTF-8 bytes, the same measure that std::string::size() gives
    // CheckBankName and CheckTypeName.
    void textEditorTextChanged(juce::TextEditor& editor) override
    {
        OkCancelDialog::textEditorTextChanged(editor);
        juce::String text = editor.getText();
        if (text.getNumBytesAsUTF8() <= static_cast<size_t>(TessolyToolbarPreset::kMaxNameLength))
            return;
        // Drops whole characters, so a multi-byte sequence is never split: 31 plain letters plus
        // "é" make 33 bytes, and one pass leaves 31.
        while (text.getNumBytesAsUTF8() > static_cast<size_t>(TessolyToolbarPreset::kMaxNameLength))
            text = text.dropLastCharacters(1);
        // False sends no change notification, so this handler is not entered again by its own
        // edit.
        editor.setText(text, false);
        // Shown after the base handler has run, so that a message set there does not replace this
        // one.
        ShowError(kNameCut, true);
    }

private:
    // Matches on the full text of the base class's messages. A text that equals none of them, such
    // as those of CheckBankName, goes through unchanged.
    static std::string Reworded(const std::string& text)
    {
        if (text == kErrorInvalidName)
            return kNameLength;
        if (text == kErrorTooLong)
            return kBankOrTypeCut;
        if (text == kErrorEmpty)
            return kBankOrTypeEmpty;
        return text;
    }
};
} // namespace

// An empty result means the name is accepted. The length is tested before the folder rule, so an
// empty bank gets the length message.
std::string TessolyToolbarPreset::CheckBankName(const std::string& bank)
{
    if (bank.empty() || bank.size() > static_cast<size_t>(kMaxNameLength))
        return "A bank name must have 1 to 32 characters";
    if (!PresetNames::IsSafeComponent(bank))
        return "This bank name cannot be a folder name";
    return std::string();
}

// A type has no folder rule to meet, unlike a bank: "Lead/Pad" passes, as it has 8 bytes and no
// control character.
std::string TessolyToolbarPreset::CheckTypeName(const std::string& type)
{
    if (type.empty() || type.size() > static_cast<size_t>(kMaxNameLength))
        return "A type name must have 1 to 32 characters";
    if (HasControlCharacter(type))
        return "A type name cannot hold control characters";
    return std::string();
}

bool TessolyToolbarPreset::Ask(const std::string& title, const std::string& message, int width, int height,
                               int messageHeight)
{
    // OK has nothing to validate here, so its callback simply accepts.
    OkCancelDialog dialog(title, "", [](TessolyDialog&) { return true; });
    dialog.SetTitle(title);
    dialog.SetCentringComponent(this);
    dialog.setSize(width, height);
    dialog.SetMessage(message, messageHeight);
    // Only the OK index counts as consent; whatever other result the dialog ends with is a
    // refusal.
    return dialog.OpenComponent(std::string()) == OkCancelDialog::kOkIndex;
}

void TessolyToolbarPreset::ShowFailure(const std::string& title, const std::string& message)
{
    // Logged before the dialog opens, so the entry is written without waiting for the user to
    // close it.
    CLog::GetInstance()->Error("preset", title, " : ", message);
    Tell(title, message);
}

void TessolyToolbarPreset::Tell(const std::string& title, const std::string& message)
{
    TessolyDialog dialog(title, kFailureWidth, kFailureHeight, this);
    dialog.SetTitle(title);
    dialog.SetMessage(message, TessolyDialog::kFullHeight);
    dialog.AddButton("Ok", [](TessolyDialog&) { return true; });
    dialog.OpenComponent(std::string());
}

// ---- save ---------------------------------------------------------------------------------

void TessolyToolbarPreset::SavePreset(bool forceDialog)
{
    // Saving runs in a fixed order: choose the target, store the renamed singles, store singles
    // held only in memory, then the preset itself. A failure at one step keeps the later ones from
    // running.
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    bool needDialog = forceDialog;
    // A factory preset is not written in place; even a plain Save goes through the dialog to get
    // another target.
    if (current.mId.mIsFactory) {
        CLog::GetInstance()->Notice("preset", "can t save factory preset, use save as instead");
        needDialog = true;
    }
    // A preset is saved under a name, a bank and a type, so one missing part is enough to require
    // the dialog.
    if (current.mId.mName.empty() || current.mId.mBank.empty() || current.mId.mType.empty()) {
        CLog::GetInstance()->Notice("preset",
                                    "can t save preset with no name or bank or type, use save as instead p b t ",
                                    current.mId.ToString());
        needDialog = true;
    }
    // The dialog writes its choice into this copy, so cancelling leaves the manager's current
    // preset as it was.
    PresetData copy = current;
    // Only FillSaveAsDialog sets this flag again. Without the reset, a plain Save after a Save As
    // of a multi would still see it set and store the singles under the names left in the old
    // component.
    mLastDialogForMulti = false;
    if (needDialog && !ShowSaveAsDialog(copy, false))
        return;
    // The singles are saved under their new names before the multi that refers to them. The copy
    // is handed over here and is the same object that Save receives below.
    if (mLastDialogForMulti && mSaveCustomComponent != nullptr &&
        !mPresetManager->SaveMultiSingles(copy, mSaveCustomComponent->GetNewSingleNames())) {
        ShowFailure("Save failed", "The singles of this multi could not be saved:\n" + mPresetManager->GetLastError());
        return;
    }
    bool saved = false;
    try {
        // The && keeps the multi from being written when one of its singles could not be stored.
        // An exception leaves saved false and ends in the same failure message.
        saved = StoreUnsavedSingles() && mPresetManager->Save(copy);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("preset", "could not save preset ... ", copy.ToString(), " : ", e.what());
    }
    if (!saved) {
        // No refresh: it would make the preset current again and clear its modified mark.
        CLog::GetInstance()->Error("preset", "could not save preset ... ", copy.ToString());
        ShowFailure("Save failed",
                    "The preset " + copy.mId.mName + " could not be saved.\n" + mPresetManager->GetLastError());
        return;
    }
    mPresetManager->Refresh();
}

bool TessolyToolbarPreset::StoreUnsavedSingles()
{
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    // Other kinds have no linked singles to store, so there is nothing that could fail.
    if (current.mKind != kPresetMultiLinked)
        return true;
    // A single duplicated in memory (by the multi-loader) exists in no file yet: it is stored
    // with the multi, so the stored multi never names a single that is nowhere.
    for (const auto& single : current.mSingles) {
        // A single that the list does not know has no data to write, and a factory single is not
        // the user's to store; both are passed over.
        PresetData cached;
        if (!mPresetManager->GetPresetList().Find(single.mBank, single.mName, cached) || cached.mId.mIsFactory)
            continue;
        // A file on disk means the single is already stored, and it is left as it is.
        if (juce::File(Utf8(cached.FilePath(mPresetManager->GetPresetRoot()))).existsAsFile())
            continue;
        // Stops at the first failure; singles written before it stay on disk.
        if (!mPresetManager->SavePresetToFile(cached))
            return false;
    }
    return true;
}

// Lets the user pick bank, type and name, then checks the choice against existing presets. The
// target already holds the new values when an overwrite is refused, so after a false result the
// caller must discard it; SavePreset and NewPreset both pass a copy.
bool TessolyToolbarPreset::ShowSaveAsDialog(PresetData& target, bool isNew)
{
    const std::string title = isNew ? "New Preset..." : "Save Preset As...";
    // The first broken rule is shown and false is returned, so a bad bank name hides a bad type
    // until it is corrected. mLastDialogForMulti is read when the check runs, by which time
    // FillSaveAsDialog has set it.
    auto check = [this](TessolyDialog& dialog) {
        std::string error = CheckBankName(dialog.GetDialogAttribute("bank"));
        if (error.empty())
            error = CheckTypeName(dialog.GetDialogAttribute("type"));
        if (error.empty() && mLastDialogForMulti && mSaveCustomComponent != nullptr &&
            mSaveCustomComponent->HasBlockingName())
            error = "A new single name is empty or already used in its bank";
        if (!error.empty()) {
            dialog.ShowError(error, true);
            return false;
        }
        return true;
    };
    SaveDialog dialog(title, check);
    dialog.SetTitle(title);
    dialog.SetCentringComponent(this);
    // The message line is where a refused name says why, with or without a template.
    if (mSaveDialogTemplate != nullptr) {
        // The template lends its size and padding here and its row height in FillSaveAsDialog; the
        // fields themselves are built in code.
        dialog.setSize(mSaveDialogTemplate->getWidth(), mSaveDialogTemplate->getHeight());
        dialog.SetPadding(mSaveDialogTemplate->GetPadding());
    } else {
        dialog.setSize(kSaveDialogWidth, kSaveDialogHeight + kTemplateMessageHeight);
    }
    dialog.SetMessage(kSaveDialogMessage, kTemplateMessageHeight);
    // Has to run before the dialog opens: it adds the fields that the check and the reader look
    // up, and decides whether the singles component is shown.
    mDialogFiller(dialog, isNew);
    if (dialog.OpenComponent(std::string()) != OkCancelDialog::kOkIndex)
        return false;
    mDialogReader(dialog, target);
    // An existing user preset may be replaced after a second question. This test comes first, so a
    // confirmed overwrite returns without reaching the factory test.
    if (mPresetManager->IsUserPresetExisting(target)) {
        if (Ask("Overwrite existing file ?",
                "The preset you choosed already exists.\nAre you sure you want to overwrite it ?\n"
                "This operation can not be reverted.",
                kQuestionWidth, kQuestionHeight, 60))
            return true;
        CLog::GetInstance()->Info("preset", "save action canceled by the user to not overwrite another preset ",
                                  mPresetManager->GetCurrentPreset().mId.ToString());
        return false;
    }
    // This dialog only informs. Its answer is ignored, and both buttons lead to a refusal.
    if (mPresetManager->GetPresetList().ContainsFactory(target.mId)) {
        Ask("Existing Factory file",
            "The preset you choosed is already a factory preset.\nYou cannot use this bank/name.", kQuestionWidth,
            kQuestionHeight, 50);
        return false;
    }
    return true;
}

void TessolyToolbarPreset::FillSaveAsDialog(TessolyDialog& dialog, bool isNew)
{
    const PresetList& list = mPresetManager->GetPresetList();
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    // The template's row height counts only when it is above zero; otherwise rows are
    // kDefaultRowHeight, 30, high.
    const int rowHeight = mSaveDialogTemplate != nullptr && mSaveDialogTemplate->GetComponentHeight() > 0
                              ? mSaveDialogTemplate->GetComponentHeight()
                              : kDefaultRowHeight;
    // The proposal is made unique within the list, from "New Preset" for a new preset and from the
    // current name for Save As.
    const std::string proposed = list.MakeUniqueName(isNew ? kNewPresetName : current.mId.mName);
    // From a factory preset the proposed bank is "Default" and not the factory bank, because the
    // result is saved as a user preset.
    dialog.AddComboBox("bank", "Bank:", GetPresetBanks(list, true),
                       current.mId.mIsFactory ? kDefaultBank : current.mId.mBank, rowHeight, kMaxNameLength);
    dialog.AddComboBox("type", "Type:", GetPresetTypes(list, true), current.mId.mType, rowHeight, kMaxNameLength);
    dialog.AddTextEditor("preset", "Name:", proposed, rowHeight, kMaxNameLength, [](TessolyDialog&) { return true; });
    // A longer name reaches the dialog, which cuts it and says so.
    if (juce::TextEditor* name = dialog.GetTextEditor("preset"))
        name->setInputRestrictions(0);
    // Only Save As of a linked multi offers new names for its singles; a new preset does not carry
    // over the current one's singles.
    mLastDialogForMulti = !isNew && current.mKind == kPresetMultiLinked;
    if (mLastDialogForMulti) {
        // The toolbar owns the component and the dialog gets a plain pointer. It must outlive the
        // dialog, since SavePreset reads the new single names after the dialog has closed; the
        // next such dialog replaces it.
        mSaveCustomComponent = std::make_unique<SaveCustomComponent>("SaveCustomComponent", mPresetManager);
        dialog.SetCustomComponent(mSaveCustomComponent.get(), [] {});
    }
}

// The keys must match those used in FillSaveAsDialog. Only name, bank and type are set; the target
// keeps its kind and values.
void TessolyToolbarPreset::ReadSaveAsDialog(TessolyDialog& dialog, PresetData& target)
{
    target.mId.mName = dialog.GetDialogAttribute("preset");
    target.mId.mBank = dialog.GetDialogAttribute("bank");
    target.mId.mType = dialog.GetDialogAttribute("type");
    CLog::GetInstance()->Notice("preset", "set in combobox of save as dialog p b t ", target.mId.mName, " ",
                                target.mId.mBank, " ", target.mId.mType);
}

// ---- new ----------------------------------------------------------------------------------

PresetData TessolyToolbarPreset::InitialValues() const
{
    PresetData init;
    bool found = false;
    for (const auto& preset : mPresetManager->GetPresetList()) {
        // A factory "Init" wins over a user one wherever it stands: a user entry found first is
        // replaced by a later factory one, and a user entry found later is ignored.
        if (preset.mId.mName == kInitPresetName && (!found || preset.mId.mIsFactory)) {
            init = preset;
            found = true;
        }
    }
    if (found)
        return init;
    // No "Init": every host parameter at the default of the content description.
    IPresetParamWrapper* wrapper = mPresetManager->GetPresetParamWrapper();
    // Without a wrapper there are no defaults to read, and a default-constructed preset is
    // returned.
    if (wrapper == nullptr)
        return init;
    wrapper->SelectForPresetLoad();
    init.mHostValues = wrapper->GetHostDefaults();
    return init;
}

void TessolyToolbarPreset::NewPreset()
{
    // The question appears only when there are changes to lose. A refusal ends here, before the
    // save dialog opens.
    if (mPresetManager->IsModified() &&
        !Ask("New Preset", "The current preset is modified.\nCreate a new preset and lose these changes ?",
             kQuestionWidth, kQuestionHeight + 30, 60))
        return;
    PresetData copy = mPresetManager->GetCurrentPreset();
    copy.mId.mName = kNewPresetName;
    if (!ShowSaveAsDialog(copy, true))
        return;
    mPresetManager->CreateNewPreset(copy);
    // The new preset takes its content from the initial values and only its identity from the
    // dialog, so nothing of the current preset's sound is carried over.
    PresetData fresh = InitialValues();
    fresh.mId = copy.mId;
    // The copy began as the current preset, which may be a factory one; the new preset belongs to
    // the user in either case.
    fresh.mId.mIsFactory = false;
    // An "Init" that is a multi still yields a single, unless the user named the new preset "Init"
    // itself.
    if (fresh.mKind != kPresetSingle && fresh.mId.mName != kInitPresetName)
        fresh.mKind = kPresetSingle;
    bool created = false;
    try {
        // The file is written first, then the list is announced, then the preset is loaded. The
        // flag ends true only if both the write and the load succeed.
        created = mPresetManager->SavePresetToFile(fresh);
        if (created) {
            mPresetManager->NotifyPresetListChanged();
            created = mPresetManager->Load(fresh);
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("preset", "could not create ", fresh.ToString(), " : ", e.what());
        created = false;
    }
    if (!created)
        ShowFailure("New Preset failed",
                    "The preset " + fresh.mId.mName + " could not be created.\n" + mPresetManager->GetLastError());
}

// ---- delete -------------------------------------------------------------------------------

void TessolyToolbarPreset::ConfirmDelete(int32_t code)
{
    // This general question covers each delete code. Deleting one single can bring a second
    // question from ConfirmSingleDelete when other presets use it.
    if (!Ask("Delete", "Are you sure you want to delete presets ?\nThis operation can not be reverted.", kDeleteWidth,
             kQuestionHeight, 60)) {
        CLog::GetInstance()->Info("preset", "delete action canceled by the user");
        return;
    }
    DeletePresets(code);
}

bool TessolyToolbarPreset::ConfirmSingleDelete()
{
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    // The usage question applies to singles alone; other kinds need no further consent.
    if (current.mKind != kPresetSingle)
        return true;
    std::string report;
    // The call fills the report with the presets concerned as well as returning them, so the
    // question below can list them. An empty result means the single is not used elsewhere.
    if (mPresetManager->GetPresetList().GetPresetsUsingSingle(current.mId.mName, report).empty())
        return true;
    if (Ask("Deleting on other presets",
            "You will delete the preset " + current.mId.mName + " which is used in the following presets : \n" +
                report + "\nThis operation can not be reverted.",
            OkCancelDialog::kWidth, OkCancelDialog::kHeight, TessolyDialog::kFullHeight))
        return true;
    CLog::GetInstance()->Info("preset", "delete action canceled by the user for preset ", current.mId.ToString());
    return false;
}

// Deletes by the current preset's bank, type and name, not by the menu's selection. True says that
// the manager was asked to delete; false means an unknown code or a refusal by the user.
bool TessolyToolbarPreset::DeletePresets(int32_t code)
{
    // Held by value, not by reference, because the deletes below can change what the manager's
    // current preset is while these names are still in use.
    const PresetDataId current = mPresetManager->GetCurrentPreset().mId;
    CLog* log = CLog::GetInstance();
    switch (code) {
    case PresetPopupMenu::kDeleteBank:
        log->Notice("preset", " Delete Bank ", current.mBank);
        mPresetManager->DeleteBank(current.mBank);
        return true;
    case PresetPopupMenu::kDeleteAllUserBanks:
        log->Notice("preset", " Delete All Banks");
        mPresetManager->DeleteAllUserBanks();
        return true;
    case PresetPopupMenu::kDeleteTypeInBank:
        log->Notice("preset", " Delete Type ", current.mType, " in bank ", current.mBank);
        mPresetManager->DeleteType(current.mBank, current.mType);
        return true;
    case PresetPopupMenu::kDeleteTypeInAllBanks:
        log->Notice("preset", " Delete Type ", current.mType, " in All Banks");
        // An empty bank stands for all banks here, where the case above names a single one.
        mPresetManager->DeleteType("", current.mType);
        return true;
    case PresetPopupMenu::kDeletePreset:
        if (!ConfirmSingleDelete())
            return false;
        log->Notice("preset", " Delete Preset ", current.ToString());
        mPresetManager->DeletePreset(current.mBank, current.mName);
        return true;
    default: log->Notice("preset", " Error Unknown type"); return false;
    }
}

// ---- import and export --------------------------------------------------------------------

std::string TessolyToolbarPreset::ImportPattern() const
{
    std::string pattern;
    for (const auto& extension : mImportExtensions)
        pattern += "*." + extension + ";";
    // With no extension configured the chooser shows all files.
    return pattern.empty() ? "*" : pattern;
}

void TessolyToolbarPreset::ImportPresets()
{
    FileChooserRunner::Request request;
    request.title = "Import Presets";
    request.filePatterns = Utf8(ImportPattern());
    const juce::Array<juce::File> files = FileChooserRunner::Get().Run(request);
    // An empty result means the chooser was cancelled, and nothing is refreshed or reported.
    if (files.isEmpty())
        return;
    const std::string path = files[0].getFullPathName().toStdString();
    std::string error;
    PresetList imported;
    try {
        imported = mPresetManager->Import(path);
        // An empty result is an error even when the manager gives no reason. A non-empty result
        // with an error text is a partial import: it is reported as a failure although some
        // presets arrived.
        if (imported.empty())
            error =
                mPresetManager->GetLastError().empty() ? "The file holds no preset." : mPresetManager->GetLastError();
        else if (!mPresetManager->GetLastError().empty())
            error = mPresetManager->GetLastError();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // Refreshes before the outcome is looked at, because a failed import may still have added some
    // presets.
    PresetListChanged();
    if (!error.empty()) {
        ShowFailure("Import failed",
                    "The presets of " + files[0].getFileName().toStdString() + " could not all be imported.\n" + error);
        return;
    }
    Tell("Import", ImportReport(imported));
}

std::string TessolyToolbarPreset::ImportReport(const PresetList& imported)
{
    // The set merges repeated banks and sorts them: three presets in banks B, A and B read "3
    // presets imported into the user banks A, B."
    std::set<std::string> banks;
    for (const auto& preset : imported)
        banks.insert(preset.mId.mBank);
    std::string names;
    for (const auto& bank : banks)
        names += (names.empty() ? "" : ", ") + bank;
    const size_t n = imported.size();
    return std::to_string(n) + (n == 1 ? " preset" : " presets") + " imported into the user bank" +
           (banks.size() == 1 ? " " : "s ") + names + ".";
}

// Asks for a file, completes its extension, then writes the presets. Cancelling the chooser ends
// it silently; other failures reach the user through one message at the end.
void TessolyToolbarPreset::ExportTo(const std::string& title, const PresetList& presets)
{
    FileChooserRunner::Request request;
    request.title = Utf8(title);
    request.filePatterns = Utf8(mExportExtension.empty() ? std::string("*") : "*." + mExportExtension);
    request.forSaving = true;
    const juce::Array<juce::File> files = FileChooserRunner::Get().Run(request);
    if (files.isEmpty())
        return;
    juce::File target = files[0];
    // A bank file carries the extension Import lists; the chooser asked only about the name
    // typed, so a file that the extension makes us meet is asked about here.
    if (!mExportExtension.empty() && !target.hasFileExtension(Utf8(mExportExtension))) {
        // The extension is appended, not exchanged: with extension "xyz", "Friends.old" becomes
        // "Friends.old.xyz". That is a different file from the one the chooser asked about.
        target = target.getSiblingFile(target.getFileName() + "." + Utf8(mExportExtension));
        if (target.exists() && !Ask("Overwrite existing file ?",
                                    "The file " + target.getFileName().toStdString() +
                                        " already exists.\nAre you sure you want to overwrite it ?",
                                    kQuestionWidth, kQuestionHeight, 60))
            return;
    }
    std::string error;
    try {
        // With no file in the way the export goes straight to its final name.
        if (!target.exists()) {
            if (!mPresetManager->Export(target.getFullPathName().toStdString(), presets))
                error = mPresetManager->GetLastError();
        } else {
            // The user confirmed the overwrite in the chooser: write beside it, then swap it in.
            const juce::File temporary = target.getSiblingFile("." + target.getFileName() + ".export-tmp");
            // Removes what an earlier run may have left under this name. For "a.xyz" the temporary
            // is ".a.xyz.export-tmp", in the same folder as the target.
            temporary.deleteFile();
            // If the export reports failure, the move is not tried and the existing file keeps its
            // content.
            if (!mPresetManager->Export(temporary.getFullPathName().toStdString(), presets))
                error = mPresetManager->GetLastError();
            else if (!temporary.moveFileTo(target))
                error = "the existing file could not be replaced";
            // Clears away a partial file after a reported failure; after a successful move there
            // is nothing left under this name.
            temporary.deleteFile();
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!error.empty())
        ShowFailure("Export failed",
                    "The presets could not be exported to " + target.getFileName().toStdString() + ".\n" + error);
}

void TessolyToolbarPreset::ExportPresets()
{
    // Needs the Export button to have been found, because the menu opens on it. The click handler
    // ensures that by testing mButtonsFound first.
    const IPresetManager::SPresetState& current = mPresetManager->GetCurrentPreset();
    juce::PopupMenu menu;
    menu.addItem(kExportCurrentBank, "Current Bank", true);
    // Greyed out while the current preset has no name, as the name goes into the export's title.
    menu.addItem(kExportCurrentPreset, "Current Preset", !current.mId.mName.empty());
    const int choice = PopupMenuRunner::Get().Run(menu, *mExport);
    // Used for the chooser's title only; the presets to export are picked separately below.
    const std::string side = current.mId.mIsFactory ? kFactoryFolderName : kUserFolderName;
    if (choice == kExportCurrentBank) {
        const bool factory = current.mId.mIsFactory;
        // Exactly one of the two flags is set, true and false for a factory preset and the reverse
        // for a user one, so the export stays on the current preset's side.
        ExportTo("Export Bank " + side + "/" + current.mId.mBank,
                 PresetList::Filter(factory, !factory, current.mId.mBank, "", mPresetManager->GetPresetList()));
    } else if (choice == kExportCurrentPreset) {
        // ExportTo takes a list, so a single preset is wrapped in a list of one.
        PresetList one;
        one.Add(current);
        ExportTo("Export Preset " + side + "/" + current.mId.mBank + "/" + current.mId.mName, one);
    }
}

} // namespace Tessoly::JuceTessolyLib
