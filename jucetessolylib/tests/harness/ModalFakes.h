#pragma once
// Headless answers for the widget library's modal runners: each fake installs itself for its
// lifetime, records what it was shown and answers from a script, so menus and file dialogs run
// without a modal loop.
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class ScriptedPopupMenu : public PopupMenuRunner {
public:
    struct Item {
        int id = 0;
        std::string text;
        bool ticked = false;
        bool enabled = true;
        bool sectionHeader = false;
    };
    using Answer = std::function<int(const juce::PopupMenu&, juce::Component&)>;

    ScriptedPopupMenu();
    ~ScriptedPopupMenu() override;

    // Queues the next answers; with none queued a menu is dismissed (0).
    void Choose(int itemId);
    void ChooseWith(Answer answer);

    int Run(juce::PopupMenu& menu, juce::Component& target) override;

    // The items of every menu shown so far, in order.
    const std::vector<std::vector<Item>>& Shown() const { return mShown; }
    static std::vector<Item> ItemsOf(const juce::PopupMenu& menu);

private:
    std::deque<Answer> mAnswers;
    std::vector<std::vector<Item>> mShown;
};

class ScriptedFileChooser : public FileChooserRunner {
public:
    ScriptedFileChooser();
    ~ScriptedFileChooser() override;

    // Queues the next answer; with none queued the chooser is cancelled.
    void Choose(const juce::Array<juce::File>& files);

    juce::Array<juce::File> Run(const Request& request) override;
    const std::vector<Request>& Requests() const { return mRequests; }

private:
    std::deque<juce::Array<juce::File>> mAnswers;
    std::vector<Request> mRequests;
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
