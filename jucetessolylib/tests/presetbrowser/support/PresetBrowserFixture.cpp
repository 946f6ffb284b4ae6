/*
 * Builds the world the preset browser tests run in: a small preset library on disk, a toolbar with
 * its buttons, scripted answers to modal dialogs and a text form of popup menus. SetUp writes the
 * presets below a temporary root and then has the manager scan them, so later lookups and loads
 * work on real files. The dialog script runs from a timer, which lets it answer while a dialog
 * blocks the test that opened it; it must therefore exist before the click that opens the dialog.
 * TearDown removes the temporary root again.
 */
#include "jucetessolylib/tests/presetbrowser/support/PresetBrowserFixture.h"

#include "jucetessolylib/src/dialogs/OkCancelDialog.h"

#include <rapidxml/rapidxml.hpp>

namespace PresetBrowserTesting {

namespace {
// Polling this often makes the script meet the same open dialog many times; mLast keeps it from
// answering twice.
constexpr int kScriptPollMs = 5;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 26;

juce::Image Plate(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, kButtonWidth, kButtonHeight, true);
    juce::Graphics g(image);
    g.setColour(colour);
    // An inset of one pixel per side, 90 - 2 = 88 by 26 - 2 = 24, keeps the one-pixel outline
    // inside the image and leaves the corners transparent.
    g.fillRoundedRectangle(1.0f, 1.0f, kButtonWidth - 2.0f, kButtonHeight - 2.0f, 4.0f);
    g.setColour(colour.brighter(0.5f));
    g.drawRoundedRectangle(1.0f, 1.0f, kButtonWidth - 2.0f, kButtonHeight - 2.0f, 4.0f, 1.0f);
    return image;
}
} // namespace

// Upper and Lower are derived from Drive, so one number fixes the preset and each value still
// shows which parameter it came from: drive 0.6 gives 0.6, 0.3 and 0.15. The kind is not set here;
// a multi sets it afterwards, as Combo does.
PresetData MakePreset(const std::string& bank, const std::string& name, const std::string& type, bool factory,
                      float drive)
{
    PresetData p;
    p.mId = PresetDataId(bank, name, type);
    p.mId.mIsFactory = factory;
    p.mHostValues = {{"Drive", drive}, {"Upper", drive / 2.0f}, {"Lower", drive / 4.0f}};
    return p;
}

void PresetManagerFixture::SetUp()
{
    Testing::EnsureJuceGui();
    mRoot = juce::File::createTempFile("presetbrowser");
    // createTempFile only picks an unused name; the folder has to be made before presets can be
    // saved below it.
    ASSERT_TRUE(mRoot.createDirectory());
    // Seed saves below the manager's root, so this has to come before the first Seed.
    mManager.SetPresetRoot(mRoot.getFullPathName().toStdString());
    mManager.SetPresetParamWrapper(std::make_unique<FakeParams>(&mManager));
    Seed(MakePreset("Jazz", "Init", "Lead", true, 0.5f));
    Seed(MakePreset("Jazz", "Blues", "Lead", true, 0.2f));
    Seed(MakePreset("Jazz", "Gospel", "Pad", true, 0.3f));
    Seed(MakePreset("Rock", "Drive", "Lead", true, 0.9f));
    Seed(MakePreset("Mine", "Soft", "Pad", false, 0.1f));
    Seed(MakePreset("Mine", "Warm", "Lead", false, 0.4f));
    PresetData combo = MakePreset("Mine", "Combo", "Split", false, 0.6f);
    combo.mKind = kPresetMultiLinked;
    combo.mSingles = {PresetDataId("Mine", "Soft", "Pad"), PresetDataId("Jazz", "Blues", "Lead")};
    // Blues is a factory preset, and the flag is set after the id is built, just as MakePreset
    // does it.
    combo.mSingles[1].mIsFactory = true;
    Seed(combo);
    // Seed only writes files; without this scan the manager's list would not contain them and
    // LoadCurrent would fail.
    mManager.Refresh();
}

void PresetManagerFixture::TearDown()
{
    // Messages still queued are delivered while the manager and its folder exist, and only then is
    // the folder removed.
    Testing::PumpMessages();
    mRoot.deleteRecursively();
}

// A failing ASSERT leaves this helper but not its caller: the test is marked as failed, yet the
// lines after the call still run. The same goes for LoadCurrent.
void PresetManagerFixture::Seed(const PresetData& preset)
{
    ASSERT_TRUE(preset.Save(mManager.GetPresetRoot())) << preset.ToString();
}

