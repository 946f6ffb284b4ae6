/*
 * Holds one preset id and mirrors it in the displayed text and in the menu. New ids go through
 * SetPresetId(), and neither it nor Clear() sends ComponentChanged, so an owner can set the slot
 * without being called back. A press runs from mouseDown() through the open signal to the menu,
 * and a choice ends in SelectFromMenu(), which stores the id and then announces it.
 */
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

namespace Tessoly::JuceTessolyLib {

namespace {
struct ModeName {
    const std::string* text;
    int kind;
};
// The table holds the addresses of the layout strings and not copies, so it does not depend on
// those strings being constructed first.
const ModeName kModes[] = {{&Layout::kModeSingle, kPresetSingle},
                           {&Layout::kModeMultiLinked, kPresetMultiLinked},
                           {&Layout::kModeMultiEmbedded, kPresetMultiEmbedded},
                           {&Layout::kModeAll, kPresetAllKinds}};
} // namespace

int PresetLoaderComponent::ModeFromText(const std::string& text)
{
    for (const auto& mode : kModes)
        if (text == *mode.text)
            return mode.kind;
    return kPresetAllKinds;
}

std::unique_ptr<PresetLoaderComponent> PresetLoaderComponent::CreateFromXML(const XmlNode* node,
                                                                            const std::string& name,
                                                                            IPresetManager* presetManager)
{
    const XmlAttribute* mode = DeclarativeUI::FindAttribute(node, Layout::kAttrMode);
    return std::make_unique<PresetLoaderComponent>(name, presetManager,
                                                   ModeFromText(mode != nullptr ? mode->value() : ""));
}

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager* presetManager, int mode)
    : SmartComponent(name), mPresetManager(presetManager), mMode(mode)
{
    RegisterSignal(Layout::kSignalPresetLoaderOpenPopup, DeclarativeUI::SignalType::kString, &mOpenPopupSignal);
    SetClickOnMouseDown(true);
    // The mode limits what the menu offers. The slot starts on the current preset, whatever its
    // kind; without a manager it starts with no preset set.
    if (mPresetManager != nullptr) {
        mMenu.SetPresets(mPresetManager->GetPresetList().MenuEntries(mode), mPresetManager->GetCurrentPreset().mId);
        SetPresetId(mPresetManager->GetCurrentPreset().mId);
    }
}

void PresetLoaderComponent::SetPresetId(const PresetDataId& id)
{
    mPresetId = id;
    mMenu.SetCurrent(id);
    // The modified mark goes into the text only. mPresetId keeps the plain name, so lookups with
    // GetPresetName() still match.
    SetText(id.mName + (mPresetManager != nullptr ? mPresetManager->GetModifiedMarkOf(id) : std::string()));
    repaint();
}

void PresetLoaderComponent::SetPresets(const PresetList& presets, const PresetDataId& id)
{
    mMenu.SetPresets(presets, id);
    SetPresetId(id);
}

void PresetLoaderComponent::Clear()
{
    PresetDataId none;
    // The type is emptied explicitly and not left at whatever a new PresetDataId carries.
    none.mType.clear();
    mPresetId = none;
    mMenu.SetCurrent(none);
    SetText("");
    repaint();
}

void PresetLoaderComponent::SelectFromMenu(const std::string& bank, const std::string& name)
{
    PresetDataId id;
    if (mPresetManager != nullptr)
        mPresetManager->GetPresetList().GetPresetDataId(bank, name, id);
    SetPresetId(id);
    const std::string own = getName().toStdString();
    // Sent after the id is stored, because receivers get only the slot's name and read the bank
    // and preset back from the slot.
    mComponentChangedSignal(own);
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] {
        if (!isEnabled())
            return;
        // A receiver of the signal may delete this component, and so may whatever happens while
        // the menu is open. The pointer is therefore tested after each such call, before a member
        // is used again.
        juce::Component::SafePointer<juce::Component> alive(this);
        const std::string own = getName().toStdString();
        mOpenPopupSignal(own);
        if (alive == nullptr)
            return;
        SmartComponent::mouseDown(event);
        if (alive == nullptr)
            return;
        const int32_t result = mMenu.ShowBankMenu(*this);
        // A result of 0 or less means nothing was chosen, and the slot keeps its preset.
        if (alive != nullptr && result > 0)
            SelectFromMenu(mMenu.GetSelection().mBank, mMenu.GetSelection().mName);
    });
}

void PresetLoaderComponent::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    // Painted after the base class so that the disabled colour lies over the text.
    if (!isEnabled()) {
        g.setColour(mDisabledColour);
        g.fillRect(getLocalBounds());
    }
}

} // namespace Tessoly::JuceTessolyLib
