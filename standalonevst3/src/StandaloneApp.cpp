/*
 * Start-up goes in a fixed order: log configuration, signal handlers, then the host, whose status
 * decides between running on and FailStart. A quit signal passes from its handler through a pipe
 * to the message loop, which then asks for an ordinary quit. Shut-down quits and releases the host
 * while the log thread still runs, and stops that thread near the end. Exceptions of the standard
 * kind are caught and logged at both ends.
 */
#include "standalonevst3/src/StandaloneApp.h"

#include "standalonevst3/src/Vst3Host.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace Tessoly::Standalone {

namespace {
const char* const kLogConf = "log.conf";
// Write end of the self-pipe; the handler only writes one byte.
volatile int gSignalWriteFd = -1;

// Runs in signal context, where locking, allocating and logging are not allowed; write is. Without
// an open pipe the descriptor is -1 and nothing happens. A full pipe may drop the byte, since the
// unread ones already wake the loop.
extern "C" void OnQuitSignal(int)
{
    const int fd = gSignalWriteFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}
// Signals that end the program through its normal quit: the states are saved first. SIGHUP
// comes with a closed terminal or a logout.
const int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void PrintError(const std::string& text) { std::fprintf(stderr, "Zem V: %s\n", text.c_str()); }

// An empty DISPLAY counts as none, and a filled one still needs a primary display found by JUCE;
// otherwise FailStart would wait for a click on a box that cannot be seen.
bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && display[0] != '\0' &&
           juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace

bool LoadLogConfiguration()
{
    std::string path;
    Resources* resources = Resources::GetInstance();
    bool found = resources->FindFile(kLogConf, path);
    if (!found) {
        // The name is appended without a separator, so the data folder has to end in a slash.
        const std::string beside = GetDataFolder() + kLogConf;
        if (!GetDataFolder().empty() && ::access(beside.c_str(), R_OK) == 0) {
            path = beside;
            found = true;
        }
    }
    if (found)
        CLog::GetInstance()->LoadConf(path);
    resources->SetResourcesFolder(found ? GetParentFolder(path) : std::string());
    return found;
}

StandaloneVST3Application::StandaloneVST3Application() = default;
StandaloneVST3Application::~StandaloneVST3Application() = default;

void StandaloneVST3Application::initialise(const juce::String& commandLine)
{
    try {
        LoadLogConfiguration();
        FirstCtor();
        CLog::GetInstance()->Notice("description", buildSystemReport().toStdString());
        // Comes before the host is made, so a signal during its start waits in the pipe until the
        // message loop reads it.
        InstallSignalHandlers();
        mHost = std::make_unique<Vst3Host>();
        const int status = mHost->commandLineRun(commandLine.toStdString());
        if (status != Vst3Host::kExitOk) {
            FailStart(status, mHost->GetStartError());
            return;
        }
        if (!mHost->IsSaving())
            PrintError("another copy of the program is running with the same data folder: this copy "
                       "saves neither its sound nor its settings");
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("init", "HOST start-up failed: ", e.what());
        FailStart(Vst3Host::kExitStartFailed, std::string("start-up failed: ") + e.what());
    }
}

void StandaloneVST3Application::FailStart(int status, const std::string& reason)
{
    // Set before the ways part, so the process returns this status whether it ends at once, by the
    // deadline or by the box.
    setApplicationReturnValue(status);
    PrintError(reason);
    // A command line that is not understood is said on the terminal only.
    if (status == Vst3Host::kExitUsage || !HasDisplay()) {
        quit();
        return;
    }
    // A run with a deadline (scripts, tests) does not wait for anyone to read the box.
    if (const int deadline = mHost != nullptr ? mHost->GetDeadline() : 0; deadline > 0)
        juce::Timer::callAfterDelay(deadline * 1000, [] {
            // The application is looked up when the timer fires, since the box may have ended it
            // by then. A deadline of 5 fires after 5000 ms.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->quit();
        });
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Zem V cannot start",
                                           juce::String(reason), "Quit", nullptr,
                                           juce::ModalCallbackFunction::create([](int) {
                                               if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                   app->quit();
                                           }));
}

void StandaloneVST3Application::shutdown()
{
    try {
        if (mHost != nullptr)
            mHost->quit();
        mHost.reset();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("exit", "HOST shut-down failed: ", e.what());
    }
    // Must precede the stop of the log thread, because the pipe's callback writes to the log.
    RemoveSignalHandlers();
    CLog::GetInstance()->StopThread();
    LastDtor("LastDtor Standalone");
}

void StandaloneVST3Application::InstallSignalHandlers()
{
    // Non-blocking ends let the handler return at once and let the drain loop below stop at an
    // empty pipe. If no pipe can be made, the signals keep their previous actions.
    if (::pipe2(mSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gSignalWriteFd = mSignalPipe[1];
    juce::LinuxEventLoop::registerFdCallback(mSignalPipe[0], [this](int fd) {
        char buffer[16];
        // Several signals leave several bytes; reading them all turns them into one quit request
        // and keeps the descriptor from reporting ready again.
        while (::read(fd, buffer, sizeof(buffer)) > 0) {}
        CLog::GetInstance()->Notice("exit", "HOST quit signal");
        systemRequestedQuit();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    for (const int sig : kQuitSignals)
        ::sigaction(sig, &action, nullptr);
}

void StandaloneVST3Application::RemoveSignalHandlers()
{
    if (mSignalPipe[0] < 0)
        return;
    // The default actions come back before the descriptor is withdrawn and closed; in the other
    // order a late signal could write into a closed or reused descriptor.
    for (const int sig : kQuitSignals)
        ::signal(sig, SIG_DFL);
    gSignalWriteFd = -1;
    juce::LinuxEventLoop::unregisterFdCallback(mSignalPipe[0]);
    ::close(mSignalPipe[0]);
    ::close(mSignalPipe[1]);
    mSignalPipe[0] = mSignalPipe[1] = -1;
}

} // namespace Tessoly::Standalone
