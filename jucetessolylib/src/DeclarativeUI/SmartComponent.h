#pragma once
// The base of every widget the editor builds from its layout description: a JUCE component with
// a unique name, named signals and slots, listeners, an owning map of named children, skinnable
// background and hover images, colours, and a text it draws itself, so a plain SmartComponent
// is already a complete label or panel.
#include "jucetessolylib/src/DeclarativeUI/Signals.h"

#include "basictools/xml_tools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class SmartComponent;
class ConstantsAndMacros;

// Properties of a component's state: name -> value, in byte-wise order of names.
using StateProperties = std::map<std::string, std::string>;

// A named observer of smart components. Widgets name the listener of their own children after
// themselves with "_Listener" appended.
class ISmartComponentListener {
public:
    explicit ISmartComponentListener(std::string name) : mName(std::move(name)) {}
    virtual ~ISmartComponentListener() = default;

    // A click on an enabled component.
    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) = 0;
    virtual void onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
    // A button was released over an enabled component.
    virtual void onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
    virtual void onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
    // A widget with a state changed it (the base never calls this).
    virtual void onSmartComponentStateChanged(SmartComponent*) {}
    // Asked before the component's visibility changes; false refuses the change.
    virtual bool onSmartComponentVisibilityRequest(SmartComponent*, bool /*visible*/) { return true; }
    // The component is being destroyed; it is still a SmartComponent during this call.
    virtual void onSmartComponentDeleted(SmartComponent*) {}

    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};

// One image of a component: its path as written in the layout (may hold "__SKIN__") and the
// image loaded for the current skin (null until loaded).
struct SkinnedImage {
    std::string mPath;
    juce::Image mImage;
};

// Loads `image` for `skin` ("" = the default skin). A valid image keeps its size across skins;
// without a path, only the default skin clears it.
void ReloadImage(SkinnedImage& image, const std::string& skin);

class SmartComponent : public juce::Component, public Slots, public Signals {
public:
    // Bits of the debug flags.
    static constexpr uint32_t kDebugLook = 1u << 0;        // louder mouse traces, outlines, names
    static constexpr uint32_t kDebugStrictNames = 1u << 1; // the builder's strict parameter lookup
    // Of mTextCase: draw the text in upper case.
    static constexpr int kTextCaseUpper = 1;

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;

    // Applies the generic layout attributes of a layout element to `component` (position and
    // size formulas, colours, images, text, ...). Throws Tessoly::CException, or the standard
    // conversion errors, on bad values. The layout variables of `constants` describe the
    // component while its attributes are read and are put back before it returns (no other
    // entry changes). Defined with the attribute readers (UIBuilderUtils).
    static void ApplyXMLAttributes(const XmlNode* node, SmartComponent* component, ConstantsAndMacros& constants);

    // ---- juce::Component ----
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    // Every listener is asked first; one refusal keeps the visibility as it is.
    void setVisible(bool shouldBeVisible) override;
    void paint(juce::Graphics& g) override;
    void resized() override {}

    // ---- hooks of the editor build, in the order they are called ----
    virtual void InitAfterChildrenBuilt() {}
    virtual void InitAfterAllGUILoaded() {}
    virtual void InitAsynchronouslyAtTheEnd() {}
    // Reloads both images for `skin` from the image cache, keeping their sizes, and repaints.
    virtual void ReloadSkin(const std::string& skin);
    virtual void UpdateOnColorChanged() {}
    // Shows the component; the argument is ignored. Dialogs return the button that closed them.
    virtual int32_t OpenComponent(const std::string& argument);
    virtual void CloseComponent(const std::string& argument);
    // Above 0 opens, anything else closes.
    virtual void OpenOrClose(int32_t value);
    // The base state is the property "name".
    virtual StateProperties GetState();
    // Needs "name" and renames the component with it; false (logged) without it.
    virtual bool SetState(const StateProperties& properties);

