#pragma once
// The plug-in's VST3 edit controller: owns the host-visible and internal parameter objects,
// the preset manager and the named MIDI configurations, and is the one way through which the
// editor, presets and the host reach parameters. Its state and listeners are touched on the
// host's UI thread only; what arrives on another thread waits in a queue for that thread.
#include "wrapperlib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/IParametersModifier.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Tessoly {
namespace WrapperLib {

class BaseParameter;
class IBaseView;
class InternalParam;
class PresetManager;
class VstParam;

class BaseController : public Steinberg::Vst::EditControllerEx1,
                       public Steinberg::Vst::IMidiMapping,
                       public IParamManager,
                       public IMidiAssignmentManager,
                       public IParamListener,
                       public IParametersModifier {
public:
    BaseController();
    // Descriptions at given paths instead of those found for the module's file name.
    BaseController(const std::string& paramXml, const std::string& guiXml);
    ~BaseController() override;

    static Steinberg::FUnknown* createInstance(void* context);

    // The editor view's maker, installed by the module that carries the editor; without one
    // createView gives no view (builds without a GUI).
    using ViewFactory = IBaseView* (*)(BaseController& controller, const Steinberg::ViewRect& rect,
                                       const std::string& layoutPath);
    static void SetViewFactory(ViewFactory factory);

    // IPluginBase / IConnectionPoint
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // IEditController2
    Steinberg::tresult PLUGIN_API openHelp(Steinberg::TBool onlyCheck) override;
    Steinberg::tresult PLUGIN_API openAboutBox(Steinberg::TBool onlyCheck) override;

    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    // Views: the editor tells the controller about its own end.
    using EditController::editorDestroyed;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(IBaseView* view);
    // Registers a view the host now holds (the controller keeps no reference).
    void AddView(IBaseView* view);

    // Own operations.
    virtual int32_t GetParamIdAssignedToMIDICC(int32_t controller, int32_t channel);
    virtual bool IsMIDICCAssignable(int32_t controller, int32_t channel);
    virtual void MIDICCAssignmentParamChanged(int32_t controller, int32_t channel);
    virtual void RemoveAllUnits();
    virtual void EmptyHook() {}
    virtual bool SendInternalParamToProcessor(const void* data, uint32_t size, uint32_t id);
    virtual bool ApplyInternalParameter(const void* data, uint32_t size, uint32_t id);
    virtual Steinberg::Vst::ParameterContainer& GetParameterContainer() { return parameters; }
    virtual void OpenMidiAssignDialog(uint32_t id, void* context);
    virtual void CloseMidiAssignDialog();

    // IParamManager
    IMidiAssignmentManager* GetMidiAssignmentManager() override { return this; }
    void BeginEdit(int32_t notifyType, uint32_t id) override;
    void EndEdit(int32_t notifyType, uint32_t id) override;
    bool SetParamValue(int32_t notifyType, uint32_t id, const ParamValue& value) override;
    void StartGroupEdit() override { startGroupEdit(); }
    void FinishGroupEdit() override { finishGroupEdit(); }
    void ViewHook1(int32_t a, int32_t b, void* c) override;
    void ViewHook2(int32_t a, int32_t b, void* c) override;
    void ViewHook3(int32_t a, int32_t b, void* c) override;
    uint32_t AddParamListener(uint32_t id, IParamListener* listener, void* context) override;
    void RemoveParamListener(uint32_t id, IParamListener* listener) override;
    ParamInterface* GetParamInterface(uint32_t id) override;

    // MidiConfigManager: a user's change goes into the user's file at once, merged with what
    // other instances wrote there.
    void SetMIDIConfig(const std::string& name, const MidiAssignmentConfig& config) override;
    void RemoveMIDIConfig(const std::string& name) override;
    void SetCurrentMIDIConfigName(const std::string& name) override;

    // IMidiAssignmentManager
    void SetLastSelectedParameterId(uint32_t paramId, bool unassign, void* context) override;
    bool IsMidiAssignOn() override;
    int32_t GetMIDICCAssignedToParam(int32_t paramId, int32_t& controller, int32_t& channel) override;
    void SetMIDICCAssignedFlag(bool assigned, int32_t controller, int32_t channel) override;
    bool SetMIDICCAssigned(int32_t paramId, int32_t controller, int32_t channel) override;
    bool IsBankSelectController(int32_t controller, int32_t value) override;

    // IParamListener: the controller's own face does nothing.
    void OnParamChanged(uint32_t, const ParamValue*, int32_t) override {}

    // IParametersModifier
    float GetVstValue(uint32_t id) override;
    bool SetVstValue(uint32_t id, float value, int32_t notifyType) override;
    bool GetInternalValue(uint32_t id, ParamValue& value) override;
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t notifyType) override;

