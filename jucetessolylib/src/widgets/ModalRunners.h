#pragma once
// The two places where a widget waits for the user outside its own window: a pop-up menu and a
// file chooser. Each is reached through a process-wide runner, so a test can answer them
// without a modal loop; the defaults run JUCE's own modal menu and chooser.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Tessoly {
namespace JuceTessolyLib {

class PopupMenuRunner {
public:
    virtual ~PopupMenuRunner() = default;

    // Shows `menu` attached to `target` and waits; the chosen item id, 0 when dismissed.
    // `target` may have been deleted when this returns.
    virtual int Run(juce::PopupMenu& menu, juce::Component& target) = 0;

    static PopupMenuRunner& Get();
    // nullptr restores the default runner. The runner is not owned.
    static void Set(PopupMenuRunner* runner);
};

class FileChooserRunner {
public:
    struct Request {
        juce::String title;
        juce::File initialFileOrFolder;
        juce::String filePatterns; // e.g. "*.wav;*.aif"
        bool forSaving = false;
        bool chooseFolders = false;
    };

    virtual ~FileChooserRunner() = default;

    // Waits for the user's choice; an empty array when cancelled.
    virtual juce::Array<juce::File> Run(const Request& request) = 0;

    static FileChooserRunner& Get();
    static void Set(FileChooserRunner* runner);
};

} // namespace JuceTessolyLib
} // namespace Tessoly
