/*
 * Implements the edit controller the host talks to: it builds the parameters from the content
 * description, loads presets and MIDI configurations, and exchanges internal parameter values with
 * the processor as messages. The host initialises it first and connects it to the processor
 * afterwards, which is when the default preset is loaded; terminate drops the views, queued
 * changes and parameters. Messages can arrive on a thread other than the UI thread, so notify
 * queues such values under a mutex and ApplyPendingChanges applies them later on the UI thread.
 * Views belong to the host and are kept here as plain pointers.
 */
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/StartFailure.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Params/InternalParam.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/InternalParamMessage.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/TessolyProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/IBaseView.h"

#include <algorithm>
#include <sys/stat.h>

using namespace Steinberg;

namespace Tessoly {
namespace WrapperLib {

namespace {

// The same name serves two files: the shipped one in the resources folder and the user's copy in
// "tmp/" below the writable folder.
constexpr const char* kMidiConfigFileName = "plugin.prefmidi.xml";

// The content and layout descriptions found for the running module's file name.
std::string FindDescription(const std::string& suffix, const char* what, const char* fileVar, const char* pathVar)
{
    // The module's own file name selects its descriptions: a module file Foo.so looks for Foo.xml
    // and, with the other suffix, Foo_gui.xml. Renaming the module therefore means renaming both
    // files.
    const std::string filename = RemoveExtension(GetFileName(GetModulePath())) + suffix;
    std::string path;
    const bool fileStatus = Resources::GetInstance()->FindFile(filename, path);
    // A missing file does not stop construction. It is logged and reported here, and initialize
    // fails later when the content cannot be loaded.
    if (!fileStatus) {
        CLog::GetInstance()->AssertLogOnly(fileStatus, "fileStatus", __LINE__, CLog::FileName(__FILE__), "description",
                                           "[XML] File not found, unlock and exit.", "\n[LOG] ## ", fileVar, " = ",
                                           filename, "\n[LOG] ## ", pathVar, " = ", path);
        ReportMissingFile(what, filename);
    }
    return path;
}

} // namespace

// Hands the host a new controller whose initial reference passes to the caller. The cast to
// IEditController picks one FUnknown base, as the class inherits several. An exception becomes a
// null result so that it does not cross the plug-in boundary.
FUnknown* BaseController::createInstance(void* /*context*/)
{
    try {
        CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
        return static_cast<IEditController*>(new BaseController());
    } catch (...) {
        CLog::GetInstance()->Error("internal", "could not create instance of controller\n");
        return nullptr;
    }
}

// Locates both descriptions by the module's name; nothing is parsed until initialize and connect.
// FirstCtor runs before the search and is paired with LastDtor at the end of the destructor.
BaseController::BaseController() : mUiThread(std::this_thread::get_id())
{
    CLog::GetInstance()->Debug("init", ZEM_LOG_IN, static_cast<const void*>(this));
    FirstCtor();
    mParamXML = FindDescription(".xml", "the content description", "filename", "mParamXML");
    mGUIXML = FindDescription("_gui.xml", "the layout description", "filename_gui", "mGUIXML");
}

// Takes both paths as given, so there is no search and no report of a missing file at this point.
BaseController::BaseController(const std::string& paramXml, const std::string& guiXml)
    : mParamXML(paramXml), mGUIXML(guiXml), mUiThread(std::this_thread::get_id())
{
    CLog::GetInstance()->Debug("init", ZEM_LOG_IN, static_cast<const void*>(this));
    FirstCtor();
}

BaseController::~BaseController()
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN, static_cast<const void*>(this), " FirstCtorLastDtor::Id ",
                               FirstCtorLastDtor::Id.load());
    ZEM_ASSERT_LOG_ONLY(mPlugView == nullptr, "internal", "PlugView should have been reset in terminate");
    // After a normal terminate this list is already empty. The loop matters when the controller is
    // destroyed without one: views that still exist must let go of their pointer to it.
    for (IBaseView* view : mViews)
        view->DetachController();
    mViews.clear();
    mInternalParameters.clear();
    mPresetManager.reset();
    CLog::GetInstance()->StopThread();
    LastDtor("Last Destructor BaseController");
}

// Compares with the thread id stored by the constructor and overwritten by initialize. It decides
// whether notify applies a value directly and whether ApplyPendingChanges may run.
bool BaseController::OnUiThread() const { return std::this_thread::get_id() == mUiThread; }

