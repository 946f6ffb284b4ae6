/*
 * Starts an instrument from a VST3 module as a program of its own, and takes it down again.
 * Control runs from commandLineRun, which settles the options and the module path, to run, which
 * takes the state folder and opens the preferences, to startup, which loads the module, creates
 * the plug-in and connects it to audio; run then adds the window. quit undoes this in an order set
 * by who holds pointers to whom, and the destructor calls it too, so it must stand being called
 * twice. Meanwhile the plug-in calls back through the host-application methods at the end to get
 * messages and attribute lists.
 */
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

#include <atomic>
#include <cstring>
#include <unistd.h>

using namespace Steinberg;

namespace Tessoly::Standalone {

namespace {
const char* const kHostName = "Standalone Tessoly";
const char* const kLayoutSuffix = "_gui.xml";
const char* const kAudioModuleClass = "Audio Module Class";
constexpr int kMillisecondsPerSecond = 1000;

// The SDK's message with a reference count of its own: the SDK's release returns the count read
// again after its decrement, when another thread's release may already have deleted the message
// (the plug-in's working thread and this host's message thread both release messages).
class HostMessage final : public Vst::HostMessage {
public:
    // fetch_add gives the count before the addition, so one is added to report the new count.
    uint32 PLUGIN_API addRef() override { return mReferences.fetch_add(1) + 1; }
    uint32 PLUGIN_API release() override
    {
        // The decision to delete rests on the value this very decrement produced. With a count of
        // 2 and two threads releasing, one gets 1 and the other gets 0, so exactly one of them
        // deletes.
        const uint32 left = mReferences.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        // A local copy is returned because the object, and its counter with it, may be gone by
        // now.
        return left;
    }

private:
    // Begins at one, which is the reference createInstance hands to its caller without a further
    // addRef.
    std::atomic<uint32> mReferences{1};
};
} // namespace

juce::String buildSystemReport()
{
    using S = juce::SystemStats;
    using F = juce::File;
    // Gives a juce::String and not a plain literal, so that the + signs below join text.
    auto yesNo = [](bool b) { return juce::String(b ? "yes" : "no"); };
    return "Time and date: " + juce::Time::getCurrentTime().toString(true, true) +
           "\nOperating system: " + S::getOperatingSystemName() + "\nCPU vendor: " + S::getCpuVendor() +
           "\nCPU speed: " + juce::String(S::getCpuSpeedInMegahertz()) + "MHz\n" +
           "\nNumber of CPUs: " + juce::String(S::getNumCpus()) + "\nCPU has MMX: " + yesNo(S::hasMMX()) +
           "\nCPU has SSE: " + yesNo(S::hasSSE()) + "\nCPU has SSE2: " + yesNo(S::hasSSE2()) +
           "\nCPU has 3DNOW: " + yesNo(S::has3DNow()) +
           "\nMemory size: " + juce::String(S::getMemorySizeInMegabytes()) + "MB\n" +
           "Current executable file: " + F::getSpecialLocation(F::currentExecutableFile).getFullPathName() +
           "\nCurrent application file: " + F::getSpecialLocation(F::currentApplicationFile).getFullPathName() +
           "\nUser home directory: " + F::getSpecialLocation(F::userHomeDirectory).getFullPathName() +
           "\nUser documents directory: " + F::getSpecialLocation(F::userDocumentsDirectory).getFullPathName() +
           "\nUser application data directory: " +
           F::getSpecialLocation(F::userApplicationDataDirectory).getFullPathName() +
           "\nCommon application data directory: " +
           F::getSpecialLocation(F::commonApplicationDataDirectory).getFullPathName() +
           "\nTemp directory: " + F::getSpecialLocation(F::tempDirectory).getFullPathName() + "\n\n";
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
            XmlDocumentHandle document = std::make_unique<XmlDocument>();
            std::string buffer;
            // The document and the buffer belong to this scope, so they outlive every use of root,
            // up to the end of InitFromLayout.
            XmlNode* root = ReadXmlFileRoot(path, document, buffer);
            TESSOLY_CHECK_REQUIRED_NODE(root, "rootnode");
            TESSOLY_CHECK_REQUIRED_NODE(root->first_node("lookandfeel"), "lookandfeel");
            TLookAndFeel::GetInstance()->InitFromLayout(root);
            log->Notice("gui", "[XML] Standalone : look loaded from ", path);
        } catch (const std::exception& e) {
            log->Error("gui", "[XML] Error on parse file ", path, " ", e.what());
        }
    }
    // Reached whether the description was found, missing or failed with a standard exception, so
    // start-up never stops for want of a look.
    TLookAndFeel::InstallAsDefault();
}

