/*
 * Hosts one VST3 instrument: it joins component and controller, restores and saves their states,
 * embeds the editor and carries MIDI controllers to both sides. The constructor only obtains the
 * two halves; initController must follow to connect them, restore the states and start the pump.
 * From then on a timer on the message thread delivers queued messages, passes controller values on
 * and checks whether an autosave is due. OnMidiController shares three arrays of atomics with that
 * pump, one slot for each channel and controller number. The destructor stops the pump, saves a
 * last time and gives the references back in order.
 */
#include "standalonevst3/src/Vst3Plugin.h"

#include "standalonevst3/src/HostPaths.h"
#include "standalonevst3/src/StateAutosaver.h"
#include "standalonevst3/src/StateFiles.h"
#include "standalonevst3/src/Vst3ConnectionPointProxy.h"
#include "standalonevst3/src/Vst3PluginLoader.h"

#include "basictools/CLog.h"
#include "platform/vst3/host/BoundedMemoryStream.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <juce_events/juce_events.h>

#include <cstdio>

using namespace Steinberg;
using Tessoly::Vst3::Host::BoundedMemoryStream;

namespace Tessoly::Standalone {

namespace {
const char* const kViewName = "Zem V";
}

// The regular beat of the plug-in on JUCE's message thread. It is created stopped, and
// initController starts it.
class Vst3Plugin::PumpTimer : public juce::Timer {
public:
    explicit PumpTimer(Vst3Plugin& owner) : mOwner(owner) {}
    // A JUCE timer has to be stopped in the derived destructor, before the callback's object is
    // partly gone.
    ~PumpTimer() override { stopTimer(); }
    void timerCallback() override
    {
        // Nothing thrown by the plug-in may travel into JUCE's message loop. A throw during
        // delivery skips the autosave check of that tick; the next tick tries again.
        try {
            mOwner.processParameterMessages();
            // Comes after the delivery, so MIDI values passed on in this tick already count as
            // changes.
            mOwner.CheckAutosave();
        } catch (const std::exception& e) {
            CLog::GetInstance()->Error("message", "HOST exception in the message pump: ", e.what());
        } catch (...) {
            CLog::GetInstance()->Error("message", "HOST exception in the message pump");
        }
    }

private:
    Vst3Plugin& mOwner;
};

Vst3Plugin::Vst3Plugin(std::unique_ptr<Vst3PluginLoader> loader, Linux::IRunLoop* runLoop, std::string stateFolder,
                       bool saving)
    : mLoader(std::move(loader)), mRunLoop(runLoop), mStateFolder(std::move(stateFolder)),
      mStateBuffer(static_cast<size_t>(kStateBufferSize)), mSaving(saving && !mStateFolder.empty()),
      mLastSaved(std::make_unique<StatePair>())
{
    // The slots are filled before the plug-in is touched. Relaxed order is enough because no other
    // thread knows this object yet.
    for (auto& m : mMidiMapping)
        m.store(Vst::kNoParamId, std::memory_order_relaxed);
    for (auto& v : mMidiValue)
        v.store(0.f, std::memory_order_relaxed);
    for (auto& p : mMidiPending)
        p.store(false, std::memory_order_relaxed);
    mPump = std::make_unique<PumpTimer>(*this);

    // Both pointers are borrowed from the loader, which releases them; this class never does so
    // itself.
    mProcessor = mLoader->getComponent();
    mController = mLoader->getController();
    // One half without the other is of no use, so both are cleared and later code meets either two
    // pointers or none.
    if (mProcessor == nullptr || mController == nullptr) {
        mProcessor = nullptr;
        mController = nullptr;
        return;
    }
    void* processor = nullptr;
    // This interface comes with a reference of its own, which the destructor gives back
    // separately.
    if (mProcessor->queryInterface(Vst::IAudioProcessor::iid, &processor) == kResultOk)
        mAudioProcessor = static_cast<Vst::IAudioProcessor*>(processor);
    mHandler = new Vst3PluginHandler(mController->getParameterCount());
    // A change of MIDI assignments reported to the handler makes the whole table be read again.
    mHandler->SetMidiMappingChanged([this] { RefreshMidiMapping(); });
    // Bus 0 exists only if the count is above zero. Only the first bus of each kind is switched
    // on.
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
    // The pump goes first, so no tick can deliver messages or submit an autosave during the steps
    // below.
    mPump.reset();
    // A background save still running ends before the last one is written here.
    mAutosaver.reset();
    DetachView();
    if (isValid() && mSaving) {
        // What the pump had not delivered yet still reaches its side before the save.
        processParameterMessages();
        log->Notice("exit", "ControllerStateFile = ", ControllerStatePath());
        log->Notice("exit", "ProcessorStateFile = ", ComponentStatePath());
        // Written directly and not through the autosaver, which is gone. This catches changes
        // still inside the autosave delay.
        if (SaveStates())
            log->Notice("exit", "save succeeded");
        else
            log->Error("exit", "save failed");
    }
    // Follows the save, so both halves are still connected while they are asked for their states.
    DisconnectComponentAndController();
    if (mController != nullptr && mHandlerSet)
        mController->setComponentHandler(nullptr);
    // The handler may be kept alive by other references, so its pointer to the controller is cut
    // before the controller goes.
    if (mHandler != nullptr)
        mHandler->SetController(nullptr);
    log->Debug("exit", "TERMINATE PLUGIN");
    if (mAudioProcessor != nullptr)
        mAudioProcessor->release();
    mAudioProcessor = nullptr;
    // Comes after each interface obtained by queryInterface has been released, since these belong
    // to the same instances.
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

// Gets the connection point of each half and connects it to a proxy for the other. On an early
// return, what was obtained stays in the members, and DisconnectComponentAndController copes with
// such a half-made connection.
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
    // Both connections are tried even if the first is refused; joining the two calls with && would
    // skip the second.
    const bool controllerConnected = mControllerConnection->connect(mProxyToComponent) == kResultOk;
    const bool componentConnected = mComponentConnection->connect(mProxyToController) == kResultOk;
    return controllerConnected && componentConnected;
}

// Undoes the connection in reverse: disconnect, retire the proxies, release the connection points.
// Each pointer is tested, because the connection may have stopped halfway, and cleared, so a
// second call does nothing.
void Vst3Plugin::DisconnectComponentAndController()
{
    if (mControllerConnection != nullptr && mProxyToComponent != nullptr)
        mControllerConnection->disconnect(mProxyToComponent);
    if (mComponentConnection != nullptr && mProxyToController != nullptr)
        mComponentConnection->disconnect(mProxyToController);
    for (Vst3ConnectionPointProxy* proxy : {mProxyToComponent, mProxyToController}) {
        if (proxy != nullptr) {
            // Detached before the release because the plug-in may still hold a reference that
            // keeps the proxy alive past its target.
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

// Second stage of the start, after construction. The order matters: handler, connection,
// beforeRestore, states, MIDI table, pump. A failed connection does not stop the later steps; it
// only shows in the result.
bool Vst3Plugin::initController(const std::function<void()>& beforeRestore)
{
    CLog* log = CLog::GetInstance();
    if (!isValid())
        return false;
    mHandlerSet = mController->setComponentHandler(mHandler) == kResultOk;
    // If the handler is refused, the connection is not attempted.
    bool result = mHandlerSet && ConnectComponentAndController();
    // Called whether or not the connection worked, so a caller may rely on it to stop its audio
    // before the states arrive.
    if (beforeRestore)
        beforeRestore();
    RestoreStates();
    mHandler->SetController(mController);
    // Read after the restore, so the table matches the assignments that hold once the saved state
    // is in place.
    RefreshMidiMapping();
    // Messages queued during the connection and the restore wait in the proxies until the pump
    // runs.
    mPump->startTimer(kPumpIntervalMs);
    if (!result)
        log->Error("init", "HOST controller and component are not connected");
    return result;
}

// Gives the first size bytes of the shared buffer to both halves: the component takes its state,
// and the controller takes the same bytes to show the same values.
bool Vst3Plugin::ApplyComponentState(int64 size)
{
    BoundedMemoryStream stream(mStateBuffer.data(), kStateBufferSize, size);
    const bool processor = mProcessor->setState(&stream) == kResultOk;
    // The component's reading moved the position; without the rewind the controller would start
    // where the component stopped.
    stream.seek(0, IBStream::kIBSeekSet, nullptr);
    const bool controller = mController->setComponentState(&stream) == kResultOk;
    ZEM_ASSERT_LOG_ONLY(processor && controller, "init");
    // Remembered as saved only when both accepted it. Otherwise the next autosave comparison finds
    // a difference and writes what the plug-in really holds.
    if (processor && controller)
        mLastSaved->component.assign(mStateBuffer.begin(), mStateBuffer.begin() + size);
    return processor && controller;
}

bool Vst3Plugin::ApplyControllerState(int64 size)
{
    BoundedMemoryStream stream(mStateBuffer.data(), kStateBufferSize, size);
    const bool applied = mController->setState(&stream) == kResultOk;
    ZEM_ASSERT_LOG_ONLY(applied, "init");
    // As for the component, a refused state is not taken for the last saved one.
    if (applied)
        mLastSaved->controller.assign(mStateBuffer.begin(), mStateBuffer.begin() + size);
    return applied;
}

// The pair of one save: the current files, or the old ones a commit cut short left behind. A
// file whose header is not ours is never applied; it is moved aside (when this copy saves) so
// that the next save does not destroy it, and the plug-in keeps what it has.
void Vst3Plugin::RestoreStates()
{
    CLog* log = CLog::GetInstance();
    // In all the arrays here index 0 is the component and index 1 the controller.
    const std::string paths[2] = {ComponentStatePath(), ControllerStatePath()};
    const StateKind kinds[2] = {StateKind::kComponent, StateKind::kController};
    // Both files are read into the same buffer, the second over the first. This pass is after the
    // results and the tags only, not the contents.
    auto readPair = [&](const char* suffix, StateRead* results, uint64_t* tags) {
        int64_t size = 0;
        for (int i = 0; i < 2; ++i)
            results[i] =
                ReadStateFile(paths[i] + suffix, kinds[i], mStateBuffer.data(), kStateBufferSize, size, tags[i]);
    };
    StateRead results[2];
    uint64_t tags[2];
    readPair("", results, tags);
    const char* suffix = "";
    // Equal tags mean that both files were written by the same save.
    const bool wholePair = results[0] == StateRead::kRead && results[1] == StateRead::kRead && tags[0] == tags[1];
    if (!wholePair) {
        StateRead backup[2];
        uint64_t backupTags[2];
        readPair(kStateBackupSuffix, backup, backupTags);
        // Say the component file has tag 8 and the controller file tag 7, while both backups have
        // tag 7: the backups form a whole pair and are used. Without such a pair, the current
        // files that can be read are applied, even with different tags.
        if (backup[0] == StateRead::kRead && backup[1] == StateRead::kRead && backupTags[0] == backupTags[1]) {
            log->Warning("init", "HOST the last save was cut short: the pair before it is restored");
            suffix = kStateBackupSuffix;
            results[0] = results[1] = StateRead::kRead;
        } else if (results[0] == StateRead::kRead && results[1] == StateRead::kRead) {
            log->Warning("init", "HOST the two state files come from different saves");
        }
    }
    // Looks at the current files only when they are the ones in use, not when the backup pair was
    // chosen.
    for (int i = 0; i < 2 && *suffix == '\0'; ++i) {
        if (results[i] == StateRead::kMissing)
            log->Notice("init", "No state file ", paths[i]);
        if (results[i] == StateRead::kForeign && mSaving) {
            const std::string aside = paths[i] + ".refused";
            if (std::rename(paths[i].c_str(), aside.c_str()) == 0)
                log->Error("init", "HOST the refused state file is kept as ", aside);
        }
    }
    // Read again into the one buffer, each right before it is applied.
    int64_t size = 0;
    uint64_t tag = 0;
    // The second read is checked like the first, because the file may have changed or gone in
    // between.
    if (results[0] == StateRead::kRead && ReadStateFile(paths[0] + suffix, kinds[0], mStateBuffer.data(),
                                                        kStateBufferSize, size, tag) == StateRead::kRead)
        ApplyComponentState(size);
    // The controller's own state comes after the component's, because setComponentState sets the
    // controller's values and would otherwise override part of it.
    if (results[1] == StateRead::kRead && ReadStateFile(paths[1] + suffix, kinds[1], mStateBuffer.data(),
                                                        kStateBufferSize, size, tag) == StateRead::kRead)
        ApplyControllerState(size);
}

// Copies both states into the pair. On false the pair may hold only the component's half, and both
// callers drop it.
bool Vst3Plugin::TakeStates(StatePair& pair)
{
    if (!isValid())
        return false;
    try {
        BoundedMemoryStream component(mStateBuffer.data(), kStateBufferSize);
        if (mProcessor->getState(&component) != kResultOk)
            return false;
        // The stream's position after writing is the length of the state. The copy has to happen
        // before the controller writes over the same buffer.
        pair.component.assign(mStateBuffer.begin(), mStateBuffer.begin() + component.GetPosition());
        BoundedMemoryStream controller(mStateBuffer.data(), kStateBufferSize);
        if (mController->getState(&controller) != kResultOk)
            return false;
        pair.controller.assign(mStateBuffer.begin(), mStateBuffer.begin() + controller.GetPosition());
        return true;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("state", "HOST exception while taking the states: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("state", "HOST exception while taking the states");
    }
    return false;
}

bool Vst3Plugin::SaveStates()
{
    if (!isValid() || !mSaving)
        return false;
    StatePair pair;
    if (!TakeStates(pair))
        return false;
    try {
        // The last saved pair is replaced only after the files were written, so a failed save
        // leaves the old one for comparison.
        if (!WriteStatePair(ComponentStatePath(), ControllerStatePath(), pair))
            return false;
        *mLastSaved = std::move(pair);
        return true;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("exit", "HOST exception while saving: ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("exit", "HOST exception while saving");
    }
    return false;
}

// Only compared with an earlier total, to see whether anything changed. MIDI deliveries are added
// because they set the controller directly and are not edits it reports to the handler.
uint64 Vst3Plugin::ChangeCount() const { return (mHandler != nullptr ? mHandler->EditCount() : 0) + mMidiDeliveries; }

void Vst3Plugin::CheckAutosave()
{
    if (!mSaving || !isValid())
        return;
    const uint32 now = juce::Time::getMillisecondCounter();
    const uint64 changes = ChangeCount();
    // Each new change starts the wait anew. With changes at 1000 ms and 1400 ms the delay is
    // counted from 1400, so a moving knob does not cause a save at every tick.
    if (changes != mSeenChanges) {
        mSeenChanges = changes;
        mLastChangeMs = now;
        mChangePending = true;
        return;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967000 to 200
    // it gives 496.
    if (!mChangePending || now - mLastChangeMs < static_cast<uint32>(kAutosaveDelayMs))
        return;
    // Cleared before the states are taken, so each pause in the changes leads to one attempt and
    // not one at every tick.
    mChangePending = false;
    StatePair pair;
    // A change that was undone in the meantime gives the same bytes as the last save and writes
    // nothing.
    if (!TakeStates(pair) || pair == *mLastSaved)
        return;
    *mLastSaved = pair;
    // Created at the first real need; a session without changes never has one.
    if (mAutosaver == nullptr)
        mAutosaver = std::make_unique<StateAutosaver>(ComponentStatePath(), ControllerStatePath());
    mAutosaver->Submit(std::move(pair));
}

uint64 Vst3Plugin::AutosaveWrites() const { return mAutosaver != nullptr ? mAutosaver->Writes() : 0; }

void Vst3Plugin::SetPluginWindow(PluginWindowSite* site)
{
    CLog* log = CLog::GetInstance();
    log->Debug("init", ZEM_LOG_IN);
    mSite = site;
    if (mSite == nullptr)
        return;
    // The view arrives with one reference, which is released either on the failure paths below or
    // in DetachView.
    IPlugView* view = isValid() ? mController->createView(kViewName) : nullptr;
    if (view != nullptr && view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        log->Error("gui", "HOST the editor cannot embed into an X11 window");
        view->release();
        view = nullptr;
    }
    if (view != nullptr) {
        // The window gets the editor's size before the attachment; an empty or failed size leaves
        // the window as it is.
        ViewRect rect;
        if (view->getSize(&rect) == kResultOk && rect.getWidth() > 0 && rect.getHeight() > 0)
            mSite->SetEditorSize(rect.getWidth(), rect.getHeight());
        // The frame first: the view looks for the frame's run loop while it attaches.
        view->setFrame(this);
        log->Debug("init", ZEM_LOG_LOCATION, " Attach View");
        // Zero stands for a window without a native handle, and then attaching is not tried.
        const auto parent = static_cast<uintptr_t>(mSite->GetSubWindowHandle());
        if (parent == 0 ||
            view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) != kResultOk) {
            log->Error("gui", "HOST the editor did not attach");
            view->setFrame(nullptr);
            view->release();
            view = nullptr;
        }
    }
    // May be null by now. The window is shown all the same, and DetachView then has nothing to do.
    mView = view;
    log->Debug("init", ZEM_LOG_LOCATION, " set view visible");
    mSite->ShowPluginWindow();
    mSite->SetPlugin(this);
}

// Takes the editor out of the window. Both the host's quit and the destructor call it, and the
// second call returns at once.
void Vst3Plugin::DetachView()
{
    if (mView == nullptr)
        return;
    IPlugView* view = mView;
    // Cleared before the view is told, so a resize request made during the removal is turned away
    // by resizeView.
    mView = nullptr;
    ZEM_ASSERT_LOG_ONLY(view->removed() == kResultOk, "exit");
    view->setFrame(nullptr);
    view->release();
}

tresult PLUGIN_API Vst3Plugin::resizeView(IPlugView* view, ViewRect* newSize)
{
    // Only the view that is attached now may resize the window.
    if (view == nullptr || newSize == nullptr || view != mView || mSite == nullptr)
        return kInvalidArgument;
    // The window is resized first and the view is told afterwards, so it lays itself out in the
    // space it now has.
    mSite->SetEditorSize(newSize->getWidth(), newSize->getHeight());
    view->onSize(newSize);
    return kResultOk;
}

// Null when there is no handler, so the caller has to test the result.
Vst::IParameterChanges* Vst3Plugin::GetParameterChanges()
{
    return mHandler != nullptr ? &mHandler->SwapParameterChanges().changes : nullptr;
}

// Sends a controller value to the processor at once, at its sample offset, and leaves it in a slot
// for the pump, which tells the controller on the message thread.
void Vst3Plugin::OnMidiController(int channel, int number, float value, int32 sampleOffset)
{
    if (channel < 0 || channel >= kMidiChannels || number < 0 || number >= kMidiControllers || mHandler == nullptr)
        return;
    // Channel and number make one flat index: channel 2, number 7 is slot 2 * kMidiControllers +
    // 7. The range check above keeps it inside the arrays.
    const size_t slot = static_cast<size_t>(channel * kMidiControllers + number);
    const Vst::ParamID id = mMidiMapping[slot].load(std::memory_order_acquire);
    if (id == Vst::kNoParamId)
        return;
    // Normalised parameters run from 0 to 1, so 1.2 becomes 1 and -0.1 becomes 0.
    value = value < 0.f ? 0.f : (value > 1.f ? 1.f : value);
    mHandler->Current().AddPoint(id, sampleOffset, value);
    mMidiValue[slot].store(value, std::memory_order_relaxed);
    // Set after the value with release order, so a pump that sees the flag also sees the value.
    // Several values between two ticks leave only the last for the controller.
    mMidiPending[slot].store(true, std::memory_order_release);
}

void Vst3Plugin::RefreshMidiMapping()
{
    if (mController == nullptr)
        return;
    void* mapping = nullptr;
    // A controller without MIDI mapping empties the table, which makes OnMidiController ignore
    // everything.
    if (mController->queryInterface(Vst::IMidiMapping::iid, &mapping) != kResultOk || mapping == nullptr) {
        for (auto& m : mMidiMapping)
            m.store(Vst::kNoParamId, std::memory_order_release);
        return;
    }
    auto* midi = static_cast<Vst::IMidiMapping*>(mapping);
    for (int ch = 0; ch < kMidiChannels; ++ch) {
        for (int cc = 0; cc < kMidiControllers; ++cc) {
            Vst::ParamID id = Vst::kNoParamId;
            // Asks for event bus 0. After a refusal the id is set back, since the call may have
            // written to it.
            if (midi->getMidiControllerAssignment(0, static_cast<int16>(ch), static_cast<Vst::CtrlNumber>(cc), id) !=
                kResultOk)
                id = Vst::kNoParamId;
            // Each slot changes on its own, so a reader during the refresh finds the old or the
            // new id, never a mixture of both.
            mMidiMapping[static_cast<size_t>(ch * kMidiControllers + cc)].store(id, std::memory_order_release);
        }
    }
    midi->release();
}

// One round of the pump, also run by the destructor before the last save. The component's messages
// go first, so an answer it sends while receiving reaches the controller in the same round.
void Vst3Plugin::processParameterMessages()
{
    for (Vst3ConnectionPointProxy* proxy : {mProxyToComponent, mProxyToController})
        if (proxy != nullptr)
            proxy->DeliverMessages();
    if (mController == nullptr)
        return;
    for (size_t slot = 0; slot < mMidiPending.size(); ++slot) {
        // The flag is cleared before the value is read. A value arriving in between raises it
        // again and is delivered at the next tick, not lost.
        if (!mMidiPending[slot].exchange(false, std::memory_order_acquire))
            continue;
        // The id is looked up again because the mapping may have changed since the value arrived;
        // a slot no longer assigned is dropped.
        const Vst::ParamID id = mMidiMapping[slot].load(std::memory_order_acquire);
        if (id != Vst::kNoParamId) {
            mController->setParamNormalized(id, mMidiValue[slot].load(std::memory_order_relaxed));
            ++mMidiDeliveries;
        }
    }
}

// IEditController2 is an optional interface, and a controller without it leaves the mode
// unchanged. The reference from queryInterface is given back right after the call.
void Vst3Plugin::SetKnobMode(int mode)
{
    void* controller2 = nullptr;
    if (mController != nullptr && mController->queryInterface(Vst::IEditController2::iid, &controller2) == kResultOk &&
        controller2 != nullptr) {
        static_cast<Vst::IEditController2*>(controller2)->setKnobMode(mode);
        static_cast<Vst::IEditController2*>(controller2)->release();
    }
}

void Vst3Plugin::OpenAboutBox()
{
    void* controller2 = nullptr;
    if (mController != nullptr && mController->queryInterface(Vst::IEditController2::iid, &controller2) == kResultOk &&
        controller2 != nullptr) {
        // The argument is the interface's check-only flag; false asks for the box itself to open.
        static_cast<Vst::IEditController2*>(controller2)->openAboutBox(false);
        static_cast<Vst::IEditController2*>(controller2)->release();
    }
}

tresult PLUGIN_API Vst3Plugin::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) && mRunLoop != nullptr) {
        // The caller receives a reference of its own, as queryInterface requires. An editor finds
        // the run loop this way, through its frame.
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