// The order of the steps matters: the content is loaded before CreateParameters reads the
// descriptors, and the resources folder is set before the preset and MIDI paths are derived from
// it. A failed step or an exception ends in a result other than kResultOk, with what was built so
// far left in place.
tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    try {
        CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
        CLog::GetInstance()->Error("description", "VST3 64 bits");
        // The initialising thread counts as the UI thread from here on, even if the host
        // constructed the object on another one.
        mUiThread = std::this_thread::get_id();
        const tresult base = EditControllerEx1::initialize(context);
        if (base != kResultOk)
            return base;

        addUnit(new Vst::Unit(STR16("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId));

        ContentLoader loader;
        if (loader.Load(mParamXML) == MultiThreadLoader::kLoadFailed) {
            // An empty path gets no second report here, only the failure result.
            if (!mParamXML.empty())
                ReportUnloadableFile("the content description", mParamXML);
            return kResultFalse;
        }

        CreateParameters();

        // With a description at /a/res/Foo.xml the resources folder is /a/res and the shipped
        // folder /a. Factory presets are then read from /a/preset and the shipped MIDI
        // configuration from /a/res.
        const std::string resources = GetParentFolder(mParamXML);
        CLog::GetInstance()->Error("description", "Set Resources Folder to : ", resources);
        Resources::GetInstance()->SetResourcesFolder(resources);

        // What the instrument ships (factory presets, MIDI configuration) lies beside its content
        // description and is only read; what users write goes below the data folder.
        const std::string shipped = GetParentFolder(resources);
        mPresetManager = std::make_unique<PresetManager>(static_cast<IParametersModifier*>(this));
        // Both roots are set before Refresh so that it works on the final folders. User presets go
        // to the writable folder, factory presets stay in the shipped one.
        mPresetManager->SetPresetRoot(WritableFolder() + "preset");
        mPresetManager->SetFactoryPresetRoot(shipped + "/preset");
        mPresetManager->Refresh();

        LoadMidiConfigurations();

        // The content description must provide this parameter. Without it initialisation fails,
        // although presets and MIDI configurations are already loaded.
        InternalParam* changed = FindInternalParam(InternalParamIds::kParamIdMidiAssignmentChanged);
        if (changed == nullptr) {
            CLog::GetInstance()->Error(
                "internal",
                "The parameter kParamIdMidiAssignmentChanged could not be retrieved. param file = ", mParamXML);
            return kResultFalse;
        }
        changed->SetValue(ParamValue::FromFloat(-1.f), kNotifyRefresh);
        CLog::GetInstance()->Debug("init", ZEM_LOG_OUT);
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "internal", e.what());
    } catch (...) {
        CLog::GetInstance()->AssertLogOnly(false, "false", __LINE__, CLog::FileName(__FILE__), "internal");
    }
    return kResultFalse;
}

// Turns the descriptors into two separate sets: internal parameters, owned by this class and
// exchanged as messages, and VST parameters, which go into the base class's container and are
// visible to the host.
void BaseController::CreateParameters()
{
    mInternalParameters.clear();
    ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    for (uint32_t i = 0; i < descriptors->GetInternalParamCount(); ++i) {
        // Descriptors are looked up by id, not by position, so the running index is first
        // converted into the internal id range. VST parameters below need no conversion, since
        // their id is the index itself.
        const uint32_t id = InternalParamIds::MakeInternalId(i);
        const ParameterDescriptor& desc = descriptors->GetDescriptor(id);
        // Only logged: the parameter is still created from what the descriptor holds.
        if (!desc.IsInitialised())
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "descriptor is not initialized");
        ParamValue value;
        if (desc.mDataType == ParameterDescriptors::kDataTypeFloat) {
            value.SetFloat(desc.mDefaultValNorm);
        } else if (desc.mDataType == ParameterDescriptors::kDataTypeData) {
            // Without default data the value stays as constructed, and the parameter is created
            // all the same.
            ZEM_ASSERT_LOG_ONLY(desc.mDefaultData != nullptr, "internal");
            if (desc.mDefaultData != nullptr)
                value.Set(desc.mDefaultData->data(), ParamValue::kTypeData, desc.mDefaultData->size());
        } else {
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "strange error");
        }
        mInternalParameters.push_back(
            std::make_unique<InternalParam>(id, desc.mIsDiscrete, desc.mName, value, desc.mItemTexts));
    }
    for (uint32_t i = 0; i < descriptors->GetVstParamCount(); ++i) {
        const ParameterDescriptor& desc = descriptors->GetDescriptor(i);
        if (!desc.IsInitialised())
            CLog::GetInstance()->Error("internal", ZEM_LOG_LOCATION, "descriptor is not initialized");
        // The container takes over the reference of the new object, so it is not deleted here.
        parameters.addParameter(new VstParam(i, desc.mIsDiscrete, desc.mName, desc.ShownUnit(), desc.mDefaultValNorm,
                                             desc.mHostFlags, desc.mItemTexts, desc.mVstUnitId, desc.mMapping));
    }
}

