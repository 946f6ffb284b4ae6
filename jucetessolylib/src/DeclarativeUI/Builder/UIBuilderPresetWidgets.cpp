// The layout tags of the preset browser: the toolbar, preset slots, multi-loader and live map,
// each made over the editor's preset manager.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/PresetBrowser/PresetLiveMapComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucetessolylib/src/PresetBrowser/PresetMultiLoaderComponent.h"
#include "jucetessolylib/src/PresetBrowser/TessolyToolbarPreset.h"

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

void UIBuilder::RegisterPresetBrowserWidgets()
{
    RegisterWidget(L::kNodeToolbarPreset, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(
            JuceTessolyLib::TessolyToolbarPreset::CreateFromXML(node, title, mPresetManager));
    });
    RegisterWidget(L::kNodePresetLoader, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(
            JuceTessolyLib::PresetLoaderComponent::CreateFromXML(node, title, mPresetManager));
    });
    RegisterWidget(L::kNodePresetMultiLoader, [this](const XmlNode* node, const std::string& title) {
        return std::unique_ptr<SmartComponent>(
            JuceTessolyLib::PresetMultiLoaderComponent::CreateFromXML(node, title, mPresetManager));
    });
    RegisterWidget(L::kNodePresetLiveMap, [this](const XmlNode* node, const std::string& title) {
        // The live map follows no parameter, but a parameter reference it carries must be one.
        ReadMultiParamAttributes(node, title);
        return std::unique_ptr<SmartComponent>(
            JuceTessolyLib::PresetLiveMapComponent::CreateFromXML(node, title, mPresetManager, mConstants));
    });
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
