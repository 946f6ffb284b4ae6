
/*
 * Turns the attributes of a layout element into the geometry, look, text and visibility of a
 * SmartComponent. ApplyXMLAttributes runs the stages in a fixed order, and later stages rely on
 * earlier ones: sizes need the position, and the shadow check needs the final bounds. The
 * placement stage passes its numbers through the layout variables in the caller's constants table,
 * which LayoutVariablesScope puts back on return and on a throw. Missing optional attributes leave
 * the current value alone, while values out of range end in an exception. The component itself is
 * not rolled back, so after a throw it keeps what earlier steps have set.
 */
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutNumbers.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TFont.h"

#include "basictools/CException.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// A position no offset has given yet: "x" or "y" is then required.
constexpr double kUnplaced = -1.0;

// What ApplyXMLAttributes reads several steps of.
struct Placement {
    // ReadPosition compares with this marker to see whether an offset gave a coordinate. It
    // refuses negative positions anyway, so -1 cannot hide a usable one.
    double x = kUnplaced;
    double y = kUnplaced;
    // A size left at 0 is refused by ReadSize unless the element gives one itself.
    double width = 0.0;
    double height = 0.0;
};

// Smallest width and height of a component with a drop shadow, in pixels.
constexpr int kMinShadowedExtent = 3;

// Justification of a text that "text" sets: centred both ways.
constexpr int kCentredJustification = juce::Justification::centred;

const XmlAttribute* Find(const XmlNode* node, const std::string& name) { return FindAttribute(node, name); }

// A colour attribute: a colour value or the name of a text macro holding one, so that a layout
// names each colour of its palette once.
juce::Colour ReadColour(const XmlAttribute* attribute, const ConstantsAndMacros& constants)
{
    return TColour::ParseColourText(ReadMacroAttribute(attribute, constants));
}

// Being noreturn, it lets callers go straight on with the checked value after the test.
[[noreturn]] void ThrowOutOfRange(const std::string& name, const std::string& owner, const std::string& text)
{
    throw CException("Attribute (" + name + ") out of range for component " + owner + ": " + text, __FILE__, __LINE__);
}

std::string NameOf(const juce::Component* component) { return component->getName().toStdString(); }

// Step 1: the layout variables of the component's surroundings, in the copy of the constants.
// Keeps the layout variables' values (or their absence) and puts them back when it goes:
// placing one component must not change what the next one reads, and copying the whole table
// for each of several hundred components was a large part of an editor's build.
class LayoutVariablesScope {
public:
    // Keeps a reference to the table, not a copy, so the table must outlive this object.
    explicit LayoutVariablesScope(ConstantMap& constants) : mConstants(constants)
    {
        for (size_t i = 0; i < std::size(L::kLayoutVariables); ++i) {
            const auto found = constants.find(*L::kLayoutVariables[i]);
            // An absent entry is kept as nullopt, which is not the same as an entry holding 0: the
            // first is erased at the end, the second written back.
            mSaved[i] = found == constants.end() ? std::nullopt : std::optional<double>(found->second);
        }
    }
    // Also runs while an exception unwinds, so a layout error in one component leaves no trace of
    // its parent or sibling in the table.
    ~LayoutVariablesScope()
    {
        for (size_t i = 0; i < std::size(L::kLayoutVariables); ++i) {
            if (mSaved[i])
                mConstants[*L::kLayoutVariables[i]] = *mSaved[i];
            else
                mConstants.erase(*L::kLayoutVariables[i]);
        }
    }
    // A copy would write the saved values back a second time, at the end of its own lifetime.
    LayoutVariablesScope(const LayoutVariablesScope&) = delete;
    LayoutVariablesScope& operator=(const LayoutVariablesScope&) = delete;

private:
    ConstantMap& mConstants;
    // Slot i belongs to kLayoutVariables[i]. Its size comes from that same array, so a variable
    // added there is saved and restored without a change here.
    std::array<std::optional<double>, std::size(L::kLayoutVariables)> mSaved;
};

