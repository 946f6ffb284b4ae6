/*
 * Gives the editor its look on top of JUCE's look-and-feel classes: a colour scheme, a few
 * constants the layout may set, and the drawing of widgets and windows. The constructor fills
 * scheme and constants with defaults. InitFromLayout then collects the layout's string constants
 * as macros and hands the look-and-feel node to InitFromXML, which changes the shared colour table
 * and the constants and copies the table into the scheme again. Drawing code takes its colours
 * from the scheme by JUCE id, straight from the table, or from fixed values. JUCE's default
 * pointer must be cleared before the instance is destroyed, which ReleaseInstance does.
 */
#include "jucetessolylib/src/TLookAndFeel.h"

#include "basictools/CException.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TFont.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include <cmath>
#include <cstdlib>

namespace Tessoly::JuceTessolyLib {

namespace {
constexpr const char* kInitFromXmlOrigin = "Tessoly::JuceTessolyLib::TLookAndFeel::InitFromXML";

constexpr int kScrollbarWidth = 12;
constexpr int kScrollbarThumbInset = 2;
constexpr int kMenuBarHeight = 24;
constexpr float kPopupMenuFontHeight = 14.0f;
constexpr float kAlertFontHeight = 12.0f;
constexpr float kTitleFontHeight = 15.0f;
constexpr float kComboFontScale = 0.85f;
constexpr float kComboFontMax = 17.0f;
constexpr int kComboLabelX = 15; // the triangles sit in the margin left of the label
constexpr float kToggleBoxMaxSide = 20.0f;
constexpr int kToggleTextGap = 8;
constexpr float kTickBoxCorner = 5.0f;
constexpr float kBubbleCorner = 5.0f;
constexpr float kBubbleArrowMax = 15.0f;
constexpr float kBubbleStroke = 1.33f;
constexpr float kMinimumHorizontalScale = 0.7f;
constexpr float kInactiveTitleOpacity = 0.6f;

// One row ties a JUCE colour id to a fixed value or to a name in the colour table. Holding the
// name instead of a colour lets a row pick up what the layout has written to the table since the
// last InitColours.
struct SchemeColour {
    int colourId;
    juce::uint32 argb;            // used when `tableName` is null
    const std::string* tableName; // read from the colour table at the time of the call
};

// Several ids may share one table name: a new value for kColourComboboxText changes the text,
// button and arrow colours of combo boxes together. Rows with a name leave argb at 0, as it is not
// read.
const SchemeColour kScheme[] = {
    {juce::PopupMenu::backgroundColourId, 0, &Layout::kColourPopupMenuBg},
    {juce::PopupMenu::headerTextColourId, 0xffd3d3d3, nullptr},
    {juce::PopupMenu::textColourId, 0xffd3d3d3, nullptr},
    {juce::PopupMenu::highlightedBackgroundColourId, 0xffeeeeee, nullptr},
    {juce::PopupMenu::highlightedTextColourId, 0xff99b9e7, nullptr},
    {juce::TextButton::buttonColourId, 0xff111111, nullptr},
    {juce::TextButton::textColourOffId, 0xffffffff, nullptr},
    {juce::TextButton::textColourOnId, 0xff99b9e7, nullptr},
    {juce::ComboBox::outlineColourId, 0x00000000, nullptr},
    {juce::ComboBox::backgroundColourId, 0, &Layout::kColourComboboxBg},
    {juce::ComboBox::textColourId, 0, &Layout::kColourComboboxText},
    {juce::ComboBox::buttonColourId, 0, &Layout::kColourComboboxText},
    {juce::ComboBox::arrowColourId, 0, &Layout::kColourComboboxText},
    {juce::Label::textColourId, 0xffd3d3d3, nullptr},
    {juce::TextEditor::backgroundColourId, 0xff000000, nullptr},
    {juce::TextEditor::outlineColourId, 0xff808080, nullptr},
    {juce::TextEditor::focusedOutlineColourId, 0xffd3d3d3, nullptr},
    {juce::TextEditor::shadowColourId, 0xff555555, nullptr},
    {juce::TextEditor::highlightColourId, 0xffffffff, nullptr},
    {juce::TextEditor::highlightedTextColourId, 0xff000000, nullptr},
    {juce::TextEditor::textColourId, 0xffffffff, nullptr},
    {juce::CaretComponent::caretColourId, 0xffffffff, nullptr},
    {juce::TooltipWindow::backgroundColourId, 0xff103d6a, nullptr},
    {juce::TooltipWindow::textColourId, 0xffd3d3d3, nullptr},
    {juce::TooltipWindow::outlineColourId, 0xff9ae6ff, nullptr},
    {juce::ScrollBar::backgroundColourId, 0xff0a0a0a, nullptr},
    {juce::ScrollBar::thumbColourId, 0xff5a5a5a, nullptr},
    {juce::ScrollBar::trackColourId, 0xff000000, nullptr},
    {juce::Slider::textBoxOutlineColourId, 0x00000000, nullptr},
};

// Copied by size, because rapidxml does not promise a terminating zero after a name or value in
// every parse mode.
std::string NodeName(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

std::string AttributeText(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// A look constant as a drawing length: the layout may set any number ("inf", 1e30), which must
// not reach the renderer's integer geometry; between the limits it is kept as it is.
float BoundedLength(float value, float lowest, float highest)
{
    // Tested before the limits: comparisons with NaN are false, so jlimit would let it through.
    // The 0 is returned without regard to the limits, so a caller's range should contain 0.
    if (!std::isfinite(value))
        return 0.0f;
    return juce::jlimit(lowest, highest, value);
}
} // namespace

TLookAndFeel::TLookAndFeel()
{
    // Message boxes opened through JUCE's alert functions use the platform's own dialogs where it
    // has them; the alert font below still serves the window title bar.
    setUsingNativeAlertWindows(true);
    InitColours();
    // These names are the full set ReadConstantNode accepts. A new constant needs its default
    // here, or a layout that sets it is refused with an exception.
    mConstants = {
        {Layout::kLafComboRoundedCorner, static_cast<float>(Layout::kLafComboRoundedCornerDefault)},
        {Layout::kLafComboTwoTriangles, static_cast<float>(Layout::kLafComboTwoTrianglesDefault)},
        {Layout::kLafComboTextPadding, static_cast<float>(Layout::kLafComboTextPaddingDefault)},
    };
}

TLookAndFeel::~TLookAndFeel()
{
    // JUCE's default was reset by ReleaseInstance; here only our own dependants go. Neither is
    // made just to be destroyed: at process exit the layout's words they are made from may be
    // gone already.
    TColour::DestroyInstance();
    TFont::DestroyInstance();
}

// JUCE stores only the pointer and takes no ownership, so the instance has to outlive its time as
// the default look.
TLookAndFeel* TLookAndFeel::InstallAsDefault()
{
    TLookAndFeel* look = GetInstance();
    juce::LookAndFeel::setDefaultLookAndFeel(look);
    return look;
}

void TLookAndFeel::ReleaseInstance()
{
    // Makes a second call, or one without an earlier install, do nothing; JUCE's default is then
    // left as it is.
    if (!HasInstance())
        return;
    // Cleared while the object still exists: components without a look of their own go back to
    // JUCE's built-in one instead of keeping a pointer to a destroyed object.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    DestroyInstance();
}

juce::Typeface::Ptr TLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    // A font created without a family carries JUCE's placeholder name for the default sans-serif.
    // Only such fonts get the shipped face; a font that names its family, or a shipped face that
    // failed to load (null), takes the base class's path.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (juce::Typeface::Ptr shipped = TFont::GetInstance()->GetDefaultTypeface(font.getTypefaceStyle()))
            return shipped;
    return LookAndFeel_V3::getTypefaceForFont(font);
}

// Copies the colours by value into JUCE's id map. A later change in the table does not reach
// findColour until this runs again, which is why InitFromXML ends with it.
void TLookAndFeel::InitColours()
{
    TColour* table = TColour::GetInstance();
    for (const SchemeColour& entry : kScheme) {
        const juce::Colour colour =
            entry.tableName != nullptr ? table->GetColour(*entry.tableName) : juce::Colour(entry.argb);
        setColour(entry.colourId, colour);
    }
}

float TLookAndFeel::GetConstant(const std::string& name) const
{
    // An unknown name gives 0 without a log entry, which the combo box drawing reads as no
    // padding, square corners or a single triangle.
    const auto found = mConstants.find(name);
    return found != mConstants.end() ? found->second : 0.0f;
}

// Applies the children in document order, so the last entry for a name wins. A null node is
// allowed and only refreshes the scheme. An exception ends the reading at that child: earlier
// entries stay in the table and the constants, and the scheme is not refreshed.
bool TLookAndFeel::InitFromXML(const XmlNode* node, const DeclarativeUI::MacroMap& palette)
{
    if (node != nullptr) {
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
            // Text and comment nodes can stand between the elements; without this test they would
            // be refused as invalid tags.
            if (child->type() != rapidxml::node_element)
                continue;
            const std::string tag = NodeName(child);
            // The tag's presence is enough, its content is not read. Nothing in this method turns
            // the flag back on, so a later layout without the tag keeps the custom toggle button.
            if (tag == Layout::kLafUserToggleButton)
                mUseDefaultToggleButton = false;
            else if (tag == Layout::kLafColour)
                ReadColourNode(child, palette);
            else if (tag == Layout::kNodeConstants)
                ReadConstantNode(child);
            else
                throw CException("[XML] Invalid Node in LookAndFeel: " + tag, kInitFromXmlOrigin, __LINE__);
        }
    }
    InitColours();
    return true;
}

bool TLookAndFeel::InitFromLayout(const XmlNode* root)
{
    if (root == nullptr)
        return InitFromXML(nullptr);
    // Maps each string constant's name to its text, so that colour values in the look-and-feel
    // node can refer to it. The constants are read first because the node is parsed with the
    // finished map.
    DeclarativeUI::MacroMap palette;
    if (const XmlNode* constants = DeclarativeUI::FindChild(root, Layout::kNodeConstants))
        for (const XmlNode* entry = DeclarativeUI::FindChild(constants, Layout::kConstantString); entry != nullptr;
             entry = DeclarativeUI::NextSibling(entry, Layout::kConstantString)) {
            const XmlAttribute* name = DeclarativeUI::FindAttribute(entry, Layout::kAttrName);
            const XmlAttribute* value = DeclarativeUI::FindAttribute(entry, Layout::kAttrValue);
            // An entry lacking its name or value is passed over without an error, and the one
            // named kMacroSkin is left out of the map. A repeated name keeps its last value.
            if (name != nullptr && value != nullptr && AttributeText(name) != Layout::kMacroSkin)
                palette[AttributeText(name)] = AttributeText(value);
        }
    // FindChild's result goes on unchecked, as InitFromXML accepts null for a layout without this
    // node.
    return InitFromXML(DeclarativeUI::FindChild(root, Layout::kNodeLookAndFeel), palette);
}

void TLookAndFeel::ReadColourNode(const XmlNode* child, const DeclarativeUI::MacroMap& palette)
{
    const XmlAttribute* name = DeclarativeUI::RequireAttribute(child, Layout::kAttrName);
    const XmlAttribute* value = DeclarativeUI::RequireAttribute(child, Layout::kAttrValue);
    // Macros are replaced before the text is parsed, so a constant may hold a colour name or
    // hexadecimal digits. The alpha digits count: "ff008ff7" is an opaque blue, while "008ff7"
    // reads as 0x00008ff7 and is fully transparent. SetColour throws for a name the table lacks,
    // so a layout can recolour but not add.
    TColour::GetInstance()->SetColour(
        AttributeText(name), TColour::ParseColourText(DeclarativeUI::ReplaceMacros(AttributeText(value), palette)));
}

void TLookAndFeel::ReadConstantNode(const XmlNode* child)
{
    const XmlAttribute* name = DeclarativeUI::RequireAttribute(child, Layout::kAttrName);
    const XmlAttribute* value = DeclarativeUI::RequireAttribute(child, Layout::kAttrValue);
    // Looked up with find, as operator[] would add a misspelt name silently instead of reporting
    // it.
    const auto found = mConstants.find(AttributeText(name));
    if (found == mConstants.end())
        throw CException("Attribute " + AttributeText(name) + " not initialized on lookandfeel CTOR",
                         kInitFromXmlOrigin, __LINE__);
    // A value that is no number reads 0, as the C conversion does.
    found->second = static_cast<float>(std::atof(AttributeText(value).c_str()));
}

// ---- scroll bars ----------------------------------------------------------------------------

void TLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                                 bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    g.setColour(bar.findColour(juce::ScrollBar::backgroundColourId));
    g.fillRect(x, y, width, height);
    // With no thumb to show, only the background is painted.
    if (thumbSize <= 0)
        return;
    // The inset is taken off both sides: at the default width of 12 the thumb is drawn 8 wide, and
    // one 40 long is drawn 36 long. The start position already lies in the bar's coordinates, so x
    // or y is added only across the bar.
    constexpr int inset = kScrollbarThumbInset;
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    if (isScrollbarVertical)
        g.fillRect(x + inset, thumbStartPosition + inset, width - 2 * inset, thumbSize - 2 * inset);
    else
        g.fillRect(thumbStartPosition + inset, y + inset, thumbSize - 2 * inset, height - 2 * inset);
}

int TLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& bar)
{
    // For a vertical bar this is twice its width, but no more than its length: 24 for a bar 12
    // wide and 200 high, 10 if it is only 10 high. A horizontal bar of 200 by 12 gives 12.
    return juce::jmin(bar.getHeight(), bar.getWidth() * 2);
}

int TLookAndFeel::getDefaultScrollbarWidth() { return kScrollbarWidth; }

// ---- buttons --------------------------------------------------------------------------------

void TLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    // The colour argument and the pressed flag are unused, so the button's own background colour
    // has no effect here; only the highlight flag changes the gradient, which runs from top to
    // bottom.
    const juce::Colour top(shouldDrawButtonAsHighlighted ? 0xff252525 : 0xff323232);
    const juce::Colour bottom(shouldDrawButtonAsHighlighted ? 0xff373f46 : 0xff252525);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, 1.0f, bottom, 0.0f, h - 2.0f, false));
    g.fillRoundedRectangle(1.0f, 1.0f, w - 2.0f, h - 2.0f, 2.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(0.0f, 0.0f, w, h, 1.0f, 1.0f);
}

void TLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool shouldDrawButtonAsDown)
{
    // Disabled text has a fixed grey, whatever the button's colours. For an enabled button the On
    // colour follows the pressed flag, not the toggle state.
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xff808080));
    else
        g.setColour(button.findColour(shouldDrawButtonAsDown ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    // Keeps 4 pixels free on each side and stays on one line; long text is squeezed to 70 percent
    // of its width before it is shortened.
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1, kMinimumHorizontalScale);
}

void TLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool shouldDrawButtonAsDown)
{
    if (mUseDefaultToggleButton) {
        // The base version calls the virtual drawTickBox, which lands in this class again. That
        // method tests the same flag, so box and label both come from JUCE.
        juce::LookAndFeel_V2::drawToggleButton(g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }
    // The box is square and at most 20 wide. For a button 24 high the side is 20, the text starts
    // at 28 and its width is the button's width less 30.
    const float side = juce::jmin(static_cast<float>(button.getHeight()), kToggleBoxMaxSide);
    drawTickBox(g, button, 0.0f, 0.0f, side, side, button.getToggleState(), button.isEnabled(),
                shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
    g.setColour(juce::Colours::white.withAlpha(button.isEnabled() ? 1.0f : 0.5f));
    const int textX = static_cast<int>(side) + kToggleTextGap;
    g.drawFittedText(button.getButtonText(), textX, 0, button.getWidth() - textX - 2, button.getHeight(),
                     juce::Justification::centredLeft, 1, kMinimumHorizontalScale);
}

void TLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                               bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                               bool shouldDrawButtonAsDown)
{
    if (mUseDefaultToggleButton) {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                                          shouldDrawButtonAsDown);
        return;
    }
    g.setColour(juce::Colour(0xff2a2a2a));
    g.fillRoundedRectangle(x, y, w, h, kTickBoxCorner);
    if (!ticked)
        return;
    const juce::Path tick = getTickShape(1.0f);
    // An area of 13 by 11 around the box's middle: in a 20 by 20 box at the origin it covers x 3
    // to 16 and y 5 to 16. The tick is scaled into it with its proportions kept, so the size
    // passed to getTickShape does not matter.
    const juce::Rectangle<float> area(x + w / 2.0f - 7.0f, y + h / 2.0f - 5.0f, 13.0f, 11.0f);
    // Read from the table at each paint, so this colour does not depend on InitColours having run
    // after a change.
    g.setColour(TColour::GetInstance()->GetColour(Layout::kColourTavelBlue));
    g.fillPath(tick, tick.getTransformToScaleToFit(area, true));
}