Vst3Host::Vst3Host() = default;

// The lock on the state folder is closed after quit, because quit destroys the plug-in and that is
// when the last states are written. Closing it earlier would let a second copy take the folder
// during that save.
Vst3Host::~Vst3Host()
{
    quit();
    if (mStateLock >= 0)
        ::close(mStateLock);
}

// Turns the command line into a started host or an exit status. Each failure leaves its reason in
// mStartError and in the log before it returns.
int Vst3Host::commandLineRun(const std::string& commandLine)
{
    CLog* log = CLog::GetInstance();
    log->Error("description", "Standalone 64 bits");
    const CommandLineOptions options = ParseCommandLine(commandLine);
    if (!options.error.empty()) {
        mStartError = options.error;
        log->Error("init", "HOST ", options.error);
        return kExitUsage;
    }
    // Stored before run is called, since run arms the quit timer from these two values.
    mDeadline = options.deadlineSeconds;
    mValgrindTest = options.valgrindTest;
    // Code is taken from the install locations or from the path the user gave, never from the
    // working folder.
    if (options.pluginPathGiven && options.pluginPath.empty()) {
        // An option given with an empty path is an error of its own; it does not fall back to the
        // installed module, which might not be the one the user meant.
        mStartError = "--plugin-path was given no path";
        log->Error("init", "HOST ", mStartError);
        return kExitStartFailed;
    }
    mPluginPath = options.pluginPathGiven ? options.pluginPath : FindInstalledModule();
    if (mPluginPath.empty()) {
        // The message lists each folder searched, so that the user can see where the module was
        // expected.
        std::string searched;
        for (const std::string& folder : GetModuleSearchFolders())
            searched += "\n  " + folder + "/" + kModuleFileName;
        mStartError = std::string("cannot find the plug-in module ") + kModuleFileName + "; looked for:" + searched;
        log->Error("init", "HOST ", mStartError);
        return kExitStartFailed;
    }
    if (run(mPluginPath) != 0) {
        // run and startup usually leave a more exact reason; the general one fills in only when
        // they left none.
        if (mStartError.empty())
            mStartError = "cannot start the plug-in of " + mPluginPath;
        return kExitStartFailed;
    }
    return kExitOk;
}

// The preferences file of the state folder; a second copy of the program reads it into memory
// and never writes it.
void Vst3Host::OpenPreferences(const std::string& folder)
{
    CLog* log = CLog::GetInstance();
    juce::PropertiesFile::Options options;
    // JUCE's reader blocks on a FIFO and recurses per level: a file it cannot take safely is left
    // as it is, and the preferences of this run are not kept.
    const std::string preferencesPath = folder + kPreferencesName;
    std::string refusal;
    const bool usable = IsXmlFileWithinLimits(preferencesPath, refusal);
    if (!usable)
        log->Error("init", "preferences file refused, not read nor written: ", refusal);
    // An empty juce::File gives a PropertiesFile with nothing behind it: the preferences work in
    // memory and are not kept.
    const juce::File file = usable ? juce::File(preferencesPath) : juce::File();
    // Covers two cases with one line: a copy that saves gets the real file, and a refused file
    // gives the empty one chosen above. What remains below is a copy that may read but not write.
    if (mSaving || !usable) {
        mPreferences = std::make_unique<juce::PropertiesFile>(file, options);
        return;
    }
    juce::PropertiesFile onDisk(file, options);
    // The values are copied into an object without a file, so a later saveIfNeeded in this copy
    // cannot touch the file that the other copy owns.
    mPreferences = std::make_unique<juce::PropertiesFile>(juce::File(), options);
    mPreferences->addAllPropertiesFrom(onDisk);
}