// Tells whether a MIDI controller may be assigned to a parameter. The helper parameters for MIDI
// controllers start at firstHelper and are excluded: if that is 100, id 99 is accepted and 100
// refused. A negative firstHelper means there are none, and only the parameter count limits the
// id.
bool BaseController::IsAssignableParamId(int32_t id) const
{
    if (id < 0)
        return false;
    const ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    const int32_t firstHelper = descriptors->GetFirstMIDICCHelperVstIndex();
    if (firstHelper >= 0 && id >= firstHelper)
        return false;
    return static_cast<uint32_t>(id) < descriptors->GetVstParamCount();
}

// Callers append a name directly, so the result needs a trailing slash. The fallback adds it
// (/a/res gives /a/); the user folder is returned as it comes.
std::string BaseController::WritableFolder() const
{
    const std::string user = Resources::GetInstance()->GetUserFolder();
    // Without a data folder the shipped folder is all there is.
    return user.empty() ? GetParentFolder(Resources::GetInstance()->GetResourcesFolder()) + "/" : user;
}

std::string BaseController::UserMidiConfigPath() const { return WritableFolder() + "tmp/" + kMidiConfigFileName; }

void BaseController::LoadMidiConfigurations()
{
    // Installed before the files are read, so that the check is in place while their assignments
    // are loaded.
    SetParamIdValidator([this](int32_t id) { return IsAssignableParamId(id); });
    LoadMIDIConfigs(Resources::GetInstance()->GetResourcesFolder() + "/" + kMidiConfigFileName);
    // The user's copy is read second: its configurations replace those of the same names. A
    // broken one is logged by the loader and counts as absent.
    const std::string user = UserMidiConfigPath();
    struct stat info {};
    // The stat call separates an absent user copy, which is normal and stays silent, from one that
    // exists but cannot be loaded, which is logged.
    if (::stat(user.c_str(), &info) == 0 && !LoadMIDIConfigs(user))
        CLog::GetInstance()->Error("midi", ZEM_LOG_LOCATION, "user midi configuration ignored: ", user);
}

