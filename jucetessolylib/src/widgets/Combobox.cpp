/*
 * Turns a press on the widget into a modal menu of the parameter's items, and the entry picked
 * there into one parameter edit. The index mIntValue is the shared state: UpdateFromParameter
 * derives it from the normalized value, Choose takes it from the menu, and UpdateText then shows
 * its text and emits both signals. The item texts are read in the constructor, before the first
 * index is computed. The menu, the parameter write and the signal slots can run code that deletes
 * the widget, so a SafePointer is checked before members are touched again.
 */
#include "jucetessolylib/src/widgets/Combobox.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/EditGesture.h"
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include "basictools/CLog.h"
#include "basictools/math/IndexConversions.h"
#include "basictools/math/MappingTools.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {

class EveryEntryEnabled : public ControllerPopupMenu::EntryEnableDecider {
public:
    bool IsEntryEnabled(int) override { return true; }
};
} // namespace

ControllerPopupMenu::ControllerPopupMenu(IParameterController& controller, int currentIndex)
{
    // Build asks the decider while it adds the entries and keeps no reference to it, so a local
    // object lives long enough.
    EveryEntryEnabled decider;
    Build(controller, currentIndex, decider);
}

ControllerPopupMenu::ControllerPopupMenu(IParameterController& controller, int currentIndex,
                                         EntryEnableDecider& decider)
{
    Build(controller, currentIndex, decider);
}

void ControllerPopupMenu::Build(IParameterController& controller, int currentIndex, EntryEnableDecider& decider)
{
    addSectionHeader(juce::String::fromUTF8(controller.GetName().c_str()));
    const std::vector<std::string> items = controller.GetItemTexts();
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        addItem(i + 1, juce::String::fromUTF8(items[static_cast<size_t>(i)].c_str()), decider.IsEntryEnabled(i),
                i == currentIndex);
}

Combobox::Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   uint32_t paramIndex)
    : SmartComponent(name), IViewControlled(generator, paramIndex, this)
{
    SetClickOnMouseDown(true);
    RegisterSignal(Layout::kSignalTextChanged, DeclarativeUI::SignalType::kString, &mTextSignal);
    RegisterSignal(Layout::kSignalSwitchIdx, DeclarativeUI::SignalType::kInt, &mIndexSignal);
    // UpdateText checks the index against these texts, so they must be loaded before the first
    // update; otherwise it would find no items and show nothing.
    mTextValues = Controller().GetItemTexts();
    UpdateFromParameter(paramIndex);
    UpdateText();
}

Combobox::~Combobox() = default;

void Combobox::UpdateFromParameter(uint32_t)
{
    IParameterController& controller = Controller();
    float v = controller.GetValue();
    // Written as a negation so that a NaN, which fails this comparison, is logged and replaced by
    // 0 as well.
    if (!(v >= 0.0f)) {
        CLog::GetInstance()->Error("gui", "Combobox updated to a negative value", ZEM_LOG_VALUE(getName()), '\n',
                                   "[LOG] ## new_value = ", v);
        v = 0.0f;
    } else if (v > 1.0f) {
        CLog::GetInstance()->Error("gui", "Combobox updated to a > 1 value", ZEM_LOG_VALUE(getName()), '\n',
                                   "[LOG] ## new_value = ", v);
        v = 1.0f;
    }
    mIntValue = MappingTools::NormalizedToIndex(v, controller.GetItemCount());
    UpdateText();
}

void Combobox::UpdateText()
{
    const bool valid = 0 <= mIntValue && mIntValue < (int)mTextValues.size() && mTextValues.size() > 0;
    ZEM_ASSERT_LOG_ONLY(0 <= mIntValue && mIntValue < (int)mTextValues.size() && mTextValues.size() > 0, "parameters",
                        ZEM_LOG_VALUE(mIntValue), ZEM_LOG_VALUE(getName()), ZEM_LOG_VALUE(mTextValues.size()));
    // This return keeps an index outside the texts from reaching the vector access below.
    if (!valid)
        return;
    // A copy, because a slot of mTextSignal may delete the widget, and mTextValues with it, while
    // the text is still in use.
    const std::string text = mTextValues[static_cast<size_t>(mIntValue)];
    SetText(text);
    juce::Component::SafePointer<juce::Component> alive(this);
    mTextSignal(text);
    if (alive != nullptr)
        mIndexSignal(mIntValue);
}

void Combobox::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] { HandleMouseDown(event); });
}

void Combobox::HandleMouseDown(const juce::MouseEvent& event)
{
    IParameterController& controller = Controller();
    // Read before SelectForMidiLearn, so the decision rests on the state at the moment of the
    // press. A press used for learning opens no menu.
    const bool learning = controller.LearnsOnPress();
    controller.SelectForMidiLearn(event.mods.isRightButtonDown());
    if (learning)
        return;
    const bool enabled = isEnabled();
    const bool valid = controller.HasName();
    if (!enabled || !valid || mTextValues.empty()) {
        CLog::GetInstance()->Error("parameters", '\n', "[LOG] ## isEnabled() = ", enabled ? 1 : 0, '\n',
                                   "[LOG] ## GetParameterController().IsValid() = ", valid ? 1 : 0);
        return;
    }
    juce::Component::SafePointer<Combobox> alive(this);
    SmartComponent::mouseDown(event);
    if (alive == nullptr)
        return;
    ControllerPopupMenu menu(controller, mIntValue);
    menu.setLookAndFeel(&getLookAndFeel());
    const int result = PopupMenuRunner::Get().Run(menu, *this);
    // A host may close the editor while the menu is open: touch nothing of a deleted widget.
    if (alive == nullptr || result <= 0)
        return;
    Choose(result - 1);
}

void Combobox::Choose(int index)
{
    IParameterController& controller = Controller();
    mIntValue = index;
    const int n = controller.GetItemCount();
    {
        // The gesture spans just this block: EndEdit runs before UpdateText emits the signals, and
        // the early return skips both when the write deleted the widget.
        EditGesture edit(*this, controller);
        // The last index is n - 1, so item 2 of 5 is normalized as 2 in the range 0 to 4.
        SetValueOnAllControllers(
            MappingTools::Normalize(static_cast<float>(mIntValue), 0.0f, static_cast<float>(n - 1)), true);
        if (!edit.WidgetAlive())
            return;
    }
    juce::Component::SafePointer<Combobox> alive(this);
    UpdateText();
    if (alive != nullptr)
        repaint();
}

void Combobox::paint(juce::Graphics& g)
{
    GuardCallback(this, "paint", [&] {
        SmartComponent::paint(g);
        if (!Controller().PaintMidiOverlay(g))
            return;
        if (mBackgroundImage.mImage.isValid())
            g.drawImage(mBackgroundImage.mImage, 0, 0, getWidth(), getHeight(), 0, 0,
                        mBackgroundImage.mImage.getWidth(), mBackgroundImage.mImage.getHeight(), true);
        else
            g.fillAll();
    });
}

} // namespace JuceTessolyLib
} // namespace Tessoly
