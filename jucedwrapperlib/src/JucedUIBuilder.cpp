/*
 * Ties the layout builder to the plug-in's parameters. Names found in the layout are resolved to
 * ids through the shared ParameterDescriptors instance, and an id together with a widget becomes a
 * controller bound to the parameter manager. Failures differ by kind: a missing manager or an
 * unresolved strict name throws, while an unknown custom tag is logged and gives null. The
 * parameter dump walks the same descriptors and asks the manager for current values, so it also
 * works without a manager.
 */
#include "jucedwrapperlib/src/JucedUIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "jucedwrapperlib/src/JucedGuiParamController.h"
#include "jucedwrapperlib/src/TessolyToolbarMidiConfig.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/RegularFile.h"
#include "basictools/StringTools.h"
#include "wrapperlib/src/Params/InternalParamIds.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IParamManager.h"

#include <iomanip>
#include <sstream>

namespace Tessoly {
namespace JucedWrapperLib::DeclarativeUI {

using JuceTessolyLib::DeclarativeUI::IViewControlled;
using JuceTessolyLib::DeclarativeUI::SmartComponent;
using WrapperLib::ParameterDescriptor;
using WrapperLib::ParameterDescriptors;

namespace {

// Matched anywhere in a parameter's name, trailing space included.
constexpr const char* kMidiHelperName = "MIDI CC helper ";
// Minimum widths: setw pads short text but cuts nothing, so a 25-character name is printed whole
// and shifts its row.
constexpr int kNameWidth = 20;
constexpr int kNumberWidth = 6;

} // namespace

// Neither manager is owned. A null paramManager is accepted here and only matters once a
// controller is requested.
JucedUIBuilder::JucedUIBuilder(JuceTessolyLib::IPresetManager* presetManager, SmartComponent* root,
                               WrapperLib::IParamManager* paramManager, WrapperLib::IMidiAssignmentManager* midiManager)
    : UIBuilder(presetManager, root), mParamManager(paramManager), mMidiManager(midiManager)
{}

std::unique_ptr<JuceTessolyLib::IParameterController> JucedUIBuilder::CreateParameterController(uint32_t paramId,
                                                                                                SmartComponent* widget,
                                                                                                IViewControlled* view)
{
    // The widget serves only to name the culprit in the message, so a null one is tolerated here.
    if (mParamManager == nullptr)
        throw CException("No parameters to bind widget " + (widget != nullptr ? widget->getName().toStdString() : "") +
                             " to",
                         __FILE__, __LINE__);
    return std::make_unique<JucedGuiParamController>(mParamManager, paramId, widget, view);
}

uint32_t JucedUIBuilder::GetParameterIndex(const std::string& title, const std::string& paramName, bool internal)
{
    // The search ignores `internal`, which only chooses the wording of the error.
    uint32_t id = kUnknownParameter;
    if (ParameterDescriptors::GetInstance()->FindParamId(paramName, id))
        return id;
    // A lenient caller must compare the result with kUnknownParameter before using it as an id.
    if (!IsStrict())
        return kUnknownParameter;
    throw CException(std::string(internal ? "Internal" : "Vst") + " Parameter (id:" + paramName +
                         ",idx:" + UIntToString(kUnknownParameter) + ") not defined for component " + title,
                     __FILE__, __LINE__);
}

SmartComponent* JucedUIBuilder::CreateCustomComponent(const XmlNode* node, const std::string& title)
{
    const std::string tag = node->name();
    if (tag == Layout::kNodeToolbarMidiConfig) {
        // The extension is optional: without the attribute the toolbar gets an empty string.
        const XmlAttribute* extension = JuceTessolyLib::DeclarativeUI::FindAttribute(node, Layout::kAttrExtension);
        return new TessolyToolbarMidiConfig(title, mParamManager, mMidiManager,
                                            extension != nullptr ? extension->value() : std::string());
    }
    CLog::GetInstance()->Error("description", "[XML] Node not existing ", tag, " title = ", title);
    return nullptr;
}

std::string JucedUIBuilder::ParameterInfos(bool withMidiHelpers) const
{
    std::ostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
    // global locale is.
    out.imbue(std::locale::classic());
    ParameterDescriptors* descriptors = ParameterDescriptors::GetInstance();
    auto record = [&](const ParameterDescriptor& d, uint32_t id) {
        float value = 0.f;
        // The value is best effort: with no manager, no value or an exception it stays 0 and the
        // row is still written.
        try {
            if (mParamManager != nullptr)
                if (const WrapperLib::ParamValue* v = mParamManager->GetParamInterface(id)->GetValue())
                    value = v->GetFloat();
        } catch (const std::exception&) {}
        // The id is printed signed, so one with its top bit set appears negative. setw holds for
        // one item only and is therefore repeated.
        out << std::left << "Param: " << std::setw(kNameWidth) << d.mName << " - Id:" << std::setw(kNumberWidth)
            << static_cast<int32_t>(id) << " - Val: " << std::setw(kNumberWidth) << value << "\n";
        for (const std::string& item : d.mItemTexts)
            out << " ---- " << item << "\n";
    };
    // For these parameters the index itself serves as the id.
    for (uint32_t i = 0; i < descriptors->GetVstParamCount(); ++i) {
        const ParameterDescriptor& d = descriptors->GetVstDescriptorAt(i);
        if (withMidiHelpers || d.mName.find(kMidiHelperName) == std::string::npos)
            record(d, i);
    }
    // Internal ids are the flag combined with the index, so index 3 becomes kInternalFlag | 3. The
    // helper filter does not apply here.
    for (uint32_t i = 0; i < descriptors->GetInternalParamCount(); ++i)
        record(descriptors->GetInternalDescriptorAt(i), WrapperLib::InternalParamIds::kInternalFlag | i);
    return out.str();
}

void JucedUIBuilder::DumpParameterInfos(int32_t withMidiHelpers)
{
    CLog::GetInstance()->Notice("gui", "Parameters Infos");
    std::string desktop;
    if (GetKnownFolderPath(FOLDERID_Desktop, desktop)) {
        std::string error;
        // A failed write is logged rather than thrown, so the dump cannot interrupt its caller.
        if (!WriteRegularFile(desktop + kDumpFileName, ParameterInfos(withMidiHelpers != 0), &error))
            CLog::GetInstance()->Error("gui", "Parameters Infos not written : ", error);
    }
    CLog::GetInstance()->Notice("gui", "Parameters Infos Done");
}

} // namespace JucedWrapperLib::DeclarativeUI
} // namespace Tessoly
