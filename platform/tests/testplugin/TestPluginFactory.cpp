/*
 * Registers the test synth's component and controller with a new factory, and holds the class ids
 * and the Record as local statics, so they exist as soon as other code first asks for them.
 */
#include "platform/tests/testplugin/TestPlugin.h"

#include "platform/tests/testplugin/TestPluginController.h"
#include "platform/tests/testplugin/TestPluginProcessor.h"
#include "platform/vst3/PluginFactory.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Tessoly::TestPlugin {

const TUID& ProcessorClassId()
{
    static const TUID id = INLINE_UID(0x54657374, 0x56535432, 0x506C7567, 0x50726F63);
    return id;
}

const TUID& ControllerClassId()
{
    // Differs from the component's id in the last word. The processor passes this id to
    // setControllerClass, which leads a host from the component to its controller.
    static const TUID id = INLINE_UID(0x54657374, 0x56535432, 0x506C7567, 0x4374726C);
    return id;
}

IPluginFactory* CreateFactory()
{
    auto* factory = new Tessoly::Vst3::PluginFactory(
        PFactoryInfo("Test Vendor", "https://example.invalid", "mailto:test@example.invalid", 16));
    // The adapter tests expect this name, and the version 2.3.4 as 0x020304.
    factory->RegisterClass(PClassInfo2(ProcessorClassId(), PClassInfo::kManyInstances, kVstAudioEffectClass,
                                       "Test Synth", 1, "Instrument|Synth", "", "2.3.4", "VST 3.5.2"),
                           &TestPluginProcessor::Create);
    factory->RegisterClass(PClassInfo2(ControllerClassId(), PClassInfo::kManyInstances, kVstComponentControllerClass,
                                       "Test Synth", 0, "", "", "2.3.4", "VST 3.5.2"),
                           &TestPluginController::Create);
    return factory;
}

Record& GetRecord()
{
    static Record record;
    return record;
}

} // namespace Tessoly::TestPlugin