    // The editor's refresh: every parameter tells its listeners (type 2).
    void NotifyAllVstParams();
    void NotifyAllInternalParams();
    BaseParameter* FindParameter(uint32_t id);
    VstParam* FindVstParam(uint32_t id);
    InternalParam* FindInternalParam(uint32_t id);
    std::string GetVstParametersText();

    // Applies what other threads queued (processor messages, controller moves). Runs by itself
    // at the start of every UI-thread entry; an editor timer may call it too. UI thread only.
    void ApplyPendingChanges();

    PresetManager* GetPresetManager() const { return mPresetManager.get(); }
    const std::string& GetParamXML() const { return mParamXML; }
    const std::string& GetGUIXML() const { return mGUIXML; }
    IBaseView* GetPlugView() const { return mPlugView; }
    size_t GetViewCount() const { return mViews.size(); }

    OBJ_METHODS(BaseController, EditControllerEx1)
    DEFINE_INTERFACES
    DEF_INTERFACE(IMidiMapping)
    DEF_INTERFACE(IUnitInfo)
    END_DEFINE_INTERFACES(EditControllerEx1)
    REFCOUNT_METHODS(EditControllerEx1)

private:
    struct PendingChange {
        enum class Kind { kInternalValue, kHostValue, kMidiMoved } mKind;
        uint32_t mId;
        double mValue;
        std::vector<uint8_t> mBytes;
    };

    bool OnUiThread() const;
    void Queue(PendingChange change);
    // The host parameter of `id`, or null. Host ids are their parameters' places in the
    // container: found there without the container's id tree (thousands of nodes, cold at every
    // value a host sends), which stays the answer for an id that is not its place.
    Steinberg::Vst::Parameter* HostParameter(Steinberg::Vst::ParamID id) const;
    void CreateParameters();
    void LoadMidiConfigurations();
    bool IsAssignableParamId(int32_t id) const;
    Steinberg::tresult SetMidiHelperValue(uint32_t id, double value);
    Steinberg::tresult ApplyState(Steinberg::IBStream* state, bool makeCurrent, const char* what);
    void NotifyHostOfRestoredValues();
    void RequestMidiMappingRescan();
    void RemoveAssignmentAt(int32_t paramId, int32_t controller, int32_t channel);
    // The product's folder in the data folder ("/" at the end): presets and MIDI configurations
    // the user writes. Its folders are made on the first write.
    std::string WritableFolder() const;
    std::string UserMidiConfigPath() const;
    // Mapped controllers applied by the processor (BaseControllerMidi.cpp): the table it
    // applies, the moves only this side heard of, and what it reports back.
    void PublishMidiMapping();
    bool ReceiveMidiMappingMessage(Steinberg::Vst::IMessage* message);
    void ForwardHelperMove(uint32_t helper, float value);

    class ChannelFilterWatch : public IParamListener {
    public:
        explicit ChannelFilterWatch(BaseController& controller) : mController(controller) {}
        void OnParamChanged(uint32_t, const ParamValue*, int32_t) override { mController.PublishMidiMapping(); }

    private:
        BaseController& mController;
    };

    std::string mParamXML;
    std::string mGUIXML;
    IBaseView* mPlugView = nullptr;
    uint32_t mNextNotifyType = 6;
    std::vector<std::unique_ptr<InternalParam>> mInternalParameters;
    std::unique_ptr<PresetManager> mPresetManager;
    std::vector<IBaseView*> mViews;

    std::thread::id mUiThread;
    std::mutex mPendingMutex;
    std::vector<PendingChange> mPending;
    std::atomic<bool> mHasPending{false};

    // Set once the processor took a mapping table: from then on it applies every move.
    std::atomic<bool> mProcessorMapsControllers{false};
    // Set once the processor reports that the host delivers moves to it: the host's copies for
    // this side are then not forwarded.
    std::atomic<bool> mHostDeliversToProcessor{false};
    // Set once the host tells this side of a move: learning then happens here, not from reports.
    std::atomic<bool> mHostTellsController{false};
    ChannelFilterWatch mChannelFilterWatch{*this};
    const void* mWatchedChannelFilter = nullptr; // compared only, never used
};

} // namespace WrapperLib
} // namespace Tessoly