// ---- text editors, bubbles ------------------------------------------------------------------

void TLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    constexpr int bevelThickness = 3;
    // The true argument also counts focus held by a child component. A read-only editor keeps the
    // plain outline even when it has the focus.
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    if (focused)
        shadow = shadow.withMultipliedAlpha(0.75f);
    g.setColour(
        editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    // The 2 extra pixels push the lower bevel down, so that only one of its 3 rows falls inside
    // the editor's height.
    juce::LookAndFeel_V2::drawBevel(g, 0, 0, width, height + 2, bevelThickness, shadow, shadow, true, true);
}

void TLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    // The arrow's base is 30 percent of the smaller side, up to 15: a body of 100 by 30 gives 9.
    const float arrowBase = juce::jmin(kBubbleArrowMax, body.getWidth() * 0.3f, body.getHeight() * 0.3f);
    juce::Path bubble;
    bubble.addBubble(body.reduced(2.0f), body, tip, kBubbleCorner, arrowBase);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    g.setColour(juce::Colours::lightgrey.darker(0.4f));
    g.strokePath(bubble, juce::PathStrokeType(kBubbleStroke));
}

// ---- popup menus, menu bars -----------------------------------------------------------------

void TLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
    g.setColour(juce::Colour(0xff0f1215));
    g.drawRect(0, 0, width, height, 1);
}

