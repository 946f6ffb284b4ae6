/*
 * Builds the edit side of the test synth: one unit, a program list, and the parameters the tests
 * look up by id. Values given to setParamNormalized go to the SDK's parameter objects, and those
 * of the low ids also to the process-wide Record, where tests read them. MIDI volume takes two
 * steps: getMidiControllerAssignment names a hidden helper, and a value later set on that helper
 * moves the gain and is reported to the host as an edit. The component's state and the
 * controller's own state come in through separate methods.
 */
#include "platform/tests/testplugin/TestPluginController.h"

#include "platform/tests/testplugin/TestPlugin.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <stdexcept>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::TestPlugin {

namespace {
constexpr uint32 kControllerMagic = 0x54534331; // "TSC1"
} // namespace

// The SDK's controller refers to the plug view's id, which the plug-in side library defines; this
// reference pulls that definition in whatever order the static libraries are linked.
extern const void* const gTestPluginPlugViewIid;
const void* const gTestPluginPlugViewIid = &IPlugView::iid;

// The count goes up here and down in the destructor, so a test can see whether closing released
// the last reference.
TestPluginController::TestPluginController() { ++GetRecord().controllers; }
TestPluginController::~TestPluginController() { --GetRecord().controllers; }

// Both base classes lead to FUnknown, so the cast has to choose one path; a direct conversion
// would be ambiguous. The new object's first reference goes to the caller.
FUnknown* TestPluginController::Create(void*) { return static_cast<IEditController*>(new TestPluginController); }

tresult PLUGIN_API TestPluginController::initialize(FUnknown* context)
{
    const tresult result = EditControllerEx1::initialize(context);
    if (result != kResultOk)
        return result;
    // The unit finds its program list by id, so this kProgramId must equal the id the list gets
    // below.
    addUnit(new Unit(STR16("Root"), kRootUnitId, kNoParentUnitId, kProgramId));
    auto* programs = new ProgramList(STR16("Factory"), kProgramId, kRootUnitId);
    programs->addProgram(STR16("Init"));
    programs->addProgram(STR16("Bright"));
    programs->addProgram(STR16("Dark"));
    addProgramList(programs);

    // Parameters are listed to the host in the order they are added. The first five have ids 0 to
    // 4 in that same order, and the tests use id and index interchangeably for them.
    parameters.addParameter(STR16("Gain"), STR16("dB"), 0, 0.5, ParameterInfo::kCanAutomate, kGainId);
    auto* mode =
        new StringListParameter(STR16("Mode"), kModeId, nullptr, ParameterInfo::kCanAutomate | ParameterInfo::kIsList);
    // Three strings make two steps, so Soft, Hard and Wild lie at 0, 0.5 and 1.
    mode->appendString(STR16("Soft"));
    mode->appendString(STR16("Hard"));
    mode->appendString(STR16("Wild"));
    parameters.addParameter(mode);
    parameters.addParameter(STR16("Level"), nullptr, 0, 0, ParameterInfo::kIsReadOnly, kLevelId);
    parameters.addParameter(STR16("Bypass"), nullptr, 1, 0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass,
                            kBypassId);
    // The list supplies its own parameter, with the list's id and the list's name, so a host sees
    // it as "Factory".
    parameters.addParameter(programs->getParameter());
    for (int32 channel = 0; channel < 16; ++channel) {
        // Ids count from 0 and titles from 1: channel 2 gets id 102 and the title "CC7 helper 3".
        const std::string title = "CC7 helper " + std::to_string(channel + 1);
        UString128 wide(title.c_str());
        parameters.addParameter(wide, nullptr, 0, 0, ParameterInfo::kIsHidden, kCcHelperId + channel);
    }
    parameters.addParameter(STR16("Bend helper"), nullptr, 0, 0, ParameterInfo::kIsHidden, kBendHelperId);
    return kResultOk;
}