// Without a parent nothing is written and formulas see what the table already held. For a first
// child just the parent's size is written, and the entries for the previous sibling stay as they
// were, which ReadDefaultPlacement tests for.
void SetLayoutVariables(SmartComponent* component, ConstantsAndMacros& constants)
{
    juce::Component* parent = component->getParentComponent();
    if (parent == nullptr)
        return;
    constants.mConstants[L::kLayoutParentWidth] = parent->getWidth();
    constants.mConstants[L::kLayoutParentHeight] = parent->getHeight();
    // A parent that is a plain JUCE component keeps no record of its last added child, so it
    // offers its size and nothing else.
    auto* smartParent = dynamic_cast<SmartComponent*>(parent);
    if (smartParent == nullptr || smartParent->GetChildrenCount() == 0)
        return;
    // The parent has children here, so a missing last one is an error and not the case of a first
    // child; going on would leave formulas with edges of some other component.
    const SmartComponent* previous = smartParent->GetLastAddedChild();
    if (previous == nullptr)
        throw CException("Error when getting previous component of component " + NameOf(component), __FILE__, __LINE__);
    // Edges are in the parent's coordinates, and the end is begin plus size: a sibling at x 10
    // with width 30 gives 10 and 40.
    constants.mConstants[L::kLayoutPreviousXBegin] = previous->getX();
    constants.mConstants[L::kLayoutPreviousXEnd] = previous->getRight();
    constants.mConstants[L::kLayoutPreviousYBegin] = previous->getY();
    constants.mConstants[L::kLayoutPreviousYEnd] = previous->getBottom();
}

// Steps 2 to 4: the background image, the default size and the placement after the previous
// sibling.
Placement ReadDefaultPlacement(const XmlNode* node, SmartComponent* component, ConstantsAndMacros& constants)
{
    // The default size comes from the background image if the element names one, otherwise from
    // the component's current bounds. An offset then replaces either with the sibling's size, and
    // explicit size attributes, read later by ReadSize, win over all of these.
    Placement placement;
    if (const XmlAttribute* image = Find(node, L::kAttrBgImage)) {
        const std::string path = ReadMacroAttribute(image, constants);
        component->SetBackgroundImagePath(path, constants.mCurrentSkin);
        // The hover image starts out as the same picture, so hovering changes nothing until a
        // hover image of its own replaces it in ApplyLookAndBehaviour.
        component->SetHoverImagePath(path, constants.mCurrentSkin);
        const juce::Image& loaded = component->GetBackgroundImage();
        // An image that did not load gives 0 and not the component's current size, so without an
        // offset the element must then state its width and height.
        placement.width = loaded.isValid() ? loaded.getWidth() : 0;
        placement.height = loaded.isValid() ? loaded.getHeight() : 0;
    } else {
        placement.width = component->getWidth();
        placement.height = component->getHeight();
    }

    const std::string owner = NameOf(component);
    double offsetX = 0.0;
    double offsetY = 0.0;
    // Both offsets are read before either is tested, so a bad second one is reported even when the
    // first is present. They may be negative, which moves the component back over its sibling.
    const bool hasOffsetX = ReadExtentAttribute(node, L::kAttrOffsetX, constants, owner, true, offsetX);
    const bool hasOffsetY = ReadExtentAttribute(node, L::kAttrOffsetY, constants, owner, true, offsetY);
    if (!hasOffsetX && !hasOffsetY)
        return placement;
    auto& values = constants.mConstants;
    // SetLayoutVariables writes the four edges together, so testing one is enough. For a first
    // child the offsets then count from the parent's origin: an x offset of 12 alone gives x 12, y
    // 0 and size 0 by 0. The zeros go into the table so that the formulas for position and size
    // read them too.
    if (values[L::kLayoutPreviousXBegin] == ConstantsAndMacros::kLayoutVariableUnset) {
        for (const std::string* name :
             {&L::kLayoutPreviousXBegin, &L::kLayoutPreviousYBegin, &L::kLayoutPreviousXEnd, &L::kLayoutPreviousYEnd})
            values[*name] = 0.0;
    }
    // An axis with an offset continues after the sibling's end, and an axis without one lines up
    // with its beginning. After a sibling spanning x 10 to 40 and y 20 to 50, an x offset of 5
    // alone gives x 45, y 20 and a size of 30 by 30.
    placement.x = hasOffsetX ? values[L::kLayoutPreviousXEnd] + offsetX : values[L::kLayoutPreviousXBegin];
    placement.y = hasOffsetY ? values[L::kLayoutPreviousYEnd] + offsetY : values[L::kLayoutPreviousYBegin];
    placement.width = values[L::kLayoutPreviousXEnd] - values[L::kLayoutPreviousXBegin];
    placement.height = values[L::kLayoutPreviousYEnd] - values[L::kLayoutPreviousYBegin];
    return placement;
}

