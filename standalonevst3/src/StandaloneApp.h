#pragma once
// The JUCE application object of the program "Zem V": reads the log configuration, logs the
// system report, runs the host from the command line and tears it down at shut-down. SIGINT,
// SIGTERM and SIGHUP quit through the same path as the window's close button. A start that fails
// says why on stderr (and, with a display, in a message box) and ends with a non-zero status.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace Tessoly::Standalone {

class Vst3Host;

class StandaloneVST3Application : public juce::JUCEApplication {
public:
    StandaloneVST3Application();
    ~StandaloneVST3Application() override;

    const juce::String getApplicationName() override { return "Zem V"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}

private:
    void InstallSignalHandlers();
    // Ends the program with `status` after saying why.
    void FailStart(int status, const std::string& reason);
    void RemoveSignalHandlers();

    std::unique_ptr<Vst3Host> mHost;
    int mSignalPipe[2] = {-1, -1};
};

// Reads "log.conf" (the resource search, then the data folder) into the log engine and sets the
// resources folder to where it was found. False when there is none.
bool LoadLogConfiguration();

} // namespace Tessoly::Standalone
