// The action pass of the UI builder: signal-slot connections between the built components
// (and the action objects that have signals or slots), each action under a unique title.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilderActions.h"

#include "jucetessolylib/src/DeclarativeUI/Animation.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"
#include "jucetessolylib/src/widgets/TabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/LayoutVocabulary.h"

#include <cstdlib>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

constexpr const char* kNodeConnect = "connect";
constexpr const char* kNodeTabbedGroup = "tabbed_group";
constexpr const char* kNodeDefault = "default";
constexpr const char* kNodeController = "controller";
constexpr const char* kAttrControl = "control";
constexpr const char* kAttrComponentOff = "component_off";
constexpr const char* kAttrIdx = "idx";
constexpr const char* kAttrSrc = "src";
constexpr const char* kAttrSignal = "signal";
constexpr const char* kAttrSlot = "slot";
constexpr const char* kAttrDest = "dest";
constexpr const char* kAttrSubname = "subname";
constexpr const char* kAllDestinations = "*";

std::string Required(const XmlNode* node, const char* name)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, name);
    return attribute->value();
}

[[noreturn]] void ThrowCannotConnect(const std::string& signal, const std::string& src, const std::string& slot,
                                     const std::string& dest)
{
    throw CException("Cannot connect signal " + signal + " from component  (" + src + ") to slot " + slot +
                         " for component (" + dest + ")",
                     __FILE__, __LINE__);
}

} // namespace

bool UIBuilder::BuildActionsNode(const XmlNode* node)
{
    CTiming timing("Tessoly::JuceTessolyLib::DeclarativeUI::UIBuilder::BuildActionsNode");
    bool result = true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string tag = child->name();
        const std::string title = Required(child, L::kAttrTitle.c_str());
        CLog::GetInstance()->Notice("gui", "[XML] Add actions ", tag, " (", title, ")");
        auto entry = std::make_unique<ActionEntry>();
        if (tag == kNodeTabbedGroup) {
            std::shared_ptr<TabbedGroup> group = ReadTabbedGroupControllerAttributes(child, title);
            entry->mSignals = group.get();
            entry->mSlots = group.get();
            entry->mObject = group;
        } else if (tag == kNodeConnect) {
            result = BuildConnectNode(child, nullptr) && result;
        } else if (tag == L::kNodeAnimation) {
            SmartComponent* component = GetComponentFromAttribute(child->first_attribute(L::kAttrComponent.c_str()),
                                                                  L::kAttrComponent, tag, true);
            std::shared_ptr<Animation> animation = Animation::Create(child, title, component, mConstants);
            entry->mSlots = animation.get();
            entry->mObject = animation;
        } else {
            CLog::GetInstance()->Error("gui", "[XML] Actions - Node not existing ", tag);
            result = false;
        }
        if (GetComponent(title) != nullptr)
            throw CException("Name already used for component " + title + ".", __FILE__, __LINE__);
        if (mActions.count(title) != 0)
            throw CException("ComponentListener " + title + " already found.", __FILE__, __LINE__);
        mActions[title] = std::move(entry);
    }
    return result;
}

std::unique_ptr<TabbedGroup> UIBuilder::ReadTabbedGroupControllerAttributes(const XmlNode* node,
                                                                            const std::string& title)
{
    const XmlNode* defaults = node->first_node(kNodeDefault);
    std::unique_ptr<TabbedGroup> group;
    const bool bound = defaults != nullptr && defaults->first_attribute(L::kAttrParam.c_str()) != nullptr;
    if (bound) {
        const ParametersAttributes params = ReadMultiParamAttributes(defaults, title);
        group = std::make_unique<TabbedGroupControlled>(title, this, static_cast<uint32_t>(params.mIndex));
    } else {
        group = std::make_unique<TabbedGroup>(title);
    }
    for (const DuplicatedNode& copy : DuplicateArrayNodes(node, mConstants)) {
        OverrideConstants(copy, mConstants.mMacros);
        for (const XmlNode* page = copy.mNode->first_node(kNodeController); page != nullptr;
             page = page->next_sibling(kNodeController)) {
            SmartComponent* control =
                GetComponentFromAttribute(page->first_attribute(kAttrControl), kAttrControl, title, !bound);
            auto* button = dynamic_cast<Button*>(control);
            if (control != nullptr && button == nullptr)
                throw CException("Controller (" + control->getName().toStdString() + ") on group " + title +
                                     " should be a toggle button",
                                 __FILE__, __LINE__);
            SmartComponent* shown = GetComponentFromAttribute(page->first_attribute(L::kAttrComponent.c_str()),
                                                              L::kAttrComponent, title, false);
            SmartComponent* off =
                GetComponentFromAttribute(page->first_attribute(kAttrComponentOff), kAttrComponentOff, title, false);
            group->AddPage(button, shown, off);
        }
    }
    if (const XmlNode* connect = node->first_node(kNodeConnect))
        BuildConnectNode(connect, group.get());
    if (defaults != nullptr) {
        if (const XmlAttribute* component = defaults->first_attribute(L::kAttrComponent.c_str())) {
            group->SelectPageOfComponent(GetComponentFromAttribute(component, L::kAttrComponent, title, true));
        } else {
            // Without "idx" the index is -1: a plain group refuses it, a bound one applies its
            // parameter whatever the index.
            const XmlAttribute* index = defaults->first_attribute(kAttrIdx);
            group->SetActivePage(index != nullptr ? std::atoi(index->value()) : -1);
        }
    }
    if (IsStrict())
        group->BindTabbedGroupParameters();
    return group;
}

bool UIBuilder::BuildConnectNode(const XmlNode* node, Signals* source)
{
    std::string src;
    if (source == nullptr) {
        src = Required(node, kAttrSrc);
        if (SmartComponent* component = GetComponent(src)) {
            source = component;
        } else {
            const auto it = mActions.find(src);
            if (it != mActions.end() && it->second != nullptr && it->second->mSignals != nullptr)
                source = it->second->mSignals;
        }
        if (source == nullptr)
            throw CException("Connector src (" + src + ") not found on component or listener", __FILE__, __LINE__);
    }
    const std::string signal = Required(node, kAttrSignal);
    const std::string slot = Required(node, kAttrSlot);
    const std::string dest = Required(node, kAttrDest);
    const XmlAttribute* subname = node->first_attribute(kAttrSubname);
    const bool byNamePart = subname != nullptr && std::atoi(subname->value()) > 0;

    if (dest != kAllDestinations && !byNamePart) {
        Slots* destination = GetComponent(dest);
        if (destination == nullptr) {
            const auto it = mActions.find(dest);
            if (it != mActions.end() && it->second != nullptr)
                destination = it->second->mSlots;
        }
        if (destination == nullptr)
            throw CException("Component dest (" + dest + ") not found on component or listener", __FILE__, __LINE__);
        if (!SignalConnector(source, destination).Connect(signal, slot))
            ThrowCannotConnect(signal, src, slot, dest);
        return true;
    }
    for (const auto& [name, component] : mComponents.GetEntries()) {
        if (dest != kAllDestinations && name.find(dest) == std::string::npos)
            continue;
        if (!SignalConnector(source, component).Connect(signal, slot))
            ThrowCannotConnect(signal, src, slot, name);
    }
    for (const auto& [title, entry] : mActions)
        if (entry != nullptr && entry->mSlots != nullptr && entry->mSlots->HasSlot(slot))
            SignalConnector(source, entry->mSlots).Connect(signal, slot);
    return true;
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
