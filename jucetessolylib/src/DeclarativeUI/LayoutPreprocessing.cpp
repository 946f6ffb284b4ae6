/*
 * Walks a layout node and its direct "group" children and appends their copies to one vector.
 * DuplicateArrayNodes picks the units, AddRunCopies counts through a run, AddStepCopies collects
 * the macro texts of a step, and AddCopy enforces the limit and stores the result. The copies
 * point into the XML tree, which must outlive them. Their texts reach a macro map only through
 * OverrideConstants, a separate step.
 */
#include "jucetessolylib/src/DeclarativeUI/LayoutPreprocessing.h"

#include "jucetessolylib/src/DeclarativeUI/Formula.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {

// A counter attribute: its formula's value truncated toward zero, 0 when absent. Values that
// are not finite or do not fit a 32-bit counter are refused here, before any conversion.
int32_t ReadCounter(const XmlNode* replace, const std::string& name, const ConstantsAndMacros& constants)
{
    const XmlAttribute* attribute = FindAttribute(replace, name);
    if (attribute == nullptr)
        return 0;
    const std::string formula(attribute->value(), attribute->value_size());
    const double value = EvaluateFormula(formula, constants);
    // The limit is symmetric, so -2147483648 is refused as well. Without this test the cast below
    // would be undefined for a value outside the range.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<int32_t>::max()))
        throw CException("Attribute (" + std::string(name) + ") out of range in node " + Layout::kNodeReplace + ": " +
                             formula,
                         __FILE__, __LINE__);
    // Drops the fraction: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<int32_t>(value);
}

void ThrowTooManyCopies(const std::string& attribute, int64_t count)
{
    throw CException("Attribute (" + std::string(attribute) + ") gives too many copies in node " +
                         Layout::kNodeReplace + ": " + std::to_string(count) + " (at most " +
                         std::to_string(kMaxDuplicatedNodes) + ")",
                     __FILE__, __LINE__);
}

void AddCopy(std::vector<DuplicatedNode>& copies, const std::map<std::string, std::string>& overrides,
             const XmlNode* unit)
{
    // Counts across all units, runs and items of the expansion: copy 10000 is stored, and the next
    // one throws before it is added.
    if (copies.size() >= static_cast<std::size_t>(kMaxDuplicatedNodes))
        ThrowTooManyCopies(Layout::kAttrTo, static_cast<int64_t>(copies.size()) + 1);
    copies.push_back(DuplicatedNode{overrides, unit});
}

// One step of a run: the counters' macros, then one copy per item (or one without items).
void AddStepCopies(std::vector<DuplicatedNode>& copies, const XmlNode* replace, const XmlNode* unit,
                   const std::string& source, int64_t i, const std::string& source2, int64_t j)
{
    // Lives for one step and is copied into each result, so later items cannot alter copies
    // already stored. Values set by one item do stay visible to the items after it.
    std::map<std::string, std::string> overrides;
    if (!source.empty())
        overrides[source] = std::to_string(i);
    if (!source2.empty())
        overrides[source2] = std::to_string(j);

    const XmlNode* item = FindChild(replace, Layout::kNodeItem);
    if (item == nullptr) {
        CLog::GetInstance()->Notice("gui", "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ", source,
                                    " Dest = ", i);
        AddCopy(copies, overrides, unit);
        return;
    }
    for (; item != nullptr; item = NextSibling(item, Layout::kNodeItem)) {
        const XmlAttribute* itemSource = RequireAttribute(item, Layout::kAttrSrc);
        const XmlAttribute* itemDest = RequireAttribute(item, Layout::kAttrDest);
        // The right side is evaluated before the key is inserted, so the text is expanded without
        // an empty entry for its own name. With the counter macro N at 3, a "dest" of oscN becomes
        // osc3.
        overrides[itemSource->value()] = ReplaceMacros(itemDest->value(), overrides);
        if (const XmlAttribute* itemSource2 = FindAttribute(item, Layout::kAttrSrc2)) {
            const XmlAttribute* itemDest2 = RequireAttribute(item, Layout::kAttrDest2);
            // Expanded after the first pair was stored, so this text may use the macro that pair
            // has just set.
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
    const std::string source = ReadAttributeText(replace, Layout::kAttrSrc);
    const int32_t from = ReadCounter(replace, Layout::kAttrFrom, constants);
    const int32_t to = ReadCounter(replace, Layout::kAttrTo, constants);
    const std::string source2 = ReadAttributeText(replace, Layout::kAttrSrc2);
    // 64 bits: both counters may start at the largest 32-bit value and still count on.
    int64_t j = ReadCounter(replace, Layout::kAttrFrom2, constants);
    // Both ends count: 1 to 4 gives 4 steps. An end below the start gives zero or less, and the
    // loop adds nothing.
    const int64_t steps = static_cast<int64_t>(to) - from + 1;
    // Refuses an oversized run before any of its copies is made; AddCopy still checks, since a
    // step with several items adds several copies.
    if (steps > kMaxDuplicatedNodes)
        ThrowTooManyCopies(Layout::kAttrTo, steps);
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
    // The node is a unit of its own even when it has groups. Groups nested inside a group are not
    // looked up here.
    std::vector<const XmlNode*> units{node};
    for (const XmlNode* group = FindChild(node, Layout::kNodeGroup); group != nullptr;
         group = NextSibling(group, Layout::kNodeGroup))
        units.push_back(group);

    for (const XmlNode* unit : units) {
        const XmlNode* replace = FindChild(unit, Layout::kNodeReplace);
        if (replace == nullptr) {
            AddCopy(copies, {}, unit);
            continue;
        }
        // Runs follow one another and are not combined: without items, runs of 3 and 2 steps give
        // 5 copies, not 6.
        for (; replace != nullptr; replace = NextSibling(replace, Layout::kNodeReplace))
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
        // The new text is expanded while the old value is still stored, and later names see the
        // values written before them. The map is changed in place and nothing here restores it.
        found->second = ReplaceMacros(value, macros);
    }
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