// Steps 5 and 6: one coordinate, required unless an offset placed the component.
double ReadPosition(const XmlNode* node, const std::string& name, const std::string& offsetName, double placed,
                    const ConstantsAndMacros& constants, const std::string& owner, const char* negativeText)
{
    // The coordinate from the offset is just a starting value; an explicit attribute overwrites it
    // below.
    double value = placed;
    const XmlAttribute* attribute = Find(node, name);
    if (placed == kUnplaced && attribute == nullptr)
        CheckRequiredAttribute(attribute, __FILE__, __LINE__, name);
    // After a sibling that code placed far away, an offset could still leave the int range.
    if (attribute == nullptr && placed > kMaxLayoutExtent)
        ThrowOutOfRange(offsetName, owner, FormatFixedSix(placed));
    // Called as unsigned, this checks the upper limit alone; negative results are left to the next
    // test, which has the clearer message.
    ReadExtentAttribute(node, name, constants, owner, false, value);
    // Written as a negated comparison so that NaN is refused as well; value < 0.0 would let it
    // through.
    if (!(value >= 0.0))
        throw CException(negativeText + owner, __FILE__, __LINE__);
    return value;
}

// Steps 7 and 8: one size, "FILL" being what is left of the parent beyond the position.
double ReadSize(const XmlNode* node, const std::string& name, double fallback, double fill,
                ConstantsAndMacros& constants, const std::string& owner, const char* nullText)
{
    // Has to be set before the formula is evaluated. The entry is shared by both axes, and each
    // call overwrites it: in a parent 200 wide, a component at x 45 gets 155 for its width.
    constants.mConstants[L::kLayoutFill] = fill;
    double value = fallback;
    ReadExtentAttribute(node, name, constants, owner, false, value);
    // Refuses NaN and 0 along with negative sizes, so a position at or beyond the parent's edge
    // makes a filled size fail here.
    if (!(value > 0.0))
        throw CException(nullText + owner, __FILE__, __LINE__);
    return value;
}

// Step 9: the component must lie inside its parent unless told otherwise.
void CheckBounds(const XmlNode* node, SmartComponent* component, const Placement& placement)
{
    // The attribute is stored first, so it already decides the check below; without it the
    // component's own setting applies.
    if (const XmlAttribute* check = Find(node, L::kAttrCheckBounds))
        component->SetCheckBounds(ReadBoolAttribute(check, NameOf(component)));
    const juce::Component* parent = component->getParentComponent();
    if (!component->GetCheckBounds() || parent == nullptr)
        return;
    // Compares the values before they are truncated to int, and touching the edge is allowed. In a
    // parent 200 wide, x 45 with width 155 passes, while x 45.5 with width 155 fails although its
    // truncated bounds would fit. The lower edges need no test, since ReadPosition has refused
    // negative coordinates.
    if (placement.x + placement.width > parent->getWidth())
        throw CException("Horizontal Bounds Failure: " + NameOf(component) + " (x:" + FormatFixedSix(placement.x) +
                             ",w:" + FormatFixedSix(placement.width) + ")" + " Parent : " + NameOf(parent) +
                             " (w:" + std::to_string(parent->getWidth()) + ")" + "\n",
                         __FILE__, __LINE__);
    if (placement.y + placement.height > parent->getHeight())
        throw CException("Vertical Bounds Failure: " + NameOf(component) + " (y:" + FormatFixedSix(placement.y) +
                             ",h:" + FormatFixedSix(placement.height) + ")" + " Parent : " + NameOf(parent) +
                             " (h:" + std::to_string(parent->getHeight()) + ")" + "\n",
                         __FILE__, __LINE__);
}

