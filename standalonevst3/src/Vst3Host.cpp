#include "standalonevst3/src/Vst3Host.h"

#include "standalonevst3/src/CommandLine.h"
#include "standalonevst3/src/HostIOManager.h"
#include "standalonevst3/src/HostPaths.h"
#include "standalonevst3/src/HostWindow.h"
#include "standalonevst3/src/Vst3Plugin.h"
#include "standalonevst3/src/Vst3PluginLoader.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucetessolylib/src/TLookAndFeel.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

using namespace Steinberg;

namespace Tessoly::Standalone {

namespace {
const char* const kHostName = "Standalone Tessoly";
const char* const kLayoutSuffix = "_gui.xml";
const char* const kAudioModuleClass = "Audio Module Class";
constexpr int kMillisecondsPerSecond = 1000;
} // namespace

juce::String buildSystemReport()
{
    using S = juce::SystemStats;
    using F = juce::File;
    auto yesNo = [](bool b) { return juce::String(b ? "yes" : "no"); };
    return "Time and date: " + juce::Time::getCurrentTime().toString(true, true)
           + "\nOperating system: " + S::getOperatingSystemName()
           + "\nCPU vendor: " + S::getCpuVendor()
           + "\nCPU speed: " + juce::String(S::getCpuSpeedInMegahertz()) + "MHz\n"
           + "\nNumber of CPUs: " + juce::String(S::getNumCpus())
           + "\nCPU has MMX: " + yesNo(S::hasMMX())
           + "\nCPU has SSE: " + yesNo(S::hasSSE())
           + "\nCPU has SSE2: " + yesNo(S::hasSSE2())
           + "\nCPU has 3DNOW: " + yesNo(S::has3DNow())
           + "\nMemory size: " + juce::String(S::getMemorySizeInMegabytes()) + "MB\n"
           + "Current executable file: " + F::getSpecialLocation(F::currentExecutableFile).getFullPathName()
           + "\nCurrent application file: " + F::getSpecialLocation(F::currentApplicationFile).getFullPathName()
           + "\nUser home directory: " + F::getSpecialLocation(F::userHomeDirectory).getFullPathName()
           + "\nUser documents directory: " + F::getSpecialLocation(F::userDocumentsDirectory).getFullPathName()
           + "\nUser application data directory: " + F::getSpecialLocation(F::userApplicationDataDirectory).getFullPathName()
           + "\nCommon application data directory: " + F::getSpecialLocation(F::commonApplicationDataDirectory).getFullPathName()
           + "\nTemp directory: " + F::getSpecialLocation(F::tempDirectory).getFullPathName() + "\n\n";
}

// The instrument's look from the layout description's "lookandfeel" node, installed as JUCE's
// default before the first window; a missing or broken description leaves the built-in look.
void InstallLookAndFeel()
{
    using JuceTessolyLib::TLookAndFeel;
    CLog* log = CLog::GetInstance();
    std::string path;
    if (Resources::GetInstance()->FindFile(std::string(kProductName) + kLayoutSuffix, path)) {
        log->Notice("gui", "[XML] Standalone : Parse file ", path);
        try {
            XmlDocumentHandle document;
            std::string buffer;
            XmlNode* root = ReadXmlFileRoot(path, document, buffer);
            TESSOLY_CHECK_REQUIRED_NODE(root, "rootnode");
            TLookAndFeel::GetInstance()->InitFromXML(root->first_node("lookandfeel"));
        } catch (const std::exception& e) {
            log->Error("gui", "[XML] Error on parse file ", path, " ", e.what());
        }
    }
    TLookAndFeel::InstallAsDefault();
}

Vst3Host::Vst3Host() = default;

Vst3Host::~Vst3Host() { quit(); }

int Vst3Host::commandLineRun(const std::string& commandLine)
{
    CLog* log = CLog::GetInstance();
    log->Error("description", "Standalone 64 bits");
    const CommandLineOptions options = ParseCommandLine(commandLine);
    mDeadline = options.deadlineSeconds;
    mValgrindTest = options.valgrindTest;
    // Code is taken from the install locations or from the path the user gave, never from the
    // working folder.
    mPluginPath = options.pluginPathGiven ? options.pluginPath : FindInstalledModule();
    if (mPluginPath.empty())
        log->Error("init", "Failed to find ", kModuleFileName);
    return run(mPluginPath);
}

int Vst3Host::run(const std::string& pluginPath)
{
    CLog* log = CLog::GetInstance();
    log->Error("init", ZEM_LOG_IN);
    const std::string folder = GetStateFolder();
    juce::PropertiesFile::Options options;
    // JUCE's reader blocks on a FIFO and recurses per level: a file it cannot take safely is left
    // as it is, and the preferences of this run are not kept.
    const std::string preferencesPath = folder + kPreferencesName;
    std::string refusal;
    const bool usable = IsXmlFileWithinLimits(preferencesPath, refusal);
    if (!usable)
        log->Error("init", "preferences file refused, not read nor written: ", refusal);
    mPreferences = std::make_unique<juce::PropertiesFile>(usable ? juce::File(preferencesPath) : juce::File(), options);
    if (startup(pluginPath) != 0) {
        log->Error("init", "HOST returning -1...");
        return -1;
    }
    if (mWithWindow) {
        InstallLookAndFeel();
        mLookInstalled = true;
        log->Debug("init", "HOST Create HostWindow");
        mWindow = std::make_unique<HostWindow>(kProductName, mPreferences.get());
        log->Debug("init", "HOST setting HostIOManager");
        mWindow->SetIOManager(mIOManager.get());
        log->Debug("init", "HOST Setting Plugin Window");
        mPlugin->SetPluginWindow(mWindow.get());
    }
    if (mValgrindTest || mDeadline > 0) {
        log->Debug("init", "lauching suicide timer ", mDeadline, " sec");
        startTimer(kQuitTimer, mValgrindTest && mDeadline <= 0 ? 0 : mDeadline * kMillisecondsPerSecond);
    }
    return 0;
}

bool Vst3Host::LoadModule(const std::string& pluginPath)
{
    CLog* log = CLog::GetInstance();
    std::string error;
    if (pluginPath.empty() || !mModule.Load(pluginPath, error)) {
        log->Notice("process", "Library not found - Path = ", pluginPath, " ", error);
        log->Error("process", "ERROR : ", pluginPath);
        return false;
    }
    log->Notice("process", "Loaded.");
    mFactory = mModule.CreateFactory();
    if (mFactory == nullptr) {
        log->Error("process", "ERROR : ", pluginPath);
        return false;
    }
    log->Notice("process", "Factory Create Ptr found.");
    return true;
}

int Vst3Host::startup(const std::string& pluginPath)
{
    CLog* log = CLog::GetInstance();
    log->Debug("init", ZEM_LOG_IN);
    if (!LoadModule(pluginPath))
        return 1;
    PClassInfo info{};
    for (int32 i = 0; i < mFactory->countClasses() && mPlugin == nullptr; ++i) {
        if (mFactory->getClassInfo(i, &info) != kResultOk)
            continue;
        if (std::strncmp(info.category, kAudioModuleClass, PClassInfo::kCategorySize) == 0) {
            auto loader = std::make_unique<Vst3PluginLoader>(mFactory, info, static_cast<IHostApplication*>(this));
            mPlugin = std::make_unique<Vst3Plugin>(std::move(loader), &mRunLoop, GetStateFolder());
        }
    }
    if (mPlugin == nullptr) {
        log->Error("init", "HOST no class of category ", kAudioModuleClass);
        return 1;
    }
    mIOManager = std::make_unique<HostIOManager>(mPreferences.get(), mPlugin.get(), std::move(mExtraDeviceTypes));
    if (!mPlugin->isValid())
        return 1;
    if (mIOManager->StartDefault()) {
        log->Debug("init", "On essaye de connecter le processor audio au device audio");
        if (mIOManager->ConnectPlugin())
            log->Error("init", "Processor Connecte au device audio");
        else
            log->Error("init", "Erreur lors de la connection du processor");
    } else {
        log->Error("init", "Impossible de se connecter au device audio");
    }
    log->Error("init", "Initialize du controller");
    // The controller's first edits (its default preset, at the connection) reach the processor
    // before the last states, never after them: audio stops around the restore.
    HostStreamer& streamer = mIOManager->GetStreamer();
    const bool playing = streamer.IsConnected();
    const bool initialised = mPlugin->initController([&] {
        if (playing)
            streamer.DisconnectNow();
    });
    if (playing)
        streamer.ReconnectNow();
    ZEM_ASSERT_LOG_ONLY(initialised, "init", "mPlugin->initController()");
    return 0;
}

void Vst3Host::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId != kQuitTimer)
        return;
    CLog::GetInstance()->Debug("exit", "Suicide callback");
    if (mQuitAction)
        mQuitAction();
    else if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
    CLog::GetInstance()->Debug("exit", "juce application instance quiting");
}