tresult PLUGIN_API TestPluginController::setComponentState(IBStream* state)
{
    IBStreamer s(state, kLittleEndian);
    uint32 magic = 0;
    float gain = 0, mode = 0, bypass = 0;
    // Reads the layout that the processor's getState writes. The values are read in full before
    // one is set, so a stream that ends early changes nothing.
    if (!s.readInt32u(magic) || !s.readFloat(gain) || !s.readFloat(mode) || !s.readFloat(bypass))
        return kResultFalse;
    // The base version is called directly, so a restored state leaves the Record's controller
    // values as they were.
    EditControllerEx1::setParamNormalized(kGainId, gain);
    EditControllerEx1::setParamNormalized(kModeId, mode);
    EditControllerEx1::setParamNormalized(kBypassId, bypass);
    ++GetRecord().componentStatesApplied;
    return kResultOk;
}

tresult PLUGIN_API TestPluginController::setState(IBStream* state)
{
    IBStreamer s(state, kLittleEndian);
    uint32 magic = 0;
    int32 loads = 0;
    // The stored number changes just when both the magic and the value could be read.
    if (!s.readInt32u(magic) || magic != kControllerMagic || !s.readInt32(loads))
        return kResultFalse;
    mStateLoads = loads;
    return kResultOk;
}

tresult PLUGIN_API TestPluginController::getState(IBStream* state)
{
    IBStreamer s(state, kLittleEndian);
    s.writeInt32u(kControllerMagic);
    s.writeInt32(mStateLoads);
    return kResultOk;
}

// A helper moved by a controller sets the gain and tells the host, as an assignment would.
tresult PLUGIN_API TestPluginController::setParamNormalized(ParamID id, ParamValue value)
{
    const tresult result = EditControllerEx1::setParamNormalized(id, value);
    // The Record has five entries, for ids 0 to 4; the helpers from 100 up must not index it.
    if (id < static_cast<ParamID>(Record::kRecordedControllerIds))
        GetRecord().controllerValue[id].store(value);
    // Ids 100 to 115 are the volume helpers. The base call sets the gain without coming back into
    // this method, and the begin, perform and end calls make one complete gesture for the host.
    if (id >= kCcHelperId && id < kCcHelperId + 16) {
        EditControllerEx1::setParamNormalized(kGainId, value);
        beginEdit(kGainId);
        performEdit(kGainId, value);
        endEdit(kGainId);
    }
    return result;
}

tresult PLUGIN_API TestPluginController::getParamStringByValue(ParamID id, ParamValue value, String128 text)
{
    // A switch for tests that check how the caller copes with an exception from the plug-in.
    if (GetRecord().throwInDisplay)
        throw std::runtime_error("display failed");
    return EditControllerEx1::getParamStringByValue(id, value, text);
}

tresult PLUGIN_API TestPluginController::notify(IMessage* message)
{
    if (!message)
        return kInvalidArgument;
    Record& record = GetRecord();
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        record.receiverThreads.push_back(std::this_thread::get_id());
        // A std::string cannot be built from a null pointer, so a message without an id is noted
        // as an empty text.
        record.messageIds.emplace_back(message->getMessageID() ? message->getMessageID() : "");
    }
    // Counted after the entries are stored, so a test that waits for the count finds the thread
    // and the id already there.
    ++record.messagesReceived;
    return kResultOk;
}

tresult PLUGIN_API TestPluginController::getMidiControllerAssignment(int32 busIndex, int16 channel, CtrlNumber number,
                                                                     ParamID& id)
{
    // Where no helper fits, `id` stays untouched and the result says so.
    if (busIndex != 0 || channel < 0 || channel > 15)
        return kResultFalse;
    if (number == kCtrlVolume) {
        id = kCcHelperId + static_cast<ParamID>(channel);
        return kResultOk;
    }
    // Channel 0 alone has a bend helper; pitch bend of the others has no assignment.
    if (number == kPitchBend && channel == 0) {
        id = kBendHelperId;
        return kResultOk;
    }
    return kResultFalse;
}

} // namespace Tessoly::TestPlugin