void PresetManagerFixture::LoadCurrent(const std::string& bank, const std::string& name)
{
    PresetData data;
    ASSERT_TRUE(mManager.GetPresetList().Find(bank, name, data)) << bank << "/" << name;
    ASSERT_TRUE(mManager.Load(data));
}

// Preset files carry no extension: the path ends in the bare preset name, below a folder named
// after the bank.
std::string PresetManagerFixture::UserFile(const std::string& bank, const std::string& name) const
{
    return mManager.GetPresetRoot() + "/User/" + bank + "/" + name;
}

// ---- dialogs ------------------------------------------------------------------------------

DialogScript::DialogScript() { startTimer(kScriptPollMs); }

// The timer stops while the queue and the lists its callback uses still exist.
DialogScript::~DialogScript() { stopTimer(); }

// Answers the modal dialog on top, if it is a TempDialog with a TessolyDialog inside, once for as
// long as that dialog lives. Title and message are recorded at first sight, so a text the dialog
// shows later, such as the reason for a refused name, never reaches Messages(); tests read it with
// a delayed call instead.
void DialogScript::timerCallback()
{
    auto* window = dynamic_cast<TempDialog*>(juce::Component::getCurrentlyModalComponent());
    if (window == nullptr)
        return;
    auto* dialog = dynamic_cast<TessolyDialog*>(window->getContentComponent());
    if (dialog == nullptr || dialog == mLast.getComponent())
        return;
    mLast = dialog;
    mTitles.push_back(dialog->GetTitle());
    mMessages.push_back(dialog->GetMessageLabel().getText().toStdString());
    if (mHandlers.empty()) {
        window->exitModalState(0);
        return;
    }
    // Taken off the queue before it runs, so that a further dialog finds the next handler at the
    // front and Pending() no longer counts this one.
    Handler handler = std::move(mHandlers.front());
    mHandlers.pop_front();
    handler(*dialog);
}

DialogScript::Handler DialogScript::Ok()
{
    return [](TessolyDialog& dialog) { dialog.GetButton("Ok")->triggerClick(); };
}

DialogScript::Handler DialogScript::Cancel()
{
    return [](TessolyDialog& dialog) {
        // A dialog without a Cancel button is closed with result 0, the same way as one that has
        // no handler left.
        if (auto* cancel = dialog.GetButton("Cancel"))
            cancel->triggerClick();
        else
            dialog.GetWindow()->exitModalState(0);
    };
}

DialogScript::Handler DialogScript::SaveAs(const std::string& bank, const std::string& type, const std::string& name)
{
    // The strings are captured by value because the handler runs long after SaveAs has returned.
    return [bank, type, name](TessolyDialog& dialog) {
        // An empty bank or type keeps what the dialog proposes. The name has no such rule: an
        // empty name is typed as empty.
        if (!bank.empty())
            dialog.GetComboBox("bank")->setText(juce::String::fromUTF8(bank.c_str()), juce::dontSendNotification);
        if (!type.empty())
            dialog.GetComboBox("type")->setText(juce::String::fromUTF8(type.c_str()), juce::dontSendNotification);
        dialog.GetTextEditor("preset")->setText(juce::String::fromUTF8(name.c_str()), true);
        dialog.GetButton("Ok")->triggerClick();
    };
}

DialogScript::Handler DialogScript::Check(std::function<void(TessolyDialog&)> check, Handler then)
{
    return [check, then](TessolyDialog& dialog) {
        // The check has to come first, since the second handler may change the fields or close the
        // dialog.
        check(dialog);
        then(dialog);
    };
}

// ---- toolbar ------------------------------------------------------------------------------