void Vst3Host::quit()
{
    CLog* log = CLog::GetInstance();
    log->Notice("exit", ZEM_LOG_IN);
    stopTimer(kQuitTimer);
    // The editor leaves the window before the window goes, on every quit path.
    if (mPlugin != nullptr)
        mPlugin->DetachView();
    mWindow.reset();
    if (mPreferences != nullptr)
        mPreferences->saveIfNeeded();
    // The audio stops (and the plug-in is deactivated) before the plug-in saves and goes.
    mIOManager.reset();
    mPreferences.reset();
    mPlugin.reset();
    // An editor that left handlers behind must not be called once its module is gone.
    mRunLoop.Clear();
    if (mFactory != nullptr)
        mFactory->release();
    mFactory = nullptr;
    mModule.Unload();
    log->Debug("exit", ZEM_LOG_OUT);
    if (mLookInstalled)
        JuceTessolyLib::TLookAndFeel::ReleaseInstance();
    mLookInstalled = false;
}

tresult PLUGIN_API Vst3Host::getName(Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    UString(name, 128).fromAscii(kHostName);
    return kResultOk;
}

tresult PLUGIN_API Vst3Host::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid)) {
        *obj = static_cast<Vst::IMessage*>(new Vst::HostMessage);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid)) {
        *obj = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList);
        return kResultOk;
    }
    *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API Vst3Host::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IHostApplication)
    QUERY_INTERFACE(iid, obj, IHostApplication::iid, IHostApplication)
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(&mRunLoop);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3Host::addRef() { return static_cast<uint32>(++mRefCount); }

// The application owns the host and deletes it after shutdown; references the plug-in took
// are given back before that.
uint32 PLUGIN_API Vst3Host::release() { return static_cast<uint32>(--mRefCount); }

} // namespace Tessoly::Standalone