    // ---- children ----
    // Takes ownership of `child` and files it under its component name. A name already stored
    // keeps the stored child; the new one is deleted with its whole subtree (each deleted
    // component tells its listeners) and false is returned. A null child, the component itself
    // or a child it already holds under that name is left alone (false).
    bool AddChild(SmartComponent* child);
    // Among the direct children, or depth first over all descendants in name order; null after
    // logging "Child <name> not found for component <own name>" (one line per component visited).
    SmartComponent* FindChild(const std::string& name, bool recursive);
    SmartComponent* GetLastAddedChild();
    int32_t GetChildrenCount() const { return static_cast<int32_t>(mChildren.size()); }
    // The children in ascending name order (not owned by the caller).
    const std::map<std::string, std::unique_ptr<SmartComponent>>& GetChildren() const { return mChildren; }

    // ---- listeners ----
    // A listener may add or remove listeners from inside a notification: one removed meanwhile
    // is not called afterwards. Listeners are not owned; they remove themselves or outlive us.
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    bool HasListener(ISmartComponentListener* listener) const { return mListeners.count(listener) != 0; }

    // ---- images ----
    void SetBackgroundImagePath(const std::string& path, const std::string& skin);
    void SetHoverImagePath(const std::string& path, const std::string& skin);
    juce::Image& GetBackgroundImage() { return mBackgroundImage.mImage; }
    juce::Image& GetHoverImage() { return mHoverImage.mImage; }
    const SkinnedImage& GetBackgroundSkinnedImage() const { return mBackgroundImage; }
    const SkinnedImage& GetHoverSkinnedImage() const { return mHoverImage; }

    // ---- offscreen drawing ----
    // A fresh, transparent image of the current size and a context drawing into it; while it
    // exists paint shows only this image. Every call starts from a new image.
    void CreateBufferImage();
    juce::Graphics* GetBufferGraphics();
    void ReleaseBufferImage();
    bool HasBufferImage() const { return mBufferImage != nullptr && mBufferImage->isValid(); }

    // ---- geometry and diagnostics ----
    // Edges included, the point and the bounds both in parent coordinates.
    bool IsInBounds(int x, int y) const;
    std::string DescribeBounds(int x, int y) const;

    // ---- state file ----
    bool WriteStateToFile(const std::string& path);
    // Appends this component's element, with its subtree, as the last child of `parent`, which
    // must belong to a document.
    bool WriteStateToNode(XmlNode* parent);
    bool ReadStateFromFile(const std::string& path);
    bool ReadStateFromNode(const XmlNode* element);

    // ---- plain setters and getters ----
    void SetBackgroundColour(juce::Colour colour) { mBackgroundColour = colour; }
    juce::Colour GetBackgroundColour() const { return mBackgroundColour; }
    void SetForegroundColour(juce::Colour colour) { mForegroundColour = colour; }
    juce::Colour GetForegroundColour() const { return mForegroundColour; }
    void SetHoverColour(juce::Colour colour) { mHoverColour = colour; }
    juce::Colour GetHoverColour() const { return mHoverColour; }
    void SetDisabledColour(juce::Colour colour) { mDisabledColour = colour; }
    juce::Colour GetDisabledColour() const { return mDisabledColour; }
    void SetUrl(const std::string& url) { mUrl = url; }
    const std::string& GetUrl() const { return mUrl; }
    void SetTooltipText(const std::string& text) { mTooltipText = text; }
    const std::string& GetTooltipText() const { return mTooltipText; }
    void SetText(const std::string& text);
    const std::string& GetText() const { return mText; }
    void SetFont(const juce::Font& font);
    const juce::Font& GetFont() const { return mFont; }
    void SetJustification(juce::Justification justification) { mJustification = justification; }
    juce::Justification GetJustification() const { return mJustification; }
    void SetTextColour(juce::Colour colour);
    juce::Colour GetTextColour() const { return mTextColour; }
    void SetTextDisplay(bool display);
    bool GetTextDisplay() const { return mTextDisplay; }
    void SetTextX(int x);
    void SetTextY(int y);
    void SetTextWidth(int width);
    void SetTextHeight(int height);
    // The box the text is drawn in, in component coordinates (a size of 0 or less runs to the edge).
    juce::Rectangle<int> GetTextBox() const;
    void SetTextCase(int textCase);
    int GetTextCase() const { return mTextCase; }
    void SetBorder(bool drawBorder) { mDrawBorder = drawBorder; }
    bool GetBorder() const { return mDrawBorder; }
    void SetCheckBounds(bool check) { mCheckBounds = check; }
    bool GetCheckBounds() const { return mCheckBounds; }
    void SetIgnoreAlphaHitTest(bool ignore) { mIgnoreAlphaHitTest = ignore; }
    bool GetIgnoreAlphaHitTest() const { return mIgnoreAlphaHitTest; }
    void SetClickOnMouseDown(bool onMouseDown) { mClickOnMouseDown = onMouseDown; }
    bool GetClickOnMouseDown() const { return mClickOnMouseDown; }
    void SetDebugFlags(uint32_t flags) { mDebugFlags = flags & (kDebugLook | kDebugStrictNames); }
    uint32_t GetDebugFlags() const { return mDebugFlags; }
    juce::DropShadowEffect& GetDropShadow() { return mDropShadow; }