// Positions come before sizes because the space left to fill depends on them. The bounds are set
// in one call at the end, so a throw on the way leaves the old bounds in place, though the images
// may already be changed.
void ApplyPlacement(const XmlNode* node, SmartComponent* component, ConstantsAndMacros& constants)
{
    const std::string owner = NameOf(component);
    Placement placement = ReadDefaultPlacement(node, component, constants);
    placement.x = ReadPosition(node, L::kAttrX, L::kAttrOffsetX, placement.x, constants, owner,
                               "Position X is negative for component ");
    placement.y = ReadPosition(node, L::kAttrY, L::kAttrOffsetY, placement.y, constants, owner,
                               "Position Y is negative for component ");
    // Holds the parent's size from SetLayoutVariables; for a component without a parent it is
    // whatever the table held before.
    const double parentWidth = constants.mConstants[L::kLayoutParentWidth];
    const double parentHeight = constants.mConstants[L::kLayoutParentHeight];
    placement.width = ReadSize(node, L::kAttrWidth, placement.width, parentWidth - placement.x, constants, owner,
                               "Width is negative or null for component ");
    placement.height = ReadSize(node, L::kAttrHeight, placement.height, parentHeight - placement.y, constants, owner,
                                "Height is negative or null for component ");
    CheckBounds(node, component, placement);
    // Every value is within kMaxLayoutExtent or came from int bounds: the truncations fit.
    component->setBounds(static_cast<int>(placement.x), static_cast<int>(placement.y),
                         static_cast<int>(placement.width), static_cast<int>(placement.height));
}

// Steps 11 to 19: mouse behaviour, hover image, colours, enablement and the link.
void ApplyLookAndBehaviour(const XmlNode* node, SmartComponent* component, const ConstantsAndMacros& constants)
{
    const std::string owner = NameOf(component);
    // The attribute and the setter have opposite senses: true in the layout clears the ignore
    // flag.
    if (const XmlAttribute* hitTest = Find(node, L::kAttrAlphaHitTest))
        component->SetIgnoreAlphaHitTest(!ReadBoolAttribute(hitTest, owner));
    // Acts on false alone; true does not switch interception back on. The second argument shuts
    // out the child components as well.
    if (const XmlAttribute* intercept = Find(node, L::kAttrInterceptMouse))
        if (!ReadBoolAttribute(intercept, owner))
            component->setInterceptsMouseClicks(false, false);
    // Must come after ApplyPlacement, which set the background picture as the hover image. The
    // size of this image plays no part in the layout.
    if (const XmlAttribute* hover = Find(node, L::kAttrBgImageHover))
        component->SetHoverImagePath(ReadMacroAttribute(hover, constants), constants.mCurrentSkin);
    if (const XmlAttribute* colour = Find(node, L::kAttrBgColor))
        component->SetBackgroundColour(ReadColour(colour, constants));
    if (const XmlAttribute* colour = Find(node, L::kAttrFgColor))
        component->SetForegroundColour(ReadColour(colour, constants));
    if (const XmlAttribute* colour = Find(node, L::kAttrHoverColor))
        component->SetHoverColour(ReadColour(colour, constants));
    // Opposite senses again: true in the layout disables the component.
    if (const XmlAttribute* disable = Find(node, L::kAttrDisable))
        component->setEnabled(!ReadBoolAttribute(disable, owner));
    if (const XmlAttribute* colour = Find(node, L::kAttrDisableColor))
        component->SetDisabledColour(ReadColour(colour, constants));
    // Only web addresses are ever opened; the component checks that when it opens one.
    if (const XmlAttribute* url = Find(node, L::kAttrUrl))
        component->SetUrl(url->value());
}

