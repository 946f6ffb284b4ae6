/*
 * Describes the bridge to the AAX host in three layers. GetEffectDescriptions is the entry: it
 * obtains an effect descriptor, has Plugbridge_GetPlugInDescription fill it, and adds it to the
 * collection. That function in turn lets Plugbridge_DescribeAlgorithmComponent declare the audio,
 * MIDI and data fields. The field indexes are positions in AlgorithmContext, so the declarations
 * here and the struct must change together.
 */
#include "plugbridge/src/Description.h"

#include "plugbridge/src/AlgorithmContext.h"
#include "plugbridge/src/BridgeIdentity.h"
#include "plugbridge/src/CWrapperGUI.h"
#include "plugbridge/src/Plugbridge_Parameters.h"
#include "plugbridge/src/ProcessAlgorithm.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "platform/aax/AAX_Exports.h"

#include <cstdio>

namespace Tessoly::Plugbridge {

namespace {
constexpr size_t kStemNameBytes = 256;
constexpr AAX_CPropertyValue kProperty60Value = 1;
constexpr AAX_CPropertyValue kProperty151Value = 0;
} // namespace

AAX_Result Plugbridge_GetPlugInDescription(AAX_IEffectDescriptor* effect)
{
    std::printf(" Plugbridge_GetPlugInDescription %s \n", kProductName);
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (component == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName(kProductName);
    effect->AddCategory(AAX_ePlugInCategory_SWGenerators);
    Plugbridge_DescribeAlgorithmComponent(component);
    effect->AddComponent(component);
    // The creators are passed as untyped pointers; the id beside each one is what tells the host
    // which object it makes.
    effect->AddProcPtr(reinterpret_cast<void*>(&Plugbridge_Parameters::Create), kAAX_ProcPtrID_Create_EffectParameters);
    effect->AddProcPtr(reinterpret_cast<void*>(&CWrapperGUI::Create), kAAX_ProcPtrID_Create_EffectGUI);
    return AAX_SUCCESS;
}

void Plugbridge_DescribeAlgorithmComponent(AAX_IComponentDescriptor* component)
{
    std::printf(" Plugbridge_DescribeAlgorithmComponent %s \n", kProductName);
    // Each call ties one kind of host resource to a slot of AlgorithmContext. A wrong index would
    // leave the process procedure reading a pointer of another type.
    component->AddAudioIn(kFieldInputs);
    component->AddAudioOut(kFieldOutputs);
    component->AddAudioBufferLength(kFieldBufferLength);
    component->AddMIDINode(kFieldMidiInput, AAX_eMIDINodeType_LocalInput, kProductName, kAllMidiChannels);
    component->AddMIDINode(kFieldMidiOutput, AAX_eMIDINodeType_LocalOutput, kProductName, kAllMidiChannels);
    component->AddMIDINode(kFieldTransport, AAX_eMIDINodeType_Transport, kProductName, kAllMidiChannels);
    component->AddSampleRate(kFieldSampleRate);
    // The packet size of 4 bytes matches the int32_t that mBypass points to.
    component->AddDataInPort(kFieldBypass, kBypassPacketSize, AAX_eDataInPortType_Unbuffered);
    // The private block holds one Plugbridge_Parameters pointer, 8 bytes on a 64-bit build, and
    // not the object itself.
    component->AddPrivateData(kFieldPrivateData, kPrivateDataSize, 0);
    CLog::GetInstance()->Info("description", "Private data added");
    // Names run from OutputStem_0 to OutputStem_15. Sixteen stereo stems plus the main pair make
    // the 34 channels of kOutputChannels, which is derived from the same constant.
    for (int i = 0; i < kAuxOutputStems; ++i) {
        char name[kStemNameBytes];
        std::snprintf(name, sizeof name, "OutputStem_%d", i);
        component->AddAuxOutputStem(0, AAX_eStemFormat_Stereo, name);
    }
    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr)
        return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(kManufacturerCode));
    properties->AddProperty(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(kProductCode));
    properties->AddProperty(static_cast<AAX_EProperty>(60), kProperty60Value);
    properties->AddProperty(static_cast<AAX_EProperty>(151), kProperty151Value);
    properties->AddProperty(AAX_eProperty_InputStemFormat, AAX_eStemFormat_Stereo);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, AAX_eStemFormat_Stereo);
    // The product code serves as the native plug-in id as well.
    properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(kProductCode));
    properties->AddProperty(AAX_eProperty_SampleRate, AAX_eSampleRateMask_All);
    component->AddProcessProc_Native(&Plugbridge_ProcessAlgorithm, properties, nullptr, nullptr, nullptr);
}

} // namespace Tessoly::Plugbridge

// The description entry the registration calls.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    using namespace Tessoly::Plugbridge;
    std::printf(" Entry point on our plugin %s \n", kProductName);
    std::string path;
    // A missing log.conf does not stop the scan. The file is loaded before the effect is
    // described, so the log calls made during the description come after the configuration.
    if (Tessoly::Resources::GetInstance()->FindFile("log.conf", path)) {
        CLog::GetInstance()->LoadConf(path);
        CLog::GetInstance()->Info("description", "GetEffectDescriptions");
    }
    // Starts as a failure, so a host that gives no effect descriptor gets this code back. An
    // effect is added only once its description has succeeded.
    AAX_Result result = AAX_ERROR_NULL_OBJECT;
    if (AAX_IEffectDescriptor* effect = collection->NewDescriptor()) {
        result = Plugbridge_GetPlugInDescription(effect);
        if (result == AAX_SUCCESS)
            result = collection->AddEffect(kEffectIdentifier, effect);
    }
    // Maker and package details are set even when the effect failed, and they do not alter the
    // result.
    collection->SetManufacturerName(kMakerName);
    collection->AddPackageName(kProductName);
    collection->SetPackageVersion(kPackageVersion);
    return result;
}
