#pragma once
// The plug-in's layout builder: its widgets' controllers bind to the edit controller's
// parameters, parameter names resolve through the declared descriptors (strictly in the
// editor), and it writes a text dump of the parameters.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

namespace Tessoly {
namespace WrapperLib {
class IMidiAssignmentManager;
class IParamManager;
} // namespace WrapperLib
namespace JucedWrapperLib::DeclarativeUI {

class JucedUIBuilder : public JuceTessolyLib::DeclarativeUI::UIBuilder {
public:
    // Id of a name that no parameter has, when names are not strict.
    static constexpr uint32_t kUnknownParameter = 0xFFFFFFFFu;
    static constexpr const char* kDumpFileName = "/param.txt";

    JucedUIBuilder(JuceTessolyLib::IPresetManager* presetManager, JuceTessolyLib::DeclarativeUI::SmartComponent* root,
                   WrapperLib::IParamManager* paramManager, WrapperLib::IMidiAssignmentManager* midiManager);

    // Throws Tessoly::CException when there is no parameter manager or no parameter `paramId`.
    std::unique_ptr<JuceTessolyLib::IParameterController> CreateParameterController(
        uint32_t paramId, JuceTessolyLib::DeclarativeUI::SmartComponent* widget,
        JuceTessolyLib::DeclarativeUI::IViewControlled* view) override;
    // Writes "param.txt" to the desktop folder; the hidden MIDI CC helpers only when asked.
    void DumpParameterInfos(int32_t withMidiHelpers) override;
    JuceTessolyLib::DeclarativeUI::SmartComponent* CreateCustomComponent(const XmlNode* node,
                                                                         const std::string& title) override;
    uint32_t GetParameterIndex(const std::string& title, const std::string& paramName, bool internal) override;

    // The dump as text (what DumpParameterInfos writes).
    std::string ParameterInfos(bool withMidiHelpers) const;

private:
    WrapperLib::IParamManager* mParamManager;
    WrapperLib::IMidiAssignmentManager* mMidiManager;
};

} // namespace JucedWrapperLib::DeclarativeUI
} // namespace Tessoly
