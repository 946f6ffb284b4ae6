#include "standalonevst3/src/Vst3Plugin.h"

#include "standalonevst3/src/HostPaths.h"
#include "standalonevst3/src/StateFiles.h"
#include "standalonevst3/src/Vst3ConnectionPointProxy.h"
#include "standalonevst3/src/Vst3PluginLoader.h"

#include "basictools/CLog.h"
#include "basictools/RegularFile.h"
#include "platform/vst3/host/BoundedMemoryStream.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <juce_events/juce_events.h>


using namespace Steinberg;
using Tessoly::Vst3::Host::BoundedMemoryStream;

namespace Tessoly::Standalone {

namespace {
const char* const kViewName = "Zem V";
}

class Vst3Plugin::PumpTimer : public juce::Timer {
public:
    explicit PumpTimer(Vst3Plugin& owner) : mOwner(owner) {}
    ~PumpTimer() override { stopTimer(); }
    void timerCallback() override
    {
        try {
            mOwner.processParameterMessages();
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error("message", "HOST exception in the message pump: ", e.what());
        } catch (...) {
            CLog::GetInstance()->Error("message", "HOST exception in the message pump");
        }
    }

private:
    Vst3Plugin& mOwner;
};

Vst3Plugin::Vst3Plugin(std::unique_ptr<Vst3PluginLoader> loader, Linux::IRunLoop* runLoop, std::string stateFolder)
    : mLoader(std::move(loader)), mRunLoop(runLoop), mStateFolder(std::move(stateFolder)),
      mStateBuffer(static_cast<size_t>(kStateBufferSize))
{
    for (auto& m : mMidiMapping)
        m.store(Vst::kNoParamId, std::memory_order_relaxed);
    for (auto& v : mMidiValue)
        v.store(0.f, std::memory_order_relaxed);
    for (auto& p : mMidiPending)
        p.store(false, std::memory_order_relaxed);
    mPump = std::make_unique<PumpTimer>(*this);

    mProcessor = mLoader->getComponent();
    mController = mLoader->getController();
    if (mProcessor == nullptr || mController == nullptr) {
        mProcessor = nullptr;
        mController = nullptr;
        return;
    }
    void* processor = nullptr;
    if (mProcessor->queryInterface(Vst::IAudioProcessor::iid, &processor) == kResultOk)
        mAudioProcessor = static_cast<Vst::IAudioProcessor*>(processor);
    mHandler = new Vst3PluginHandler(mController->getParameterCount());
    mHandler->SetMidiMappingChanged([this] { RefreshMidiMapping(); });
    if (mProcessor->getBusCount(Vst::kAudio, Vst::kInput) > 0)
        mProcessor->activateBus(Vst::kAudio, Vst::kInput, 0, true);
    if (mProcessor->getBusCount(Vst::kEvent, Vst::kInput) > 0)
        mProcessor->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    if (mProcessor->getBusCount(Vst::kAudio, Vst::kOutput) > 0)
        mProcessor->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
}

Vst3Plugin::~Vst3Plugin()
{
    CLog* log = CLog::GetInstance();
    log->Debug("exit", ZEM_LOG_IN);
    mPump.reset();
    DetachView();
    if (isValid()) {
        // What the pump had not delivered yet still reaches its side before the save.
        processParameterMessages();
        log->Notice("exit", "ControllerStateFile = ", ControllerStatePath());
        log->Notice("exit", "ProcessorStateFile = ", ComponentStatePath());
        if (SaveStates())
            log->Notice("exit", "save succeeded");
        else
            log->Error("exit", "save failed");
    }
    DisconnectComponentAndController();
    if (mController != nullptr && mHandlerSet)
        mController->setComponentHandler(nullptr);
    if (mHandler != nullptr)
        mHandler->SetController(nullptr);
    log->Debug("exit", "TERMINATE PLUGIN");
    if (mAudioProcessor != nullptr)
        mAudioProcessor->release();
    mAudioProcessor = nullptr;
    mLoader->releaseInstances();
    mProcessor = nullptr;
    mController = nullptr;
    if (mHandler != nullptr)
        mHandler->release();
    mHandler = nullptr;
    mLoader.reset();
    log->Debug("exit", ZEM_LOG_OUT);
}

std::string Vst3Plugin::ComponentStatePath() const { return mStateFolder + kComponentStateName; }
std::string Vst3Plugin::ControllerStatePath() const { return mStateFolder + kControllerStateName; }

bool Vst3Plugin::ConnectComponentAndController()
{
    void* component = nullptr;
    void* controller = nullptr;
    if (mProcessor->queryInterface(Vst::IConnectionPoint::iid, &component) != kResultOk || component == nullptr)
        return false;
    mComponentConnection = static_cast<Vst::IConnectionPoint*>(component);
    if (mController->queryInterface(Vst::IConnectionPoint::iid, &controller) != kResultOk || controller == nullptr)
        return false;
    mControllerConnection = static_cast<Vst::IConnectionPoint*>(controller);
    // Each side talks to a proxy that queues for the other; the pump delivers.
    mProxyToComponent = new Vst3ConnectionPointProxy(mComponentConnection);
    mProxyToController = new Vst3ConnectionPointProxy(mControllerConnection);
    const bool controllerConnected = mControllerConnection->connect(mProxyToComponent) == kResultOk;
    const bool componentConnected = mComponentConnection->connect(mProxyToController) == kResultOk;
    return controllerConnected && componentConnected;
}

void Vst3Plugin::DisconnectComponentAndController()
{
    if (mControllerConnection != nullptr && mProxyToComponent != nullptr)
        mControllerConnection->disconnect(mProxyToComponent);
    if (mComponentConnection != nullptr && mProxyToController != nullptr)
        mComponentConnection->disconnect(mProxyToController);
    for (Vst3ConnectionPointProxy* proxy : {mProxyToComponent, mProxyToController}) {
        if (proxy != nullptr) {
            proxy->DetachTarget();
            proxy->release();
        }
    }
    mProxyToComponent = nullptr;
    mProxyToController = nullptr;
    if (mControllerConnection != nullptr)
        mControllerConnection->release();
    if (mComponentConnection != nullptr)
        mComponentConnection->release();
    mControllerConnection = nullptr;
    mComponentConnection = nullptr;
}

bool Vst3Plugin::initController(const std::function<void()>& beforeRestore)
{
    CLog* log = CLog::GetInstance();
    if (!isValid())
        return false;
    mHandlerSet = mController->setComponentHandler(mHandler) == kResultOk;
    bool result = mHandlerSet && ConnectComponentAndController();
    if (beforeRestore)
        beforeRestore();
    RestoreStates();
    mHandler->SetController(mController);
    RefreshMidiMapping();
    mPump->startTimer(kPumpIntervalMs);
    if (!result)
        log->Error("init", "HOST controller and component are not connected");
    return result;
}

void Vst3Plugin::RestoreStates()
{
    CLog* log = CLog::GetInstance();
    const std::string controllerPath = ControllerStatePath();
    const std::string componentPath = ComponentStatePath();
    bool missing = false;
    for (const std::string& path : {controllerPath, componentPath}) {
        if (!IsReadableRegularFile(path)) {
            log->Error("exit", "Failed to find ", path);
            missing = true;
        }
    }
    if (missing) {
        log->Notice("exit", "No states files recorded");
        return;
    }
    int64_t size = 0;
    if (ReadStateFile(componentPath, mStateBuffer.data(), kStateBufferSize, size)) {
        BoundedMemoryStream stream(mStateBuffer.data(), kStateBufferSize, size);
        ZEM_ASSERT_LOG_ONLY(mProcessor->setState(&stream) == kResultOk, "init");
        stream.seek(0, IBStream::kIBSeekSet, nullptr);
        ZEM_ASSERT_LOG_ONLY(mController->setComponentState(&stream) == kResultOk, "init");
    }
    if (ReadStateFile(controllerPath, mStateBuffer.data(), kStateBufferSize, size)) {
        BoundedMemoryStream stream(mStateBuffer.data(), kStateBufferSize, size);
        ZEM_ASSERT_LOG_ONLY(mController->setState(&stream) == kResultOk, "init");
    }
}

bool Vst3Plugin::SaveStates()
{
    if (!isValid() || mStateFolder.empty())
        return false;
    StateFileSaver saver;
    try {
        BoundedMemoryStream component(mStateBuffer.data(), kStateBufferSize);
        if (mProcessor->getState(&component) != kResultOk
            || !saver.Stage(ComponentStatePath(), {mStateBuffer.data(), component.GetPosition()}))
            return false;
        BoundedMemoryStream controller(mStateBuffer.data(), kStateBufferSize);
        if (mController->getState(&controller) != kResultOk
            || !saver.Stage(ControllerStatePath(), {mStateBuffer.data(), controller.GetPosition()}))
            return false;
        return saver.Commit();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("exit", "HOST exception while saving: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("exit", "HOST exception while saving");
    }
    return false;
}

void Vst3Plugin::SetPluginWindow(PluginWindowSite* site)
{
    CLog* log = CLog::GetInstance();
    log->Debug("init", ZEM_LOG_IN);
    mSite = site;
    if (mSite == nullptr)
        return;
    IPlugView* view = isValid() ? mController->createView(kViewName) : nullptr;
    if (view != nullptr && view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        log->Error("gui", "HOST the editor cannot embed into an X11 window");
        view->release();
        view = nullptr;
    }
    if (view != nullptr) {
        ViewRect rect;
        if (view->getSize(&rect) == kResultOk && rect.getWidth() > 0 && rect.getHeight() > 0)
            mSite->SetEditorSize(rect.getWidth(), rect.getHeight());
        // The frame first: the view looks for the frame's run loop while it attaches.
        view->setFrame(this);
        log->Debug("init", ZEM_LOG_LOCATION, " Attach View");
        const auto parent = static_cast<uintptr_t>(mSite->GetSubWindowHandle());
        if (parent == 0 || view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk) {
            log->Error("gui", "HOST the editor did not attach");
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
    }
    mView = view;
    log->Debug("init", ZEM_LOG_LOCATION, " set view visible");
    mSite->ShowPluginWindow();
    mSite->SetPlugin(this);
}

void Vst3Plugin::DetachView()
{
    if (mView == nullptr)
        return;
    IPlugView* view = mView;
    mView = nullptr;
    ZEM_ASSERT_LOG_ONLY(view->removed() == kResultOk, "exit");
    view->setFrame(nullptr);
    view->release();
}

tresult PLUGIN_API Vst3Plugin::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr || view != mView || mSite == nullptr)
        return kInvalidArgument;
    mSite->SetEditorSize(newSize->getWidth(), newSize->getHeight());
    view->onSize(newSize);
    return kResultOk;
}

Vst::IParameterChanges* Vst3Plugin::GetParameterChanges()
{
    return mHandler != nullptr ? &mHandler->SwapParameterChanges().changes : nullptr;
}

void Vst3Plugin::OnMidiController(int channel, int number, float value, int32 sampleOffset)
{
    if (channel < 0 || channel >= kMidiChannels || number < 0 || number >= kMidiControllers || mHandler == nullptr)
        return;
    const size_t slot = static_cast<size_t>(channel * kMidiControllers + number);
    const Vst::ParamID id = mMidiMapping[slot].load(std::memory_order_acquire);
    if (id == Vst::kNoParamId)
        return;
    value = value < 0.f ? 0.f : (value > 1.f ? 1.f : value);
    mHandler->Current().AddPoint(id, sampleOffset, value);
    mMidiValue[slot].store(value, std::memory_order_relaxed);
    mMidiPending[slot].store(true, std::memory_order_release);
}

void Vst3Plugin::RefreshMidiMapping()
{
    if (mController == nullptr)
        return;
    void* mapping = nullptr;
    if (mController->queryInterface(Vst::IMidiMapping::iid, &mapping) != kResultOk || mapping == nullptr) {
        for (auto& m : mMidiMapping)
            m.store(Vst::kNoParamId, std::memory_order_release);
        return;
    }
    auto* midi = static_cast<Vst::IMidiMapping*>(mapping);
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        for (int cc = 0; cc < kMidiControllers; ++cc) {
            Vst::ParamID id = Vst::kNoParamId;
            if (midi->getMidiControllerAssignment(0, static_cast<int16>(ch), static_cast<Vst::CtrlNumber>(cc), id) != kResultOk)
                id = Vst::kNoParamId;
            mMidiMapping[static_cast<size_t>(ch * kMidiControllers + cc)].store(id, std::memory_order_release);
        }
    }
    midi->release();
}