// Step 25: the font's height and styles, applied to a copy of the component's font.
void ApplyFontStyle(const XmlNode* node, SmartComponent* component)
{
    const std::string owner = NameOf(component);
    // Styles not named in the element keep the values of the font set before, including one chosen
    // by the font attribute in ApplyText.
    juce::Font font = component->GetFont();
    if (const XmlAttribute* size = Find(node, L::kAttrFontSize)) {
        // Read as a plain leading number, so formulas and layout variables do not work here,
        // unlike in positions and sizes.
        const double height = ReadLeadingDouble(size->value());
        // The negated form also refuses NaN; a height of 0 is accepted.
        if (!(height >= 0.0 && height <= kMaxFontHeight))
            ThrowOutOfRange(L::kAttrFontSize, owner, size->value());
        font.setHeight(static_cast<float>(height));
    }
    if (const XmlAttribute* bold = Find(node, L::kAttrBold))
        font.setBold(ReadBoolAttribute(bold, owner));
    if (const XmlAttribute* italic = Find(node, L::kAttrItalic))
        font.setItalic(ReadBoolAttribute(italic, owner));
    if (const XmlAttribute* underline = Find(node, L::kAttrUnderline))
        font.setUnderline(ReadBoolAttribute(underline, owner));
    // Called even when no style attribute is present, so SetFont runs for each element.
    component->SetFont(font);
}

// Steps 20 to 29: the text, its box, font and colour, the tooltip and the border.
void ApplyText(const XmlNode* node, SmartComponent* component, const ConstantsAndMacros& constants)
{
    const std::string owner = NameOf(component);
    // Setting a text resets the justification to centred, so the justification attribute has to be
    // read after it to win.
    if (const XmlAttribute* text = Find(node, L::kAttrText)) {
        component->SetText(ReadMacroAttribute(text, constants));
        component->SetJustification(juce::Justification(kCentredJustification));
    }
    // The presence of the attribute counts and its value is not read, so "0" switches to upper
    // case too.
    if (Find(node, L::kAttrUppercase) != nullptr)
        component->SetTextCase(SmartComponent::kTextCaseUpper);
    // The number is taken as JUCE's justification flag bits: 33, for example, is left (1) plus
    // vertically centred (32).
    if (const XmlAttribute* justify = Find(node, L::kAttrTextJustify))
        component->SetJustification(
            juce::Justification(ReadIntegerAttribute(justify, owner, std::numeric_limits<int32_t>::max())));
    // The text box takes plain integers within the layout limit on either side of zero, not
    // formulas.
    const auto extent = static_cast<int64_t>(kMaxLayoutExtent);
    if (const XmlAttribute* box = Find(node, L::kAttrTextX))
        component->SetTextX(ReadIntegerAttribute(box, owner, extent));
    if (const XmlAttribute* box = Find(node, L::kAttrTextY))
        component->SetTextY(ReadIntegerAttribute(box, owner, extent));
    if (const XmlAttribute* box = Find(node, L::kAttrTextW))
        component->SetTextWidth(ReadIntegerAttribute(box, owner, extent));
    if (const XmlAttribute* box = Find(node, L::kAttrTextH))
        component->SetTextHeight(ReadIntegerAttribute(box, owner, extent));
    // The font must be replaced before ApplyFontStyle runs, or the height and styles applied there
    // would be lost with the old font.
    if (const XmlAttribute* font = Find(node, L::kAttrFont))
        component->SetFont(TFont::GetInstance()->GetFont(font->value()));
    ApplyFontStyle(node, component);
    if (const XmlAttribute* colour = Find(node, L::kAttrTextColor))
        component->SetTextColour(ReadColour(colour, constants));
    if (const XmlAttribute* display = Find(node, L::kAttrTextDisplay))
        component->SetTextDisplay(ReadBoolAttribute(display, owner));
    if (const XmlAttribute* tooltip = Find(node, L::kAttrTooltip))
        component->SetTooltipText(tooltip->value());
    if (const XmlAttribute* border = Find(node, L::kAttrBorder))
        component->SetBorder(ReadBoolAttribute(border, owner));
}