int Vst3Host::run(const std::string& pluginPath)
{
    CLog* log = CLog::GetInstance();
    log->Error("init", ZEM_LOG_IN);
    const std::string folder = GetStateFolder();
    // The lock is taken once and kept if run is called again. With no state folder there is
    // nothing to lock and mSaving stays as it is; the plug-in turns its own saving off for an
    // empty folder.
    if (mStateLock < 0 && !folder.empty()) {
        mStateLock = LockStateFolder(folder);
        mSaving = mStateLock != kStateFolderTaken;
        if (!mSaving)
            log->Error("init", "HOST another copy of the program uses ", folder, ": this copy saves nothing");
    }
    // Must come before startup, which passes the preferences to the device manager as a plain
    // pointer.
    OpenPreferences(folder);
    // What startup created before it failed is not undone here; quit or the destructor does that.
    if (startup(pluginPath) != 0) {
        log->Error("init", "HOST returning -1...");
        return -1;
    }
    if (mWithWindow) {
        InstallLookAndFeel();
        // Tells quit that there is an instance to release; without a window none is installed.
        mLookInstalled = true;
        log->Debug("init", "HOST Create HostWindow");
        mWindow = std::make_unique<HostWindow>(kProductName, mPreferences.get());
        if (!mSaving)
            mWindow->SetNotSaving();
        log->Debug("init", "HOST setting HostIOManager");
        mWindow->SetIOManager(mIOManager.get());
        log->Debug("init", "HOST Setting Plugin Window");
        // Comes last because the plug-in asks the window for its native handle and attaches its
        // editor to it at once.
        mPlugin->SetPluginWindow(mWindow.get());
    }
    if (mValgrindTest || mDeadline > 0) {
        log->Debug("init", "lauching suicide timer ", mDeadline, " sec");
        // A deadline of 5 gives 5000 ms. A valgrind run without a deadline gives 0, so the program
        // quits as soon as the message loop gets to the timer; with a deadline of 5 it also waits
        // 5000 ms.
        startTimer(kQuitTimer, mValgrindTest && mDeadline <= 0 ? 0 : mDeadline * kMillisecondsPerSecond);
    }
    return 0;
}

