#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"

#include "jucetessolylib/src/DeclarativeUI/Formula.h"
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {

const char* const kNodeGroup = "group";
const char* const kNodeReplace = "replace";
const char* const kNodeItem = "item";
const char* const kAttrSrc = "src";
const char* const kAttrDest = "dest";
const char* const kAttrSrc2 = "src2";
const char* const kAttrDest2 = "dest2";
const char* const kAttrFrom = "from";
const char* const kAttrTo = "to";
const char* const kAttrFrom2 = "from2";

// A counter attribute: its formula's value truncated toward zero, 0 when absent. Values that
// are not finite or do not fit a 32-bit counter are refused here, before any conversion.
int32_t ReadCounter(const XmlNode* replace, const char* name, const ConstantsAndMacros& constants)
{
    const XmlAttribute* attribute = replace->first_attribute(name);
    if (attribute == nullptr)
        return 0;
    const std::string formula(attribute->value(), attribute->value_size());
    const double value = EvaluateFormula(formula, constants);
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw CException("Attribute (" + std::string(name) + ") out of range in node " + kNodeReplace + ": " + formula,
                         __FILE__, __LINE__);
    return static_cast<int32_t>(value);
}

void ThrowTooManyCopies(const char* attribute, int64_t count)
{
    throw CException("Attribute (" + std::string(attribute) + ") gives too many copies in node " + kNodeReplace + ": " +
                         std::to_string(count) + " (at most " + std::to_string(kMaxDuplicatedNodes) + ")",
                     __FILE__, __LINE__);
}

void AddCopy(std::vector<DuplicatedNode>& copies, const std::map<std::string, std::string>& overrides,
             const XmlNode* unit)
{
    if (copies.size() >= static_cast<std::size_t>(kMaxDuplicatedNodes))
        ThrowTooManyCopies(kAttrTo, static_cast<int64_t>(copies.size()) + 1);
    copies.push_back(DuplicatedNode{overrides, unit});
}

// One step of a run: the counters' macros, then one copy per item (or one without items).
void AddStepCopies(std::vector<DuplicatedNode>& copies, const XmlNode* replace, const XmlNode* unit,
                   const std::string& source, int64_t i, const std::string& source2, int64_t j)
{
    std::map<std::string, std::string> overrides;
    if (!source.empty())
        overrides[source] = std::to_string(i);
    if (!source2.empty())
        overrides[source2] = std::to_string(j);

    const XmlNode* item = replace->first_node(kNodeItem);
    if (item == nullptr) {
        CLog::GetInstance()->Notice("gui", "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", source,
                                    " Dest = ", i);
        AddCopy(copies, overrides, unit);
        return;
    }
    for (; item != nullptr; item = item->next_sibling(kNodeItem)) {
        const XmlAttribute* itemSource = item->first_attribute(kAttrSrc);
        TESSOLY_CHECK_REQUIRED_ATTRIBUTE(itemSource, kAttrSrc);
        const XmlAttribute* itemDest = item->first_attribute(kAttrDest);
        TESSOLY_CHECK_REQUIRED_ATTRIBUTE(itemDest, kAttrDest);
        overrides[itemSource->value()] = ReplaceMacros(itemDest->value(), overrides);
        if (const XmlAttribute* itemSource2 = item->first_attribute(kAttrSrc2)) {
            const XmlAttribute* itemDest2 = item->first_attribute(kAttrDest2);
            TESSOLY_CHECK_REQUIRED_ATTRIBUTE(itemDest2, kAttrDest2);
            overrides[itemSource2->value()] = ReplaceMacros(itemDest2->value(), overrides);
        }
        CLog::GetInstance()->Notice("gui", "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ",
                                    itemSource->value(), " Dest = ", itemDest->value());
        AddCopy(copies, overrides, unit);
    }
}

void AddRunCopies(std::vector<DuplicatedNode>& copies, const XmlNode* replace, const XmlNode* unit,
                  const ConstantsAndMacros& constants)
{
    const std::string source = ReadAttributeText(replace, kAttrSrc);
    const int32_t from = ReadCounter(replace, kAttrFrom, constants);
    const int32_t to = ReadCounter(replace, kAttrTo, constants);
    const std::string source2 = ReadAttributeText(replace, kAttrSrc2);
    // 64 bits: both counters may start at the largest 32-bit value and still count on.
    int64_t j = ReadCounter(replace, kAttrFrom2, constants);
    const int64_t steps = static_cast<int64_t>(to) - from + 1;
    if (steps > kMaxDuplicatedNodes)
        ThrowTooManyCopies(kAttrTo, steps);
    for (int64_t i = from; i <= to; ++i) {
        AddStepCopies(copies, replace, unit, source, i, source2, j);
        if (i != 0)
            ++j;
    }
}

} // namespace

std::vector<DuplicatedNode> DuplicateArrayNodes(const XmlNode* node, const ConstantsAndMacros& constants)
{
    std::vector<DuplicatedNode> copies;
    if (node == nullptr)
        return copies;
    std::vector<const XmlNode*> units{node};
    for (const XmlNode* group = node->first_node(kNodeGroup); group != nullptr; group = group->next_sibling(kNodeGroup))
        units.push_back(group);

    for (const XmlNode* unit : units) {
        const XmlNode* replace = unit->first_node(kNodeReplace);
        if (replace == nullptr) {
            AddCopy(copies, {}, unit);
            continue;
        }
        for (; replace != nullptr; replace = replace->next_sibling(kNodeReplace))
            AddRunCopies(copies, replace, unit, constants);
    }
    CLog::GetInstance()->Notice("gui", "[XML] Array - Duplicate node ", copies.size(), " times.");
    return copies;
}

void OverrideConstants(const DuplicatedNode& copy, MacroMap& macros)
{
    for (const auto& [name, value] : copy.mOverrides) {
        const auto found = macros.find(name);
        if (found == macros.end())
            throw CException("Constants " + name + " has not be defined in constants", __FILE__, __LINE__);
        found->second = ReplaceMacros(value, macros);
    }
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