// Steps 30 and 31: hidden at start (the listeners are asked) and the drop shadow.
void ApplyVisibility(const XmlNode* node, SmartComponent* component)
{
    const std::string owner = NameOf(component);
    // True goes through the virtual CloseComponent, so a derived widget can react; false does not
    // show a hidden component.
    if (const XmlAttribute* hide = Find(node, L::kAttrHide))
        if (ReadBoolAttribute(hide, owner))
            component->CloseComponent(std::string());
    if (const XmlAttribute* shadow = Find(node, L::kAttrDropShadow)) {
        // Tests the bounds set by ApplyPlacement, so this has to run after it. A component of 2 by
        // 40 pixels is refused.
        if (ReadBoolAttribute(shadow, owner)) {
            // JUCE's shadow blur writes outside images of fewer than 3 pixels a side.
            if (component->getWidth() < kMinShadowedExtent || component->getHeight() < kMinShadowedExtent)
                throw CException("Attribute (" + L::kAttrDropShadow + ") needs a component of at least " +
                                     std::to_string(kMinShadowedExtent) + " pixels a side: " + owner,
                                 __FILE__, __LINE__);
            // JUCE does not take ownership of the effect; the shadow is a member of the component
            // and lives as long as it does.
            component->setComponentEffect(&component->GetDropShadow());
        }
    }
}

} // namespace

// A null node counts as one without attributes, so lookups can be chained without a test in
// between.
const XmlAttribute* FindAttribute(const XmlNode* node, const std::string& name)
{
    return node != nullptr ? node->first_attribute(name.c_str(), name.size()) : nullptr;
}

// A null node is reported in the same way as a missing attribute.
const XmlAttribute* RequireAttribute(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    TESSOLY_CHECK_REQUIRED_ATTRIBUTE(attribute, name);
    return attribute;
}

// Together with NextSibling this walks the elements of one name: start here, then pass each result
// to NextSibling with the same name until it returns null.
const XmlNode* FindChild(const XmlNode* node, const std::string& name)
{
    return node != nullptr ? node->first_node(name.c_str(), name.size()) : nullptr;
}

const XmlNode* NextSibling(const XmlNode* node, const std::string& name)
{
    return node != nullptr ? node->next_sibling(name.c_str(), name.size()) : nullptr;
}

// Absent and empty attributes both give an empty string; use FindAttribute where the difference
// matters. The text is a copy and may outlive the document.
std::string ReadAttributeText(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    return attribute ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// The default stands in for a missing attribute alone; a present one goes through
// ReadBoolAttribute whatever it holds.
bool ReadOptionalBoolAttribute(const XmlNode* node, const std::string& name, const std::string& owner, bool absent)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    return attribute != nullptr ? ReadBoolAttribute(attribute, owner) : absent;
}

// Looser than ReadBoolAttribute, as it goes by the leading number: "1" and "3px" are true, while
// "0", "-1" and "true" are false.
bool ReadFlagAttribute(const XmlNode* node, const std::string& name)
{
    const XmlAttribute* attribute = FindAttribute(node, name);
    return attribute != nullptr && std::atoi(attribute->value()) > 0;
}

// A null attribute gives an empty text, so callers may pass a lookup result straight in.
std::string ReadMacroAttribute(const XmlAttribute* attribute, const ConstantsAndMacros& constants)
{
    if (attribute == nullptr)
        return std::string();
    return ReplaceMacros(std::string(attribute->value(), attribute->value_size()), constants.mMacros);
}