std::unique_ptr<TessolyToolbarPreset> MakeToolbar(IPresetManager& manager, bool withNew, const std::string& attributes)
{
    // rapidxml parses in place: it writes into this buffer and its nodes point into it. The string
    // must therefore be writable and stay alive until CreateFromXML has read the node.
    std::string xml = "<toolbar_preset " + attributes + "/>";
    Tessoly::XmlDocument document;
    document.parse<0>(xml.data());
    auto toolbar = TessolyToolbarPreset::CreateFromXML(document.first_node(), "Toolbar_Preset", &manager);
    const std::vector<std::pair<const char*, juce::Colour>> buttons = {
        {TessolyToolbarPreset::kBankButton, juce::Colour(0xFF2B3A4A)},
        {TessolyToolbarPreset::kTypeButton, juce::Colour(0xFF2B3A4A)},
        {TessolyToolbarPreset::kPresetButton, juce::Colour(0xFF1F4F3A)},
        {TessolyToolbarPreset::kPreviousButton, juce::Colour(0xFF444444)},
        {TessolyToolbarPreset::kNextButton, juce::Colour(0xFF444444)},
        {TessolyToolbarPreset::kNewButton, juce::Colour(0xFF5A4020)},
        {TessolyToolbarPreset::kSaveButton, juce::Colour(0xFF5A4020)},
        {TessolyToolbarPreset::kSaveAsButton, juce::Colour(0xFF5A4020)},
        {TessolyToolbarPreset::kImportButton, juce::Colour(0xFF3A3A5A)},
        {TessolyToolbarPreset::kExportButton, juce::Colour(0xFF3A3A5A)},
    };
    // Bank, type and preset buttons have no entry, so no caption is set on them here; the preset
    // button, for one, shows the current preset's name.
    const std::map<std::string, std::string> captions = {
        {TessolyToolbarPreset::kPreviousButton, "<"},     {TessolyToolbarPreset::kNextButton, ">"},
        {TessolyToolbarPreset::kNewButton, "New"},        {TessolyToolbarPreset::kSaveButton, "Save"},
        {TessolyToolbarPreset::kSaveAsButton, "Save As"}, {TessolyToolbarPreset::kImportButton, "Import"},
        {TessolyToolbarPreset::kExportButton, "Export"}};
    int x = 4;
    for (const auto& [name, colour] : buttons) {
        if (!withNew && std::string(name) == TessolyToolbarPreset::kNewButton)
            continue;
        auto* button = new Button(name, Plate(colour.brighter(0.2f)), Plate(colour.brighter(0.4f)), Plate(colour),
                                  Plate(colour.brighter(0.15f)), false);
        // One-character captions, "<" and ">", make a square button 26 wide; the others get 90.
        const bool narrow = captions.count(name) != 0 && captions.at(name).size() == 1;
        button->setBounds(x, 4, narrow ? kButtonHeight : kButtonWidth, kButtonHeight);
        x += button->getWidth() + 4;
        button->SetTextColour(juce::Colours::white);
        button->SetJustification(juce::Justification::centred);
        if (captions.count(name) != 0)
            button->SetText(captions.at(name));
        toolbar->addAndMakeVisible(button);
        toolbar->AddChild(button);
    }
    // x has already moved past the last gap. With New there are eight wide and two narrow buttons:
    // 4 + 8 * 94 + 2 * 30 = 816; without it 722. The height is 26 + 8 = 34.
    toolbar->setSize(x, kButtonHeight + 8);
    // Both calls come after the buttons have been added, in the order the multi-loader tests use
    // as well.
    toolbar->InitAfterChildrenBuilt();
    toolbar->InitAfterAllGUILoaded();
    return toolbar;
}

// ---- menus --------------------------------------------------------------------------------

namespace {
// Walks the menu depth first, so a submenu's own line comes right before its items. Separators and
// headers are handled first because they have neither tick nor id to show.
void FlattenInto(const juce::PopupMenu& menu, const std::string& prefix, bool withIds, std::vector<std::string>& out)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator) {
            out.push_back(prefix + "---");
            continue;
        }
        if (item.isSectionHeader) {
            out.push_back(prefix + "# " + item.text.toStdString());
            continue;
        }
        // The order is fixed: text, then " [x]", then " =id", and tests match on it. Submenu lines
        // get no id, since picking is done on their items.
        std::string line = prefix + item.text.toStdString();
        if (item.isTicked)
            line += " [x]";
        if (withIds && item.subMenu == nullptr)
            line += " =" + std::to_string(item.itemID);
        out.push_back(line);
        // The prefix uses the plain text, without the tick, so an item's path stays the same
        // whether or not its submenu is ticked.
        if (item.subMenu != nullptr)
            FlattenInto(*item.subMenu, prefix + item.text.toStdString() + "/", withIds, out);
    }
}
} // namespace

std::vector<std::string> Flatten(const juce::PopupMenu& menu, bool withIds)
{
    std::vector<std::string> lines;
    FlattenInto(menu, "", withIds, lines);
    return lines;
}

// Compares whole lines: "Mine/All Types/Warm" does not match the same item once it ends with "
// [x]" or an id.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace PresetBrowserTesting
