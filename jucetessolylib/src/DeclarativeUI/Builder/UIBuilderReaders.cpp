// The builder's readers of the meters, the data text box, the keyboard and the range selector:
// each reads its element's own attributes, then constructs its widget bound to its parameters.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/CpuMeter.h"
#include "jucetessolylib/src/widgets/DataMessageTextBox.h"
#include "jucetessolylib/src/widgets/Keyboard.h"
#include "jucetessolylib/src/widgets/RangeSelector.h"
#include "jucetessolylib/src/widgets/VuMeter.h"

#include "basictools/CException.h"
#include "basictools/LayoutVocabulary.h"

#include <cstdlib>
#include <map>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

constexpr const char* kNodeCpuMeter = "cpumeter";
constexpr const char* kNodeVuMeter = "vumeter";
constexpr const char* kNodeKeyboard = "keyboard";
constexpr const char* kNodeRangeSelector = "rangeselector";
constexpr const char* kAttrHorizontal = "horizontal";
constexpr const char* kAttrGoBackToZero = "go-back-to-zero";
constexpr const char* kAttrFgImage = "fg-image";
constexpr const char* kAttrDataType = "data-type";
constexpr const char* kAttrPasswordChar = "password-char";
constexpr const char* kAttrMidiFirst = "midi-first";
constexpr const char* kAttrNbKeys = "nb-keys";
constexpr const char* kAttrFit = "fit";
constexpr const char* kAttrTransparency = "transparency";
constexpr const char* kAttrParamIdStart = "param-id-start";
constexpr const char* kAttrParamIdStop = "param-id-stop";
constexpr const char* kAttrSelectorImage1 = "selector-img-path1";
constexpr const char* kAttrSelectorImage2 = "selector-img-path2";

const std::map<std::string, DataMessageType>& DataTypes()
{
    static const std::map<std::string, DataMessageType> types = {{"hex", DataMessage::kHex},
                                                                 {"dec", DataMessage::kDec},
                                                                 {"string", DataMessage::kString},
                                                                 {"filename", DataMessage::kFilename}};
    return types;
}

const XmlAttribute* Required(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, name);
    return attribute;
}

bool Flag(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    return attribute != nullptr && std::atoi(attribute->value()) > 0;
}

} // namespace

void UIBuilder::RegisterMeterAndDataWidgets()
{
    RegisterWidget(kNodeCpuMeter, [this](const XmlNode* node, const std::string& title) {
        return ReadCpuMeterAttributes(node, title);
    });
    RegisterWidget(kNodeVuMeter, [this](const XmlNode* node, const std::string& title) {
        return ReadVuMeterAttributes(node, title);
    });
    RegisterWidget(L::kNodeDataMessageTextBox, [this](const XmlNode* node, const std::string& title) {
        return ReadDataMessageTextBoxAttributes(node, title);
    });
    RegisterWidget(kNodeKeyboard, [this](const XmlNode* node, const std::string& title) {
        return ReadKeyboardAttributes(node, title);
    });
    RegisterWidget(kNodeRangeSelector, [this](const XmlNode* node, const std::string& title) {
        return ReadRangeSelectorAttributes(node, title);
    });
}

std::unique_ptr<SmartComponent> UIBuilder::ReadCpuMeterAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    return std::make_unique<CpuMeter>(title, this, static_cast<uint32_t>(params.mIndex));
}

std::unique_ptr<SmartComponent> UIBuilder::ReadVuMeterAttributes(const XmlNode* node, const std::string& title)
{
    const XmlAttribute* horizontal = node->first_attribute(kAttrHorizontal);
    const bool vertical = horizontal == nullptr || !ReadBoolAttribute(horizontal, node->name());
    const XmlAttribute* back = node->first_attribute(kAttrGoBackToZero);
    const bool goBackToZero = back == nullptr || ReadBoolAttribute(back, node->name());
    const std::string path = ReadMacroAttribute(Required(node, kAttrFgImage), mConstants);
    const juce::Image foreground = TessolyImageManager::GetInstance()->GetImage(path, std::string());
    const ParametersAttributes params = RequireParameter(node, title);
    return std::make_unique<VuMeter>(title, this, static_cast<uint32_t>(params.mIndex), foreground, vertical,
                                     goBackToZero);
}

std::unique_ptr<SmartComponent> UIBuilder::ReadDataMessageTextBoxAttributes(const XmlNode* node,
                                                                            const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    DataMessageType type = DataMessage::kHex;
    if (const XmlAttribute* typeAttribute = node->first_attribute(kAttrDataType)) {
        const auto it = DataTypes().find(typeAttribute->value());
        if (it == DataTypes().end())
            throw CException("data_message_textbox " + title + ": unknown data type '" + typeAttribute->value() + "'",
                             __FILE__, __LINE__);
        type = it->second;
    }
    char passwordChar = 0;
    if (const XmlAttribute* password = node->first_attribute(kAttrPasswordChar)) {
        if (std::string(password->value()).size() != 1)
            throw CException("data_message_textbox " + title + ": password-char: must be only one character.", __FILE__,
                             __LINE__);
        passwordChar = password->value()[0];
    }
    return std::make_unique<DataMessageTextBox>(title, static_cast<uint32_t>(params.mIndex), this, type, passwordChar);
}

std::unique_ptr<SmartComponent> UIBuilder::ReadKeyboardAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    const std::string folder = Required(node, L::kAttrImgPath.c_str())->value();
    const int firstNote = std::atoi(Required(node, kAttrMidiFirst)->value());
    const int keys = std::atoi(Required(node, kAttrNbKeys)->value());
    // "transparency": the keys are stacked so that the black keys' transparent edges show the
    // white keys below.
    return std::make_unique<Keyboard>(title, folder, params.mIndex, firstNote, keys, this, Flag(node, kAttrFit),
                                      Flag(node, kAttrTransparency));
}

std::unique_ptr<SmartComponent> UIBuilder::ReadRangeSelectorAttributes(const XmlNode* node, const std::string& title)
{
    const bool internal = Flag(node, L::kAttrInternal.c_str());
    std::vector<uint32_t> ids;
    for (const char* name : {kAttrParamIdStart, kAttrParamIdStop})
        ids.push_back(GetParameterIndex(title, Required(node, name)->value(), internal));
    std::vector<juce::Image> images;
    for (const char* name : {kAttrSelectorImage1, kAttrSelectorImage2})
        if (const XmlAttribute* image = node->first_attribute(name))
            images.push_back(
                TessolyImageManager::GetInstance()->GetImage(ReadMacroAttribute(image, mConstants), std::string()));
    return std::make_unique<RangeSelector>(title, this, ids, images);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