juce::Font TLookAndFeel::getPopupMenuFont() { return juce::Font(kPopupMenuFontHeight); }

void TLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xff1c1c1c));
}

int TLookAndFeel::getDefaultMenuBarHeight() { return kMenuBarHeight; }

// ---- combo boxes ----------------------------------------------------------------------------

void TLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                juce::ComboBox& box)
{
    // The larger side serves as the outer limit for both constants. In a box of 100 by 20 the
    // padding is held between -100 and 10 and the corner between 0 and 100; a negative padding
    // makes the fill larger than the box.
    const float size = static_cast<float>(juce::jmax(width, height));
    // An inset of half the smaller side leaves nothing to fill.
    const float padding = BoundedLength(GetConstant(Layout::kLafComboTextPadding), -size,
                                        static_cast<float>(juce::jmin(width, height)) / 2.0f);
    const float corner = BoundedLength(GetConstant(Layout::kLafComboRoundedCorner), 0.0f, size);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(padding, padding, static_cast<float>(width) - 2.0f * padding,
                           static_cast<float>(height) - 2.0f * padding, corner);
    // A disabled box shows its background without the triangles.
    if (!box.isEnabled())
        return;
    // The triangles are placed from the left edge and scaled by the button's height; its x and
    // width are unused. With a height of 20 at y 0, the upper one has its tip at (10, 5) and its
    // base from 6 to 14 at y 9, and the lower one mirrors it with its tip at (10, 15). They thus
    // end left of the label, which starts at 15.
    const auto bh = static_cast<float>(buttonH);
    const auto by = static_cast<float>(buttonY);
    juce::Path triangles;
    // Any value other than 0 adds the upper triangle, negative ones too.
    if (GetConstant(Layout::kLafComboTwoTriangles) != 0.0f)
        triangles.addTriangle(0.5f * bh, by + 0.25f * bh, 0.7f * bh, by + 0.45f * bh, 0.3f * bh, by + 0.45f * bh);
    triangles.addTriangle(0.5f * bh, by + 0.75f * bh, 0.7f * bh, by + 0.55f * bh, 0.3f * bh, by + 0.55f * bh);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(triangles);
}

juce::Font TLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    // Grows with the box up to a limit: a height of 16 gives 13.6, and from 20 on it stays at 17.
    return juce::Font(juce::jmin(kComboFontMax, static_cast<float>(box.getHeight()) * kComboFontScale));
}

void TLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The label takes the rest of the width after the triangle margin and leaves 1 pixel above and
    // below: 85 by 18 at x 15 in a box of 100 by 20. The font is set along with it so that it
    // follows the box's height.
    label.setBounds(kComboLabelX, 1, box.getWidth() - kComboLabelX, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

// ---- windows --------------------------------------------------------------------------------

void TLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    const auto right = static_cast<float>(w);
    const auto bottom = static_cast<float>(h);
    // Each step draws one diagonal across the lower right corner, a dark line and then a light one
    // a pixel further out. At 16 by 16 and k = 2 the dark line runs from (12, 14) to (14, 12), the
    // light one from (11, 14) to (14, 11).
    for (const float k : {2.0f, 6.0f, 10.0f}) {
        g.setColour(juce::Colour(0xff555555));
        g.drawLine(right - 2.0f - k, bottom - 2.0f, right - 2.0f, bottom - 2.0f - k);
        g.setColour(juce::Colour(0xffd3d3d3));
        g.drawLine(right - 3.0f - k, bottom - 2.0f, right - 2.0f, bottom - 3.0f - k);
    }
}

// The empty body replaces the base class's drawing, so resizable windows get no border painted
// from here.
void TLookAndFeel::drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                             juce::ResizableWindow&)
{}

juce::Font TLookAndFeel::getAlertWindowFont() { return juce::Font(kAlertFontHeight); }

void TLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                              int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    TColour* colours = TColour::GetInstance();
    const bool active = window.isActiveWindow();
    g.setColour(colours->GetColour(Layout::kColourWindowTitleBg));
    g.fillRect(0, 0, w, h);
    juce::Font font = getAlertWindowFont();
    font.setHeight(kTitleFontHeight);
    g.setColour(juce::Colours::black);
    g.drawHorizontalLine(h - 1, 0.0f, static_cast<float>(w));

    int textX = titleSpaceX;
    int textW = titleSpaceW;
    // The height is a divisor below, so an icon without one must not get in.
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0) {
        const int iconH = static_cast<int>(font.getHeight());
        // Scales the width to the font's height and adds 4 pixels: a 32 by 32 icon at height 15
        // gives 19. With a title space at 6 of width 200, the text then starts at 31 and is 175
        // wide, so its right end stays at 206.
        const int iconW = icon->getWidth() * iconH / icon->getHeight() + 4;
        g.setOpacity(active ? 1.0f : kInactiveTitleOpacity);
        g.drawImageWithin(*icon, titleSpaceX, (h - iconH) / 2, iconW, iconH, juce::RectanglePlacement::centred, false);
        textX = iconW + 2 * titleSpaceX;
        textW = titleSpaceW - iconW - titleSpaceX;
    }
    // Set after the icon, because the icon's opacity would otherwise stay in force for the title.
    g.setColour(colours->GetColour(active ? Layout::kColourWindowTitleText : Layout::kColourWindowTitleTextInactive));
    g.setFont(font);
    const int textH = static_cast<int>(kTitleFontHeight);
    g.drawText(window.getName(), textX, (h - textH) / 2, textW, textH, juce::Justification::centred, true);
}

juce::Button* TLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Only the close button has images here; the other kinds keep JUCE's own drawing.
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    TessolyImageManager* images = TessolyImageManager::GetInstance();
    const juce::Image normal = images->GetImage(PredefinedImage::kCrossButtonInactive);
    const juce::Image over = images->GetImage(PredefinedImage::kCrossButtonHover);
    const juce::Image down = images->GetImage(PredefinedImage::kCrossButtonPressed);
    // Without its images the button would be invisible and the window could not be closed.
    if (!normal.isValid() || !over.isValid() || !down.isValid())
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    // The caller becomes the owner; JUCE's DocumentWindow deletes the title bar buttons it asked
    // for.
    auto* button = new juce::ImageButton("Close");
    const juce::Colour noOverlay = juce::Colours::transparentBlack;
    // The transparent overlays leave the images' colours unchanged. The final 0 is the alpha
    // threshold for hits: the whole rectangle takes clicks, see-through pixels included.
    button->setImages(true, true, true, normal, 1.0f, noOverlay, over, 1.0f, noOverlay, down, 1.0f, noOverlay, 0.0f);
    return button;
}

} // namespace Tessoly::JuceTessolyLib