// Tells whether the attribute is present. The value is written after the checks have passed, so
// the caller's default survives both an absent attribute and a throw.
bool ReadExtentAttribute(const XmlNode* node, const std::string& name, const ConstantsAndMacros& constants,
                         const std::string& owner, bool signedExtent, double& value)
{
    const XmlAttribute* attribute = Find(node, name);
    if (attribute == nullptr)
        return false;
    const std::string formula(attribute->value(), attribute->value_size());
    const double read = EvaluateFormula(formula, constants);
    // For unsigned extents a negative or NaN result passes this test, and the caller must refuse
    // it, as ReadPosition and ReadSize do. For signed ones the negated comparison catches NaN and
    // values below the negative limit.
    if (read > kMaxLayoutExtent || (signedExtent && !(read >= -kMaxLayoutExtent)))
        ThrowOutOfRange(name, owner, formula);
    value = read;
    return true;
}

// The limit applies to both signs and must not exceed the int32_t maximum, or the final cast could
// change the value. With that maximum as limit, -2147483648 is refused.
int32_t ReadIntegerAttribute(const XmlAttribute* attribute, const std::string& owner, int64_t limit)
{
    if (attribute == nullptr)
        return 0;
    bool overflow = false;
    const int64_t value = ReadLeadingInteger(attribute->value(), overflow);
    if (overflow || value > limit || value < -limit)
        ThrowOutOfRange(attribute->name(), owner, attribute->value());
    return static_cast<int32_t>(value);
}

// Takes one code point per round and accepts an empty text. For the bytes c3 a9 the lead asks for
// 2 bytes, a9 lies within 80 to bf, and the index moves on by 2.
bool IsValidUtf8(const char* text, std::size_t length)
{
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Sequence length and the range its second byte must fall in (excludes overlong forms,
        // surrogates and code points beyond U+10FFFF).
        std::size_t count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        // Leads c0 and c1 are left out because they could encode nothing but values below 0x80,
        // which fit in one byte.
        if (lead >= 0xc2 && lead <= 0xdf) {
            count = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            count = 3;
            // After e0 a second byte below a0 would encode a value that fits in two bytes; after
            // ed one above 9f would reach the surrogates, as ed a0 80 does with U+D800.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            count = 4;
            // f0 90 begins at U+10000, the first value that needs four bytes, and f4 8f ends at
            // U+10FFFF.
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            // Reached by a continuation byte without a lead, by c0 and c1, and by f5 to ff.
            return false;
        }
        // The length test must come first, as it keeps the second byte from being read past the
        // end: a lead e2 with 2 bytes left fails because 3 are needed. The subtraction cannot
        // wrap, since i is below length here.
        if (length - i < count || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        // Later bytes have the plain continuation range; a sequence of two bytes skips this loop.
        for (std::size_t k = 2; k < count; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xbf)
                return false;
        i += count;
    }
    return true;
}

// Expects a node that is not null. It covers attributes that no reader here uses as well, so bad
// text is refused before the component is touched.
void CheckUtf8Attributes(const XmlNode* node, const std::string& owner)
{
    for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute())
        if (!IsValidUtf8(attribute->value(), attribute->value_size()))
            throw CException("Attribute (" + std::string(attribute->name(), attribute->name_size()) +
                                 ") is not UTF-8 text in node " + owner,
                             __FILE__, __LINE__);
}

void SmartComponent::ApplyXMLAttributes(const XmlNode* node, SmartComponent* component, ConstantsAndMacros& constants)
{
    if (node == nullptr || component == nullptr)
        throw CException("No layout node or component to apply attributes to", __FILE__, __LINE__);
    CheckUtf8Attributes(node, NameOf(component));
    // Must be a named object: a temporary would be destroyed at the end of this statement and put
    // the variables back before they were used.
    const LayoutVariablesScope scope(constants.mConstants);
    SetLayoutVariables(component, constants);
    ApplyPlacement(node, component, constants);
    ApplyLookAndBehaviour(node, component, constants);
    ApplyText(node, component, constants);
    ApplyVisibility(node, component);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
