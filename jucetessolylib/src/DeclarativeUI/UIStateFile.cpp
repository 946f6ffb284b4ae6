/*
 * Saves the state of a component tree as nested XML elements and applies it back. Writing goes
 * depth first from WriteStateToFile through WriteStateToNode, which takes each component's
 * properties from GetState. Reading parses the file, compares the element tree with the component
 * tree, and only then hands properties to SetState, parents before children. Elements are paired
 * with child components through their name attribute, so their order among siblings does not
 * matter for the lookup.
 */
#include "jucetessolylib/src/DeclarativeUI/UIStateFile.h"

#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/xml_tools.h"

#include <filesystem>
#include <system_error>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {
constexpr const char* kMidi = "midi";
constexpr const char* kDescription = "description";
// Given to every element on writing; reading pairs elements by their name attribute and does not
// look at this.
constexpr const char* kElementName = "smartcomponent";
constexpr const char* kRootName = "rootnode";
constexpr const char* kNameAttribute = "name";

// Takes every attribute, the name included. The explicit sizes matter because rapidxml text need
// not end in a zero, and the copies do not depend on the document's lifetime. If an attribute is
// repeated, the last value wins.
StateProperties ReadProperties(const XmlNode* element)
{
    StateProperties properties;
    for (const XmlAttribute* a = element->first_attribute(); a != nullptr; a = a->next_attribute())
        properties[std::string(a->name(), a->name_size())] = std::string(a->value(), a->value_size());
    return properties;
}

std::string ElementName(const XmlNode* element)
{
    // An element without the attribute yields an empty string, which callers look up like any
    // other name.
    const XmlAttribute* name = element->first_attribute(kNameAttribute);
    return name ? std::string(name->value(), name->value_size()) : std::string();
}

// The element tree matches the component tree: every child element names a child of its
// component. Logs as the read would, so a mismatch is reported before anything changes.
bool MatchesTree(const SmartComponent& component, const XmlNode* element)
{
    const auto& children = component.GetChildren();
    const std::string ownName = component.getName().toStdString();
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        // Text or comments between elements are nodes too and carry no component state.
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = ElementName(child);
        // The check runs one way: with children "a" and "b", a file holding only "a" matches, and
        // "b" is simply not visited.
        const auto found = children.find(name);
        if (found == children.end()) {
            CLog::GetInstance()->Error(kDescription, "could not find smart component ", name, " in ", ownName,
                                       "'s childrens");
            return false;
        }
        if (!MatchesTree(*found->second, child)) {
            CLog::GetInstance()->Error(kDescription, "could not set properties of ", name);
            return false;
        }
    }
    return true;
}
} // namespace

bool SmartComponent::WriteStateToFile(const std::string& path)
{
    XmlDocumentHandle document = std::make_unique<XmlDocument>();
    XmlNode* root = CreateXMLRootNode(document);
    if (root == nullptr) {
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Error on opening XML document.");
        return false;
    }
    if (!WriteStateToNode(root))
        return false;
    if (!SaveXMLFile(path, document))
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Failed to save xml on file ", path);
    return true;
}

bool SmartComponent::WriteStateToNode(XmlNode* parent)
{
    // rapidxml finds the document by climbing the parents, so a node not attached to one is
    // refused; new nodes need the document to allocate them.
    XmlDocument* document = parent ? parent->document() : nullptr;
    if (document == nullptr)
        return false;
    CLog::GetInstance()->Info(kDescription, "WriteStateToNode of smart component ", getName().toStdString());
    XmlNode* element = XmlToolsDetail::AppendElement(document, kElementName, parent);
    // No name attribute is added separately: GetState must supply one equal to the component's key
    // in its parent's mChildren, or reading cannot find the child again.
    for (const auto& [name, value] : GetState())
        XmlToolsDetail::AppendAttribute(document, element, name, value);
    for (const auto& [name, child] : mChildren) {
        CLog::GetInstance()->Info(kDescription, "WriteStateToNode of smart component's children ", name);
        if (!child->WriteStateToNode(element))
            return false;
    }
    return true;
}

bool SmartComponent::ReadStateFromFile(const std::string& path)
{
    XmlDocumentHandle document = std::make_unique<XmlDocument>();
    // rapidxml nodes point into the parsed text, so the buffer must live as long as root is used.
    std::string buffer;
    XmlNode* root = nullptr;
    try {
        root = ReadXmlFileRoot(path, document, buffer);
    } catch (const std::exception& error) { // rapidxml's parse errors included
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Error on reading XML file : inFilename = ", path, " : ",
                                   error.what());
        return false;
    }
    // Building a std::string makes this compare characters; two plain char pointers would compare
    // addresses.
    if (root == nullptr || root->name() != std::string(kRootName)) {
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Error on opening XML file : inFilename = ", path);
        return false;
    }
    const XmlNode* first = root->first_node();
    if (first == nullptr) {
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Root as no child node. (File:", path, ")");
        return false;
    }
    // A file that does not fit the tree changes nothing.
    if (!MatchesTree(*this, first) || !ReadStateFromNode(first)) {
        CLog::GetInstance()->Error(kMidi, ZEM_LOG_LOCATION, " Read State failed (File:", path, ")");
        return false;
    }
    return true;
}

bool SmartComponent::ReadStateFromNode(const XmlNode* element)
{
    if (element == nullptr)
        return false;
    const std::string ownName = getName().toStdString();
    CLog::GetInstance()->Info(kDescription, "ReadStateFromNode of smart component ", ownName);
    if (!SetState(ReadProperties(element))) {
        CLog::GetInstance()->Error(kDescription, "could not set properties of ", ownName);
        return false;
    }
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string name = ElementName(child);
        // ReadStateFromFile has checked these names beforehand, but a direct call with a node has
        // not, so the lookup can still fail here.
        const auto found = mChildren.find(name);
        if (found == mChildren.end()) {
            CLog::GetInstance()->Error(kDescription, "could not find smart component ", name, " in ", ownName,
                                       "'s childrens");
            return false;
        }
        if (!found->second->ReadStateFromNode(child)) {
            CLog::GetInstance()->Error(kDescription, "could not set properties of ", name);
            return false;
        }
    }
    return true;
}

bool WriteUIStateIntoDataFolder(SmartComponent* root)
{
    if (root == nullptr)
        return false;
    const std::string folder = GetDataFolder();
    if (folder.empty()) {
        CLog::GetInstance()->Error(kDescription, "no state file written: the data folder is unknown");
        return false;
    }
    // With an error_code the call reports failure without throwing. Its return value is no test,
    // being false also when the folder already exists.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder), error);
    if (error) {
        CLog::GetInstance()->Error(kDescription, "no state file written in ", folder, ": ", error.message());
        return false;
    }
    // The name is joined as plain text, so the folder must end in a separator: "data/" gives
    // "data/uistate.xml", while "data" would give "datauistate.xml".
    return root->WriteStateToFile(folder + kUIStateFileName);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