// Joins the controller to the processor, then publishes the MIDI mapping and loads the default
// preset named in the layout description. The host gets the base class's result whatever happens
// afterwards: a missing layout or preset is no connection error.
tresult PLUGIN_API BaseController::connect(Vst::IConnectionPoint* other)
{
    CLog::GetInstance()->Debug("init", "BaseController connect()\n");
    // Comes first because the base class stores the peer here, and sendMessage needs it.
    const tresult result = EditControllerEx1::connect(other);
    try {
        PublishMidiMapping();
        // The manager exists only between a successful part of initialize and terminate; without
        // it there is no preset to load.
        if (!mPresetManager)
            return result;
        // Document and buffer are declared outside the inner try because root and its nodes are
        // used after it and must not outlive them.
        XmlDocumentHandle document(new XmlDocument());
        std::string buffer;
        const XmlNode* root = nullptr;
        try {
            // A read error is turned into a null root, so an unreadable layout file takes the same
            // path as a missing one.
            root = ReadXmlFileRoot(mGUIXML, document, buffer);
        } catch (const std::exception&) {
            root = nullptr;
        }
        if (root == nullptr) {
            CLog::GetInstance()->Error("description", "GUI XML file not found for default preset initialization ",
                                       mGUIXML);
            return result;
        }
        const XmlNode* node = root->first_node("default_preset");
        if (node == nullptr) {
            CLog::GetInstance()->Error("description",
                                       "No default preset specified (Node default_preset, Attribute bank and preset)");
            return result;
        }
        const XmlAttribute* bank = node->first_attribute("bank");
        const XmlAttribute* preset = node->first_attribute("preset");
        // Both pointers are dereferenced below without another test, so the code relies on these
        // checks to leave the block when an attribute is missing.
        TESSOLY_CHECK_REQUIRED_ATTRIBUTE(bank, "bank");
        TESSOLY_CHECK_REQUIRED_ATTRIBUTE(preset, "preset");
        JuceTessolyLib::PresetData found;
        // A preset that is not in the list is passed over silently, and the parameters keep their
        // current values.
        if (mPresetManager->GetPresetList().Find(bank->value(), preset->value(), found))
            mPresetManager->Load(found);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("description", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("description", "unknown exception while loading the default preset");
    }
    return result;
}

tresult PLUGIN_API BaseController::disconnect(Vst::IConnectionPoint* other)
{
    CLog::GetInstance()->Debug("exit", "BaseController::disconnect()\n");
    try {
        return EditControllerEx1::disconnect(other);
    } catch (...) {
        return kResultFalse;
    }
}

// Offers the message to three readers in turn: the MIDI mapping, the internal parameters, then the
// base class. An internal parameter message counts as handled once it is decoded, even if its
// value is queued or later refused.
tresult PLUGIN_API BaseController::notify(Vst::IMessage* message)
{
    if (message == nullptr) {
        CLog::GetInstance()->Error("message", "input message ptr is null");
        return kResultFalse;
    }
    tresult result = kResultFalse;
    try {
        if (ReceiveMidiMappingMessage(message))
            return kResultOk;
        uint32_t id = 0;
        uint32_t size = 0;
        const void* data = nullptr;
        const bool ours = ReadInternalParamMessage(message, id, data, size);
        if (ours) {
            CLog::GetInstance()->Debug("parameters", "BaseController::Apply internal parameter ", id);
            if (OnUiThread()) {
                // Older queued values go first. Otherwise a stale value of the same parameter
                // could be applied after this newer one and overwrite it.
                ApplyPendingChanges();
                ApplyInternalParameter(data, size, id);
            } else {
                // The processor's working thread: the value waits for the UI thread.
                PendingChange change{PendingChange::Kind::kInternalValue, id, 0.0, {}};
                // The bytes belong to the message and may vanish when notify returns, so the queue
                // keeps its own copy. Null data leaves the copy empty, which ApplyPendingChanges
                // turns back into null.
                if (data != nullptr)
                    change.mBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
                Queue(std::move(change));
            }
            result = kResultOk;
        } else {
            result = EditControllerEx1::notify(message);
        }
    } catch (...) {
        CLog::GetInstance()->Error("message", "exception when sending message");
        result = kResultFalse;
    }
    if (result != kResultOk)
        CLog::GetInstance()->Error("message", "could not convert message");
    return result;
}

// Adds a change, or overwrites the waiting one of the same kind and id. An overwritten entry keeps
// its old place: A=1, B=2, A=3 is applied as A=3, then B=2, so order holds only between first
// arrivals.
void BaseController::Queue(PendingChange change)
{
    std::lock_guard<std::mutex> lock(mPendingMutex);
    // Only the newest value of a parameter matters; keep the queue from growing without bound.
    for (PendingChange& p : mPending)
        if (p.mKind == change.mKind && p.mId == change.mId) {
            // The flag needs no update here: list and flag change together under the mutex, so a
            // waiting entry means it is already set.
            p = std::move(change);
            return;
        }
    mPending.push_back(std::move(change));
    mHasPending.store(true, std::memory_order_release);
}

// Applies queued changes on the UI thread. On another thread it does nothing and leaves the queue
// for a later call.
void BaseController::ApplyPendingChanges()
{
    // The atomic flag lets frequent calls return without taking the mutex when nothing waits.
    if (!mHasPending.load(std::memory_order_acquire) || !OnUiThread())
        return;
    std::vector<PendingChange> pending;
    {
        std::lock_guard<std::mutex> lock(mPendingMutex);
        // Swapping keeps the lock short and lets the changes be applied without it, so code
        // reached from there can call Queue without deadlock. Such new entries wait for the next
        // call.
        pending.swap(mPending);
        mHasPending.store(false, std::memory_order_release);
    }
    for (const PendingChange& p : pending) {
        // The kind decides how mId is read. For kMidiMoved it packs two numbers as second * 128 +
        // first: 263 gives 7 and 2. Whoever queues such a change must pack it the same way.
        if (p.mKind == PendingChange::Kind::kInternalValue)
            ApplyInternalParameter(p.mBytes.empty() ? nullptr : p.mBytes.data(), static_cast<uint32_t>(p.mBytes.size()),
                                   p.mId);
        else if (p.mKind == PendingChange::Kind::kMidiMoved)
            MIDICCAssignmentParamChanged(static_cast<int32_t>(p.mId % 128), static_cast<int32_t>(p.mId / 128));
        else
            setParamNormalized(p.mId, p.mValue);
    }
}

// Sends one internal value to the processor. True means the peer accepted the message; each
// refusal is logged with the parameter's index.
bool BaseController::SendInternalParamToProcessor(const void* data, uint32_t size, uint32_t id)
{
    const uint32_t index = InternalParamIds::GetParamIndex(id);
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(id);
    if (!desc.IsInitialised()) {
        CLog::GetInstance()->Error("description", "paramid descriptor not found - idx = ", index);
        return false;
    }
    // The size must match the descriptor exactly: with an mDataSize of 4, a block of 8 bytes is
    // refused, not cut.
    if (data == nullptr || static_cast<int64_t>(size) != desc.mDataSize) {
        CLog::GetInstance()->Error("description", "incoherent datasizeof no data - idx = ", index);
        return false;
    }
    // A missing flag is only logged; the message is still sent.
    if (!desc.HasStorageFlag(kTransmittedToProcessor))
        CLog::GetInstance()->Error("message", "this message should not be send to the processor - idx = ", index);
    // The allocated message already carries a reference, which owned takes over without adding
    // another, so it is released on every return below.
    IPtr<Vst::IMessage> message = owned(allocateMessage());
    if (!message) {
        CLog::GetInstance()->Error("message", "could not allocate msg - idx = ", index);
        return false;
    }
    if (!WriteInternalParamMessage(id, data, size, message)) {
        CLog::GetInstance()->Error("message", "could not convert data to steinberg msg - idx = ", index);
        return false;
    }
    if (sendMessage(message) != kResultOk) {
        CLog::GetInstance()->Error("message", "could not send steinberg msg - idx = ", index);
        return false;
    }
    return true;
}

// Stores a value received as raw bytes in the internal parameter. False means the data, id or type
// was refused; an id without a parameter object is logged but still returns true.
bool BaseController::ApplyInternalParameter(const void* data, uint32_t size, uint32_t inId)
{
    if (data == nullptr) {
        CLog::GetInstance()->Error("internal", "feedback data parameter of applyprocessing feedback is null");
        return false;
    }
    if (!InternalParamIds::IsInternalParam(inId)) {
        CLog::GetInstance()->Error("process", "could not apply processing feedback");
        return false;
    }
    const ParameterDescriptor& desc = ParameterDescriptors::GetInstance()->GetDescriptor(inId);
    ParamValue value;
    // A float uses the first 4 bytes and ignores the rest; fewer than 4 end in the error branch. A
    // data block is taken at whatever size it arrives.
    if (desc.mDataType == ParameterDescriptors::kDataTypeFloat && size >= 4) {
        value.Set(data, ParamValue::kTypeFloat, 4);
    } else if (desc.mDataType == ParameterDescriptors::kDataTypeData) {
        value.Set(data, ParamValue::kTypeData, size);
    } else {
        CLog::GetInstance()->Error("process", "could not apply processing feedback");
        return false;
    }
    if (InternalParam* param = FindInternalParam(inId))
        param->SetValue(value, kNotifyRefresh);
    else
        CLog::GetInstance()->Error("process", "can' t apply param ", ZEM_LOG_VALUE(inId),
                                   " as parameter is not found ");
    return true;
}

namespace {
// The view's initial rectangle; the view sizes itself from its layout.
constexpr int32 kInitialViewWidth = 600;
constexpr int32 kInitialViewHeight = 300;

// Shared by all controllers of the module. While it is null, createView returns no view.
BaseController::ViewFactory sViewFactory = nullptr;
} // namespace

void BaseController::SetViewFactory(ViewFactory factory) { sViewFactory = factory; }

// Builds a view through the registered factory and hands it to the host; the view name is ignored.
// A missing factory, a null result and an exception all lead to a null return.
IPlugView* PLUGIN_API BaseController::createView(FIDString /*name*/)
{
    CLog::GetInstance()->Debug("init", ZEM_LOG_IN);
    // Waiting values are applied first, so that the new view starts from current parameters.
    ApplyPendingChanges();
    IBaseView* view = nullptr;
    try {
        if (sViewFactory != nullptr)
            view = sViewFactory(*this, ViewRect(0, 0, kInitialViewWidth, kInitialViewHeight), mGUIXML);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("internal", "exception catched when creating view :", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("internal", "non std exception catched when creating view");
    }
    if (view == nullptr) {
        CLog::GetInstance()->Error("gui", "gui not loaded");
        return nullptr;
    }
    AddView(view);
    return view;
}

// Records a view once, even if it is added twice, and makes it the current one for dialogs and the
// about panel.
void BaseController::AddView(IBaseView* view)
{
    if (view == nullptr)
        return;
    if (std::find(mViews.begin(), mViews.end(), view) == mViews.end())
        mViews.push_back(view);
    mPlugView = view;
}

tresult PLUGIN_API BaseController::openHelp(TBool /*onlyCheck*/) { return kResultFalse; }

tresult PLUGIN_API BaseController::openAboutBox(TBool onlyCheck)
{
    // With onlyCheck set the host merely asks whether an about box exists, so nothing may open.
    if (!onlyCheck && mPlugView != nullptr)
        mPlugView->ShowAboutPanel();
    return kResultOk;
}

// Attaching and removing change no state; views are tracked by AddView and editorDestroyed alone.
void BaseController::editorAttached(Vst::EditorView* /*view*/) { CLog::GetInstance()->Debug("init", ZEM_LOG_IN); }

void BaseController::editorRemoved(Vst::EditorView* /*view*/) { CLog::GetInstance()->Debug("exit", ZEM_LOG_IN); }

// Forgets a view. If it was the current one, the most recently added remaining view takes over:
// with A and B opened in that order, destroying B makes A current, while destroying A leaves B.
void BaseController::editorDestroyed(IBaseView* view)
{
    CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
    if (view == nullptr)
        CLog::GetInstance()->Error("gui", "inView is null");
    mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
    // Also the way out for a view destroyed after terminate, which has already cleared the
    // pointer.
    if (mPlugView == nullptr) {
        CLog::GetInstance()->Error("gui", "mPlugView already destroyed and null");
        return;
    }
    if (view == nullptr)
        CLog::GetInstance()->Warning("gui", "mPlugView != null but inView == null -> we delete mPlugView anyway");
    if (view == nullptr || view == mPlugView)
        mPlugView = mViews.empty() ? nullptr : mViews.back();
    CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
}

// Reaches the current view only; with no view open the request is dropped. Closing works the same
// way.
void BaseController::OpenMidiAssignDialog(uint32_t id, void* context)
{
    if (mPlugView != nullptr)
        mPlugView->OpenMidiAssignDialog(id, context);
}

void BaseController::CloseMidiAssignDialog()
{
    if (mPlugView != nullptr)
        mPlugView->CloseMidiAssignDialog();
}

// The index map refers to positions in programLists, so the containers have to be emptied
// together.
void BaseController::RemoveAllUnits()
{
    units.clear();
    programLists.clear();
    programIndexMap.clear();
}

// Views are detached first, while the parameters they may refer to still exist. The preset manager
// goes before the parameters, and the base class is terminated last.
tresult PLUGIN_API BaseController::terminate()
{
    try {
        CLog::GetInstance()->Debug("exit", ZEM_LOG_IN);
        // The host owns the views: they are only told that the controller is gone.
        for (IBaseView* view : mViews)
            view->DetachController();
        mViews.clear();
        mPlugView = nullptr;
        {
            // The lock is needed because another thread may still be queuing a value through
            // notify.
            std::lock_guard<std::mutex> lock(mPendingMutex);
            mPending.clear();
            mHasPending.store(false);
        }
        mPresetManager.reset();
        mInternalParameters.clear();
        CLog::GetInstance()->Debug("exit", ZEM_LOG_OUT);
        return EditControllerEx1::terminate();
    } catch (...) {
        CLog::GetInstance()->Error("internal", "could not terminate");
        return kResultFalse;
    }
}

} // namespace WrapperLib
} // namespace Tessoly