void Vst3Plugin::processParameterMessages()
{
    for (Vst3ConnectionPointProxy* proxy : {mProxyToComponent, mProxyToController})
        if (proxy != nullptr)
            proxy->DeliverMessages();
    if (mController == nullptr)
        return;
    for (size_t slot = 0; slot < mMidiPending.size(); ++slot) {
        if (!mMidiPending[slot].exchange(false, std::memory_order_acquire))
            continue;
        const Vst::ParamID id = mMidiMapping[slot].load(std::memory_order_acquire);
        if (id != Vst::kNoParamId)
            mController->setParamNormalized(id, mMidiValue[slot].load(std::memory_order_relaxed));
    }
}

void Vst3Plugin::SetKnobMode(int mode)
{
    void* controller2 = nullptr;
    if (mController != nullptr && mController->queryInterface(Vst::IEditController2::iid, &controller2) == kResultOk
        && controller2 != nullptr) {
        static_cast<Vst::IEditController2*>(controller2)->setKnobMode(mode);
        static_cast<Vst::IEditController2*>(controller2)->release();
    }
}

void Vst3Plugin::OpenAboutBox()
{
    void* controller2 = nullptr;
    if (mController != nullptr && mController->queryInterface(Vst::IEditController2::iid, &controller2) == kResultOk
        && controller2 != nullptr) {
        static_cast<Vst::IEditController2*>(controller2)->openAboutBox(false);
        static_cast<Vst::IEditController2*>(controller2)->release();
    }
}

tresult PLUGIN_API Vst3Plugin::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) && mRunLoop != nullptr) {
        mRunLoop->addRef();
        *obj = mRunLoop;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Vst3Plugin::addRef() { return static_cast<uint32>(++mRefCount); }

// The host owns the plug-in and deletes it directly; the count only follows what views take.
uint32 PLUGIN_API Vst3Plugin::release() { return static_cast<uint32>(--mRefCount); }

} // namespace Tessoly::Standalone
