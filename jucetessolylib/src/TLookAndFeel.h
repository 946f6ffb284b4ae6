#pragma once
// The editor's look: a process-wide JUCE look-and-feel with a dark colour scheme taken partly
// from the colour table, three named look constants and a switch between JUCE's toggle-button
// drawing and its own. The layout description configures it through its "lookandfeel" node.
//
// Install it as JUCE's default (InstallAsDefault) before the first window opens, and take it down
// with ReleaseInstance, which resets JUCE's default before destroying it.
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"

#include "basictools/CSingleton.h"
#include "basictools/xml_tools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace Tessoly::JuceTessolyLib {

class TLookAndFeel : public juce::LookAndFeel_V3, public CSingleton<TLookAndFeel> {
public:
    // Destroys the colour table and the font registry with it.
    ~TLookAndFeel() override;

    // Creates the instance when needed and makes it JUCE's default look-and-feel (message thread).
    static TLookAndFeel* InstallAsDefault();
    // Resets JUCE's default look-and-feel, then destroys the instance; nothing when there is none.
    static void ReleaseInstance();

    // Applies a "lookandfeel" node (null: nothing) and re-applies the colour scheme; true when it
    // returns. A colour's value may name a text macro of `palette` (the layout's palette). Every
    // problem of the node throws (Tessoly::CException or a colour conversion error); what earlier
    // children set stays.
    virtual bool InitFromXML(const XmlNode* node, const DeclarativeUI::MacroMap& palette = {});
    // The "lookandfeel" node of a layout description's root (none: nothing), its colours naming
    // the text macros of the root's "constants" node, for a program that builds no editor.
    bool InitFromLayout(const XmlNode* root);
    // (Re)applies the colour scheme, reading the colour table now.
    virtual void InitColours();

    // The value of a look constant; 0 for a name that is none.
    float GetConstant(const std::string& name) const;
    bool IsUsingDefaultToggleButton() const { return mUseDefaultToggleButton; }

    // ---- fonts ----
    // JUCE's default sans-serif font is drawn with the faces the editor ships (TFont), found
    // without reading the system's font files; other names, or no shipped face, as JUCE does.
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    // ---- scroll bars ----
    void drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height,
                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar& bar) override;
    int getDefaultScrollbarWidth() override;

    // ---- buttons ----
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    void drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                     bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // ---- text editors, bubbles ----
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawBubble(juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    // ---- popup menus, menu bars ----
    void drawPopupMenuBackground(juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
    int getDefaultMenuBarHeight() override;

    // ---- combo boxes ----
    void drawComboBox(juce::Graphics& g, int width, int height, bool isMouseButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;

    // ---- windows ----
    void drawCornerResizer(juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableWindowBorder(juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow& window) override;
    juce::Font getAlertWindowFont() override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

private:
    friend class CSingleton<TLookAndFeel>;
    TLookAndFeel();

    void ReadConstantNode(const XmlNode* child);
    void ReadColourNode(const XmlNode* child, const DeclarativeUI::MacroMap& palette);

    bool mUseDefaultToggleButton = true;
    std::map<std::string, float> mConstants;
};

} // namespace Tessoly::JuceTessolyLib
