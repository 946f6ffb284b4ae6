#include "standalonevst3/src/StandaloneApp.h"

#include "standalonevst3/src/Vst3Host.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Tessoly::Standalone {

namespace {
const char* const kLogConf = "log.conf";
// Write end of the self-pipe; the handler only writes one byte.
volatile int gSignalWriteFd = -1;

extern "C" void OnQuitSignal(int)
{
    const int fd = gSignalWriteFd;
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
}
} // namespace

bool LoadLogConfiguration()
{
    std::string path;
    Resources* resources = Resources::GetInstance();
    bool found = resources->FindFile(kLogConf, path);
    if (!found) {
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
        InstallSignalHandlers();
        mHost = std::make_unique<Vst3Host>();
        if (mHost->commandLineRun(commandLine.toStdString()) != 0) {
            setApplicationReturnValue(1);
            quit();
        }
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("init", "HOST start-up failed: ", e.what());
        setApplicationReturnValue(1);
        quit();
    }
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
    RemoveSignalHandlers();
    CLog::GetInstance()->StopThread();
    LastDtor("LastDtor Standalone");
}

void StandaloneVST3Application::InstallSignalHandlers()
{
    if (::pipe2(mSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gSignalWriteFd = mSignalPipe[1];
    juce::LinuxEventLoop::registerFdCallback(mSignalPipe[0], [this](int fd) {
        char buffer[16];
        while (::read(fd, buffer, sizeof(buffer)) > 0) {
        }
        CLog::GetInstance()->Notice("exit", "HOST quit signal");
        systemRequestedQuit();
    });
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void StandaloneVST3Application::RemoveSignalHandlers()
{
    if (mSignalPipe[0] < 0)
        return;
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    gSignalWriteFd = -1;
    juce::LinuxEventLoop::unregisterFdCallback(mSignalPipe[0]);
    ::close(mSignalPipe[0]);
    ::close(mSignalPipe[1]);
    mSignalPipe[0] = mSignalPipe[1] = -1;
}

} // namespace Tessoly::Standalone
