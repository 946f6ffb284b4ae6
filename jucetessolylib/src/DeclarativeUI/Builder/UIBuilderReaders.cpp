// The builder's readers of the meters, the data text box, the keyboard and the range selector:
// each reads its element's own attributes, then constructs its widget bound to its parameters.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilder.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/CpuMeter.h"
#include "jucetessolylib/src/widgets/DataMessageTextBox.h"
#include "jucetessolylib/src/widgets/Keyboard.h"
#include "jucetessolylib/src/widgets/RangeSelector.h"
#include "jucetessolylib/src/widgets/VuMeter.h"

#include <cstdlib>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

// Each factory captures this and delegates to a reader below, so it may only be called while the
// builder is alive. The tag constant decides which reader gets the element, and the reader returns
// the finished widget with ownership passing to the caller.
void UIBuilder::RegisterMeterAndDataWidgets()
{
    RegisterWidget(L::kNodeCpuMeter, [this](const XmlNode* node, const std::string& title) {
        return ReadCpuMeterAttributes(node, title);
    });
    RegisterWidget(L::kNodeVuMeter, [this](const XmlNode* node, const std::string& title) {
        return ReadVuMeterAttributes(node, title);
    });
    RegisterWidget(L::kNodeDataMessageTextBox, [this](const XmlNode* node, const std::string& title) {
        return ReadDataMessageTextBoxAttributes(node, title);
    });
    RegisterWidget(L::kNodeKeyboard, [this](const XmlNode* node, const std::string& title) {
        return ReadKeyboardAttributes(node, title);
    });
    RegisterWidget(L::kNodeRangeSelector, [this](const XmlNode* node, const std::string& title) {
        return ReadRangeSelectorAttributes(node, title);
    });
}

std::unique_ptr<SmartComponent> UIBuilder::ReadCpuMeterAttributes(const XmlNode* node, const std::string& title)
{
    // The parameter is resolved before the widget is made, because its index is a constructor
    // argument rather than something set afterwards.
    const ParametersAttributes params = RequireParameter(node, title);
    return std::make_unique<CpuMeter>(title, this, static_cast<uint32_t>(params.mIndex));
}

std::unique_ptr<SmartComponent> UIBuilder::ReadVuMeterAttributes(const XmlNode* node, const std::string& title)
{
    const XmlAttribute* horizontal = FindAttribute(node, L::kAttrHorizontal);
    // A meter is vertical unless the layout says otherwise: no attribute gives true, and a true
    // attribute gives false. The null test must come first, since it keeps ReadBoolAttribute from
    // being handed a missing attribute.
    const bool vertical = horizontal == nullptr || !ReadBoolAttribute(horizontal, node->name());
    const XmlAttribute* back = FindAttribute(node, L::kAttrGoBackToZero);
    // Defaults to true as well, but without the negation: only an attribute that is present and
    // reads as false turns it off.
    const bool goBackToZero = back == nullptr || ReadBoolAttribute(back, node->name());
    // Unlike the two flags above, the image is mandatory. Its path may contain macros, so it is
    // expanded with the current mConstants before the image manager looks it up.
    const std::string path = ReadMacroAttribute(RequireAttribute(node, L::kAttrFgImage), mConstants);
    const juce::Image foreground = TessolyImageManager::GetInstance()->GetImage(path, std::string());
    const ParametersAttributes params = RequireParameter(node, title);
    return std::make_unique<VuMeter>(title, this, static_cast<uint32_t>(params.mIndex), foreground, vertical,
                                     goBackToZero);
}

std::unique_ptr<SmartComponent> UIBuilder::ReadDataMessageTextBoxAttributes(const XmlNode* node,
                                                                            const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    const XmlAttribute* typeAttribute = FindAttribute(node, L::kAttrDataType);
    // A missing attribute is passed on as nullptr, leaving the choice for that case to
    // ReadDataType; the title goes along to identify the element. The password character below
    // follows the same pattern.
    const DataMessageType type =
        DataMessageTextBox::ReadDataType(typeAttribute != nullptr ? typeAttribute->value() : nullptr, title);
    const XmlAttribute* password = FindAttribute(node, L::kAttrPasswordChar);
    const char passwordChar =
        DataMessageTextBox::ReadPasswordChar(password != nullptr ? password->value() : nullptr, title);
    return std::make_unique<DataMessageTextBox>(title, static_cast<uint32_t>(params.mIndex), this, type, passwordChar);
}

std::unique_ptr<SmartComponent> UIBuilder::ReadKeyboardAttributes(const XmlNode* node, const std::string& title)
{
    const ParametersAttributes params = RequireParameter(node, title);
    const std::string folder = RequireAttribute(node, L::kAttrImgPath)->value();
    // atoi stops at the first character that is not a digit, so "36" gives 36 and text without a
    // leading number gives 0.
    const int firstNote = std::atoi(RequireAttribute(node, L::kAttrMidiFirst)->value());
    const int keys = std::atoi(RequireAttribute(node, L::kAttrNbKeys)->value());
    // "transparency": the keys are stacked so that the black keys' transparent edges show the
    // white keys below.
    return std::make_unique<Keyboard>(title, folder, params.mIndex, firstNote, keys, this,
                                      ReadFlagAttribute(node, L::kAttrFit),
                                      ReadFlagAttribute(node, L::kAttrTransparency));
}

std::unique_ptr<SmartComponent> UIBuilder::ReadRangeSelectorAttributes(const XmlNode* node, const std::string& title)
{
    // Read once and applied to both lookups, so the start and stop parameters are resolved in the
    // same way.
    const bool internal = ReadFlagAttribute(node, L::kAttrInternal);
    std::vector<uint32_t> ids;
    // The order matters: ids[0] is the start parameter and ids[1] the stop parameter. Both
    // attributes are required. The loop runs over pointers to avoid copying the name strings.
    for (const std::string* name : {&L::kAttrParamIdStart, &L::kAttrParamIdStop})
        ids.push_back(GetParameterIndex(title, RequireAttribute(node, *name)->value(), internal));
    // Both images are optional and only those present are added, so the vector holds zero to two
    // entries. With the second attribute alone, its image sits at index 0.
    std::vector<juce::Image> images;
    for (const std::string* name : {&L::kAttrSelectorImage1, &L::kAttrSelectorImage2})
        if (const XmlAttribute* image = FindAttribute(node, *name))
            images.push_back(
                TessolyImageManager::GetInstance()->GetImage(ReadMacroAttribute(image, mConstants), std::string()));
    return std::make_unique<RangeSelector>(title, this, ids, images);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
