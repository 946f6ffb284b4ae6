// The action pass of the UI builder: signal-slot connections between the built components
// (and the action objects that have signals or slots), each action under a unique title.
#include "jucetessolylib/src/DeclarativeUI/Builder/UIBuilderActions.h"

#include "jucetessolylib/src/DeclarativeUI/Animation.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/widgets/TabbedGroup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <cstdlib>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// The source name is empty in the message when a tab group connects its own signal, as no src
// attribute is read then.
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
    // The node must not be null; BuildUI calls this only when the layout has actions.
    CTiming timing("Tessoly::JuceTessolyLib::DeclarativeUI::UIBuilder::BuildActionsNode");
    bool result = true;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string tag = child->name();
        // Every action needs a title, even a connection. It is taken as written, without macro
        // replacement.
        const std::string title = RequireAttribute(child, L::kAttrTitle)->value();
        CLog::GetInstance()->Notice("gui", "[XML] Add actions ", tag, " (", title, ")");
        auto entry = std::make_unique<ActionEntry>();
        if (tag == L::kNodeTabbedGroup) {
            // The entry's shared_ptr<void> keeps the right deleter but loses the type, so the
            // signal and slot sides are stored beside it while the type is still known.
            std::shared_ptr<TabbedGroup> group = ReadTabbedGroupControllerAttributes(child, title);
            entry->mSignals = group.get();
            entry->mSlots = group.get();
            entry->mObject = group;
        } else if (tag == L::kNodeConnect) {
            // Connections are made in document order, so an action used as source or destination
            // must stand before the connection that names it. The entry keeps null pointers and
            // just reserves the title.
            result = BuildConnectNode(child, nullptr) && result;
        } else if (tag == L::kNodeAnimation) {
            SmartComponent* component =
                GetComponentFromAttribute(FindAttribute(child, L::kAttrComponent), L::kAttrComponent, tag, true);
            std::shared_ptr<Animation> animation = Animation::Create(child, title, component, mConstants);
            // An animation offers slots but no signals: it can be a destination, never a source.
            entry->mSlots = animation.get();
            entry->mObject = animation;
        } else {
            CLog::GetInstance()->Error("gui", "[XML] Actions - Node not existing ", tag);
            // The pass goes on after an unknown tag, and the empty entry still takes its title.
            result = false;
        }
        // Components and actions share one name space, because BuildConnectNode looks a name up in
        // both.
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
    const XmlNode* defaults = FindChild(node, L::kNodeDefault);
    std::unique_ptr<TabbedGroup> group;
    // A parameter on the default node makes the group follow that parameter; otherwise it is a
    // plain group driven by its buttons.
    const bool bound = defaults != nullptr && FindAttribute(defaults, L::kAttrParam) != nullptr;
    if (bound) {
        const ParametersAttributes params = ReadMultiParamAttributes(defaults, title);
        group = std::make_unique<TabbedGroupControlled>(title, this, static_cast<uint32_t>(params.mIndex));
    } else {
        group = std::make_unique<TabbedGroup>(title);
    }
    for (const DuplicatedNode& copy : DuplicateArrayNodes(node, mConstants)) {
        // Written to the shared macros before the pages are read, so the same attribute text can
        // name different components in each copy.
        OverrideConstants(copy, mConstants.mMacros);
        for (const XmlNode* page = FindChild(copy.mNode, L::kNodeController); page != nullptr;
             page = NextSibling(page, L::kNodeController)) {
            // The button is required only in a plain group; a bound group can change page through
            // its parameter.
            SmartComponent* control =
                GetComponentFromAttribute(FindAttribute(page, L::kAttrControl), L::kAttrControl, title, !bound);
            auto* button = dynamic_cast<Button*>(control);
            // No control at all is allowed here and gives a null button; a control of another type
            // is an error.
            if (control != nullptr && button == nullptr)
                throw CException("Controller (" + control->getName().toStdString() + ") on group " + title +
                                     " should be a toggle button",
                                 __FILE__, __LINE__);
            SmartComponent* shown =
                GetComponentFromAttribute(FindAttribute(page, L::kAttrComponent), L::kAttrComponent, title, false);
            SmartComponent* off = GetComponentFromAttribute(FindAttribute(page, L::kAttrComponentOff),
                                                            L::kAttrComponentOff, title, false);
            group->AddPage(button, shown, off);
        }
    }
    // Connected before the first page is chosen, so that a signal raised by that choice can reach
    // its slot. The call returns true or throws, so its result needs no test.
    if (const XmlNode* connect = FindChild(node, L::kNodeConnect))
        BuildConnectNode(connect, group.get());
    if (defaults != nullptr) {
        // A named component takes precedence over "idx".
        if (const XmlAttribute* component = FindAttribute(defaults, L::kAttrComponent)) {
            group->SelectPageOfComponent(GetComponentFromAttribute(component, L::kAttrComponent, title, true));
        } else {
            // Without "idx" the index is -1: a plain group refuses it, a bound one applies its
            // parameter whatever the index.
            const XmlAttribute* index = FindAttribute(defaults, L::kAttrIdx);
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
    // A given source is the tab group being built, not yet in mActions, so it could not be found
    // by name.
    if (source == nullptr) {
        src = RequireAttribute(node, L::kAttrSrc)->value();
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
    const std::string signal = RequireAttribute(node, L::kAttrSignal)->value();
    const std::string slot = RequireAttribute(node, L::kAttrSlot)->value();
    const std::string dest = RequireAttribute(node, L::kAttrDest)->value();
    const XmlAttribute* subname = FindAttribute(node, L::kAttrSubname);
    // With a positive subname, dest is a part of the name: "Page" matches both "Page1" and
    // "MainPage".
    const bool byNamePart = subname != nullptr && std::atoi(subname->value()) > 0;

    if (dest != L::kAllDestinations && !byNamePart) {
        // Components are searched before actions, as for the source.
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
    // Each matching component must accept the connection, or the build ends with an exception. No
    // match at all counts as success.
    for (const auto& [name, component] : mComponents.GetEntries()) {
        if (dest != L::kAllDestinations && name.find(dest) == std::string::npos)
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