// Loads the module and gets its factory, with a separate reason for an empty path, a failed load
// and a missing factory. The factory pointer alone then decides between success and failure.
bool Vst3Host::LoadModule(const std::string& pluginPath)
{
    CLog* log = CLog::GetInstance();
    std::string error;
    if (pluginPath.empty()) {
        mStartError = "--plugin-path was given no path";
    } else if (!mModule.Load(pluginPath, error)) {
        mStartError = "cannot load the plug-in module " + pluginPath + ": " + error;
    } else {
        // The host keeps this reference until quit, which gives it back before the module is
        // unloaded.
        mFactory = mModule.CreateFactory();
        if (mFactory == nullptr)
            mStartError = "the plug-in module " + pluginPath + " gives no factory";
    }
    if (mFactory == nullptr) {
        log->Error("process", "HOST ", mStartError);
        return false;
    }
    log->Notice("process", "Loaded.");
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
    // The first audio class wins: the loop ends once a plug-in object exists. A class whose
    // description cannot be read is skipped.
    for (int32 i = 0; i < mFactory->countClasses() && mPlugin == nullptr; ++i) {
        if (mFactory->getClassInfo(i, &info) != kResultOk)
            continue;
        // The category is an array of fixed size, so the comparison is bounded by that size.
        if (std::strncmp(info.category, kAudioModuleClass, PClassInfo::kCategorySize) == 0) {
            auto loader = std::make_unique<Vst3PluginLoader>(mFactory, info, static_cast<IHostApplication*>(this));
            mPlugin = std::make_unique<Vst3Plugin>(std::move(loader), &mRunLoop, GetStateFolder(), mSaving);
        }
    }
    if (mPlugin == nullptr) {
        mStartError = "the plug-in module " + pluginPath + " holds no instrument (no class of category \"" +
                      kAudioModuleClass + "\")";
        log->Error("init", "HOST ", mStartError);
        return 1;
    }
    // The extra device types and MIDI inputs are moved out of the host here, so they serve one
    // start-up only. The manager keeps plain pointers to the preferences and the plug-in, which
    // must both outlive it.
    mIOManager = std::make_unique<HostIOManager>(mPreferences.get(), mPlugin.get(), std::move(mExtraDeviceTypes),
                                                 std::move(mMidiInputs));
    // The plug-in object exists even when its component or controller could not be made, so a
    // non-null pointer is not enough.
    if (!mPlugin->isValid()) {
        mStartError = "the instrument of " + pluginPath + " could not be created (see the log)";
        return 1;
    }
    // Failing to open or connect a device is logged and no more: the instrument still starts,
    // without sound.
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
    // Remembered now, because audio is to be started again afterwards only if it was running
    // before.
    const bool playing = streamer.IsConnected();
    // The callback runs inside initController, after the two sides are connected and before the
    // saved states are applied.
    const bool initialised = mPlugin->initController([&] {
        if (playing)
            streamer.DisconnectNow();
    });
    if (playing)
        streamer.ReconnectNow();
    // A controller that is not fully connected is logged but does not fail the start-up.
    ZEM_ASSERT_LOG_ONLY(initialised, "init", "mPlugin->initController()");
    return 0;
}

void Vst3Host::timerCallback(int timerId)
{
    // JUCE timers repeat until stopped; stopping first makes this one fire once, even if the quit
    // action takes long.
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

// Safe to repeat is part of the contract: every pointer is tested or reset and the flag at the end
// is cleared, so a second call finds nothing to do.
void Vst3Host::quit()
{
    CLog* log = CLog::GetInstance();
    log->Notice("exit", ZEM_LOG_IN);
    stopTimer(kQuitTimer);
    // The editor leaves the window before the window goes, on every quit path.
    if (mPlugin != nullptr)
        mPlugin->DetachView();
    // The window was given the preferences as a plain pointer, so it goes before they are saved
    // and destroyed.
    mWindow.reset();
    if (mPreferences != nullptr)
        mPreferences->saveIfNeeded();
    // The audio stops (and the plug-in is deactivated) before the plug-in saves and goes.
    mIOManager.reset();
    mPreferences.reset();
    // Runs the plug-in's destructor, which calls into the module to take the states; the module
    // must still be loaded.
    mPlugin.reset();
    // An editor that left handlers behind must not be called once its module is gone.
    mRunLoop.Clear();
    // The factory's code lives in the module, so its release has to come before the unload.
    if (mFactory != nullptr)
        mFactory->release();
    mFactory = nullptr;
    mModule.Unload();
    log->Debug("exit", ZEM_LOG_OUT);
    // Waits until the window is gone, because the window draws with this look.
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
    // Both ids must name the same interface. The caller receives the new object's first reference
    // and has to release it.
    if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid) && FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid)) {
        *obj = static_cast<Vst::IMessage*>(new HostMessage);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid) &&
        FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid)) {
        *obj = static_cast<Vst::IAttributeList*>(new Vst::HostAttributeList);
        return kResultOk;
    }
    *obj = nullptr;
    // For a pair that is not offered, the output is cleared so that the caller cannot use a stale
    // pointer.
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