    SignalString& GetComponentChangedSignal() { return mComponentChangedSignal; }
    SignalString& GetMouseDownSignal() { return mMouseDownSignal; }

protected:
    // Calls `notify` on each listener present when the notification started and still present
    // when its turn comes; stops when a callback deleted this component.
    template <class Notify>
    void NotifyListeners(Notify notify);

    // Opens the component's URL when it is an http or https address; anything else is logged.
    void OpenUrl() const;
    // Hands a checked address to the desktop's browser ("xdg-open" as an argument vector, no
    // shell); tests replace it.
    virtual void LaunchUrl(const std::string& url) const;

    juce::Colour mDisabledColour;
    juce::Colour mBackgroundColour;
    juce::Colour mForegroundColour;
    juce::Colour mHoverColour;
    std::string mUrl;
    bool mDrawBorder = false;
    bool mCheckBounds = true;
    bool mIgnoreAlphaHitTest = false;
    juce::DropShadowEffect mDropShadow;
    SkinnedImage mBackgroundImage;
    SkinnedImage mHoverImage;
    std::unique_ptr<juce::Image> mBufferImage;
    std::unique_ptr<juce::Graphics> mBufferGraphics;
    std::string mTooltipText;
    juce::Font mFont;
    juce::Justification mJustification;
    std::string mText;
    int mTextX = 0;
    int mTextY = 0;
    int mTextWidth = 0;
    int mTextHeight = 0;
    juce::Colour mTextColour;
    bool mTextDisplay = true;
    int mTextCase = 0;
    bool mClickOnMouseDown = false;
    std::set<ISmartComponentListener*> mListeners;
    std::map<std::string, std::unique_ptr<SmartComponent>> mChildren;
    std::string mLastAddedChildName;
    SignalString mComponentChangedSignal;
    SignalString mMouseDownSignal;
    uint32_t mDebugFlags = 0;

private:
    std::string DescribeEvent(const char* word, const juce::MouseEvent& event) const;
    void RegisterSignalsAndSlots();
};

// A table of components by unique name, as the editor keeps of everything it built. An entry
// leaves the table the moment its component is destroyed, whoever destroys it (a refused
// duplicate child and its whole subtree included), so the table never holds a dangling pointer.
class SmartComponentTable : private ISmartComponentListener {
public:
    SmartComponentTable();
    SmartComponentTable(const SmartComponentTable&) = delete;
    SmartComponentTable& operator=(const SmartComponentTable&) = delete;
    ~SmartComponentTable() override;

    // Files `component` under its current name; false when the name is taken (or null).
    bool Add(SmartComponent* component);
    // Null when no live component is filed under the name.
    SmartComponent* Find(const std::string& name) const;
    void Remove(SmartComponent* component);
    void Clear();
    size_t Size() const { return mByName.size(); }
    // Name -> component, in ascending byte order of names.
    const std::map<std::string, SmartComponent*>& GetEntries() const { return mByName; }

private:
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentDeleted(SmartComponent* component) override;

    std::map<std::string, SmartComponent*> mByName;
    std::map<SmartComponent*, std::string> mNameOf;
};

template <class Notify>
void SmartComponent::NotifyListeners(Notify notify)
{
    const std::set<ISmartComponentListener*> snapshot = mListeners;
    juce::Component::SafePointer<juce::Component> alive(this);
    for (ISmartComponentListener* listener : snapshot) {
        if (alive == nullptr)
            return;
        if (mListeners.count(listener) != 0)
            notify(listener);
    }
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
