/*
 * Plays back scripted answers to popup menus and file choosers. Constructing a fake registers it
 * as the current runner and destroying it sets the runner to null, so a fake has to outlive the
 * code that opens menus or choosers. Each run records what it was given, then takes the oldest
 * queued answer.
 */
#include "jucetessolylib/tests/harness/ModalFakes.h"

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

ScriptedPopupMenu::ScriptedPopupMenu() { PopupMenuRunner::Set(this); }

ScriptedPopupMenu::~ScriptedPopupMenu() { PopupMenuRunner::Set(nullptr); }

void ScriptedPopupMenu::Choose(int itemId)
{
    mAnswers.push_back([itemId](const juce::PopupMenu&, juce::Component&) { return itemId; });
}

void ScriptedPopupMenu::ChooseWith(Answer answer) { mAnswers.push_back(std::move(answer)); }

int ScriptedPopupMenu::Run(juce::PopupMenu& menu, juce::Component& target)
{
    mShown.push_back(ItemsOf(menu));
    if (mAnswers.empty())
        return 0;
    // Taken off the queue before the call, so an answer may itself queue further answers or open
    // another menu.
    Answer answer = std::move(mAnswers.front());
    mAnswers.pop_front();
    return answer(menu, target);
}

std::vector<ScriptedPopupMenu::Item> ScriptedPopupMenu::ItemsOf(const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    // The iterator does not descend by default, so a submenu appears as one item without its
    // contents.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& source = it.getItem();
        Item item;
        item.id = source.itemID;
        item.text = source.text.toStdString();
        item.ticked = source.isTicked;
        item.enabled = source.isEnabled;
        item.sectionHeader = source.isSectionHeader;
        items.push_back(item);
    }
    return items;
}

ScriptedFileChooser::ScriptedFileChooser() { FileChooserRunner::Set(this); }

ScriptedFileChooser::~ScriptedFileChooser() { FileChooserRunner::Set(nullptr); }

void ScriptedFileChooser::Choose(const juce::Array<juce::File>& files) { mAnswers.push_back(files); }

juce::Array<juce::File> ScriptedFileChooser::Run(const Request& request)
{
    mRequests.push_back(request);
    if (mAnswers.empty())
        return {};
    auto answer = mAnswers.front();
    mAnswers.pop_front();
    return answer;
}

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
