/*
 * Hands widgets the runner that shows a pop-up menu or a file chooser: the one installed through
 * Set, or else a built-in default that runs JUCE's modal loop. Where JUCE is built without modal
 * loops, the defaults show nothing and answer as if the user had cancelled.
 */
#include "jucetessolylib/src/widgets/ModalRunners.h"

#include <atomic>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {

class JucePopupMenuRunner : public PopupMenuRunner {
public:
    int Run(juce::PopupMenu& menu, juce::Component& target) override
    {
#if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu(juce::PopupMenu::Options().withTargetComponent(&target));
#else
        (void)menu;
        (void)target;
        // 0 is also what JUCE returns for a dismissed menu, so callers need no separate case.
        return 0;
#endif
    }
};

class JuceFileChooserRunner : public FileChooserRunner {
public:
    juce::Array<juce::File> Run(const Request& request) override
    {
        juce::Array<juce::File> chosen;
#if JUCE_MODAL_LOOPS_PERMITTED
        juce::FileChooser chooser(request.title, request.initialFileOrFolder, request.filePatterns);
        bool ok = false;
        // Folder choice is tested first, so it wins when forSaving is set as well.
        if (request.chooseFolders)
            ok = chooser.browseForDirectory();
        else if (request.forSaving)
            ok = chooser.browseForFileToSave(true);
        else
            ok = chooser.browseForFileToOpen();
        if (ok)
            chosen = chooser.getResults();
#else
        (void)request;
#endif
        return chosen;
    }
};

JucePopupMenuRunner gDefaultMenuRunner;
JuceFileChooserRunner gDefaultFileChooserRunner;
std::atomic<PopupMenuRunner*> gMenuRunner{nullptr};
std::atomic<FileChooserRunner*> gFileChooserRunner{nullptr};

} // namespace

PopupMenuRunner& PopupMenuRunner::Get()
{
    // Loaded once, so the null test and the dereference see the same pointer even if Set runs in
    // between.
    PopupMenuRunner* runner = gMenuRunner.load();
    return runner != nullptr ? *runner : gDefaultMenuRunner;
}

void PopupMenuRunner::Set(PopupMenuRunner* runner) { gMenuRunner.store(runner); }

FileChooserRunner& FileChooserRunner::Get()
{
    FileChooserRunner* runner = gFileChooserRunner.load();
    return runner != nullptr ? *runner : gDefaultFileChooserRunner;
}

void FileChooserRunner::Set(FileChooserRunner* runner) { gFileChooserRunner.store(runner); }

} // namespace JuceTessolyLib
} // namespace Tessoly
