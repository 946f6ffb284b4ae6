/*
 * Builds an image button from a layout node, picks the image to draw for its state, and turns
 * mouse events into state changes. LoadStateImages resolves the paths and flags for CreateFromXML,
 * and InitAfterChildrenBuilt later fills the gaps left by null images. The mouse callbacks run
 * inside GuardCallback and maintain two shared values, the hover flag and the toggle state, which
 * GetCurrentImage and paint read. Toggling goes through SetToggleState, which runs slots and
 * listeners that may delete the button, so the code around it holds a SafePointer and checks it
 * before touching the object again.
 */
#include "jucetessolylib/src/widgets/Button.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/ReplaceMacros.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kDescription = "description";

// Keeps the path beside the image, since ReloadSkin passes both on when the skin changes.
void LoadInto(DeclarativeUI::SkinnedImage& image, const std::string& path,
              const DeclarativeUI::ConstantsAndMacros& constants)
{
    image.mPath = path;
    image.mImage = TessolyImageManager::GetInstance()->GetImage(path, constants.mCurrentSkin);
}

// The attribute's value with the text macros replaced; empty when absent.
bool ReadImagePath(const XmlNode* node, const std::string& attributeName,
                   const DeclarativeUI::ConstantsAndMacros& constants, std::string& path)
{
    // An absent attribute returns false and leaves path untouched, so the caller has to test the
    // result before using path.
    const XmlAttribute* attribute = DeclarativeUI::FindAttribute(node, attributeName);
    if (attribute == nullptr)
        return false;
    path = DeclarativeUI::ReplaceMacros(attribute->value(), constants.mMacros);
    return true;
}

DeclarativeUI::SkinnedImage Unnamed(const juce::Image& image)
{
    return DeclarativeUI::SkinnedImage{std::string(), image};
}
} // namespace

ButtonImages LoadStateImages(const XmlNode* node, const DeclarativeUI::ConstantsAndMacros& constants)
{
    ButtonImages images;
    std::string path;
    // The value is a stem, to which the four suffixes are added. It is read first so that the
    // attributes for single images below can replace what it loaded.
    if (ReadImagePath(node, Layout::kAttrImgPath, constants, path)) {
        LoadInto(images.on, path + Layout::kImageSuffixOn, constants);
        LoadInto(images.off, path + Layout::kImageSuffixOff, constants);
        LoadInto(images.hoverOn, path + Layout::kImageSuffixHoverOn, constants);
        LoadInto(images.hoverOff, path + Layout::kImageSuffixHoverOff, constants);
    }
    // Replaces the hover image too, so that one loaded from the stem does not stay beside a
    // different on image. The hover attributes are read after this and can still set their own.
    if (ReadImagePath(node, Layout::kAttrImgOn, constants, path)) {
        LoadInto(images.on, path, constants);
        images.hoverOn = images.on;
    }
    if (ReadImagePath(node, Layout::kAttrImgOff, constants, path)) {
        LoadInto(images.off, path, constants);
        images.hoverOff = images.off;
    }
    if (ReadImagePath(node, Layout::kAttrImgHoverOff, constants, path))
        LoadInto(images.hoverOff, path, constants);
    if (ReadImagePath(node, Layout::kAttrImgHoverOn, constants, path))
        LoadInto(images.hoverOn, path, constants);
    const std::string nodeName = node->name();
    if (const XmlAttribute* monostable = DeclarativeUI::FindAttribute(node, Layout::kAttrMonostable)) {
        // A value of "1" gives bistable = false and a trigger at the press; "0" gives bistable =
        // true and leaves the trigger at its default, false.
        const bool isMonostable = ReadBoolAttribute(monostable, nodeName);
        images.bistable = !isMonostable;
        if (isMonostable)
            images.triggerOnMouseDown = true;
    }
    // Read after the monostable flag, so an explicit value wins over the trigger that flag
    // implies.
    if (const XmlAttribute* trigger = DeclarativeUI::FindAttribute(node, Layout::kAttrIsTrigOnMouseDown))
        images.triggerOnMouseDown = ReadBoolAttribute(trigger, nodeName);
    return images;
}

Button::Button(const std::string& name, DeclarativeUI::SkinnedImage on, DeclarativeUI::SkinnedImage hoverOn,
               DeclarativeUI::SkinnedImage off, DeclarativeUI::SkinnedImage hoverOff, bool bistable)
    : SmartComponent(name), mBistable(bistable), mOn(std::move(on)), mHoverOn(std::move(hoverOn)), mOff(std::move(off)),
      mHoverOff(std::move(hoverOff))
{
    Construct();
}

// The images are wrapped with empty paths and passed to the other constructor, so both ways of
// making a button share Construct.
Button::Button(const std::string& name, const juce::Image& on, const juce::Image& hoverOn, const juce::Image& off,
               const juce::Image& hoverOff, bool bistable)
    : Button(name, Unnamed(on), Unnamed(hoverOn), Unnamed(off), Unnamed(hoverOff), bistable)
{}

Button::~Button() = default;

void Button::Construct()
{
    setRepaintsOnMouseActivity(true);
    // The on image alone decides the initial size; a null one gives 0 x 0.
    setSize(mOn.mImage.getWidth(), mOn.mImage.getHeight());
    // Registered by name so that a connection can find the signal; mStateSignal is a member and
    // lives as long as the button.
    RegisterSignal(Layout::kSignalToggleStateChanged, DeclarativeUI::SignalType::kInt, &mStateSignal);
}

std::unique_ptr<Button> Button::CreateFromXML(const XmlNode* node, const std::string& name,
                                              const DeclarativeUI::ConstantsAndMacros& constants)
{
    ButtonImages images = LoadStateImages(node, constants);
    auto button =
        std::make_unique<Button>(name, images.on, images.hoverOn, images.off, images.hoverOff, images.bistable);
    button->SetClickOnMouseDown(images.triggerOnMouseDown);
    return button;
}

// Does not compare with the old state: setting the same value again still emits the signal and
// tells the listeners.
void Button::SetToggleState(bool on)
{
    // A slot or listener may delete this button. The pointer then turns null, and no member may be
    // used after that.
    juce::Component::SafePointer<juce::Component> alive(this);
    // Stored before the signal goes out, so a slot that calls GetToggleState reads the new value.
    mToggleState = on;
    mStateSignal(on ? 1 : 0);
    if (alive == nullptr)
        return;
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener* l) { l->onSmartComponentStateChanged(this); });
    if (alive != nullptr)
        repaint();
}

// Returns a reference to a member, so the result must not outlive the button.
const juce::Image& Button::GetCurrentImage() const
{
    const bool hovered = IsHovered();
    if (mToggleState) {
        if (hovered)
            return mHoverOn.mImage.isValid() ? mHoverOn.mImage : mOn.mImage;
        return mOn.mImage.isValid() ? mOn.mImage : mFallbackImage;
    }
    if (hovered)
        return mHoverOff.mImage.isValid() ? mHoverOff.mImage : mOff.mImage;
    return mOff.mImage.isValid() ? mOff.mImage : mFallbackImage;
}

bool Button::IsHovered() const { return mHovered; }

void Button::SetHovered(bool hovered)
{
    // Drag events come in quick succession; leaving early avoids a repaint for each one that
    // changes nothing.
    if (hovered == mHovered)
        return;
    mHovered = hovered;
    repaint();
}

bool Button::IsOverButton(const juce::MouseEvent& event)
{
    // A hidden button is never under the pointer (reallyContains looks at what is showing).
    return reallyContains(event.getEventRelativeTo(this).getPosition(), false);
}

void Button::CheckStateImages()
{
    auto* log = CLog::GetInstance();
    if (!mOn.mImage.isValid() && !mOff.mImage.isValid() && !mHoverOn.mImage.isValid() && !mHoverOff.mImage.isValid())
        log->Error(kDescription, "ALL the 4 images are null!!!!!!!!!");
    // One missing main image is enough to need the fallback. The null image itself stays null,
    // which is how GetCurrentImage and hitTest know to use the fallback.
    if (!mOn.mImage.isValid() || !mOff.mImage.isValid()) {
        log->Warning(kDescription, "One of the 4 images are null, set a red button");
        // At least 1, because a null on image leaves the width at 0 and an image needs a positive
        // size. The RGB format has no alpha channel, so its pixels count as opaque in hitTest.
        const int side = juce::jmax(1, getWidth());
        mFallbackImage = juce::Image(juce::Image::RGB, side, side, false);
        mFallbackImage.clear(mFallbackImage.getBounds(), mBackgroundColour);
    }
    // Only the image is copied; the hover entry keeps its own path for ReloadSkin.
    if (!mHoverOn.mImage.isValid()) {
        log->Info(kDescription, "Hover On image is null, set it to On Image");
        mHoverOn.mImage = mOn.mImage;
    }
    if (!mHoverOff.mImage.isValid()) {
        log->Info(kDescription, "Hover Off image is null, set it to Off Image");
        mHoverOff.mImage = mOff.mImage;
    }
}

void Button::InitAfterChildrenBuilt() { CheckStateImages(); }

void Button::ReloadSkin(const std::string& skin)
{
    DeclarativeUI::ReloadImage(mOn, skin);
    DeclarativeUI::ReloadImage(mOff, skin);
    DeclarativeUI::ReloadImage(mHoverOn, skin);
    DeclarativeUI::ReloadImage(mHoverOff, skin);
    SmartComponent::ReloadSkin(skin);
}

// Tests against the off image whatever the toggle state, so the clickable shape stays the same
// when the button switches.
bool Button::hitTest(int x, int y)
{
    if (mIgnoreAlphaHitTest)
        return true;
    const juce::Image& image = mOff.mImage.isValid() ? mOff.mImage : mFallbackImage;
    // Also keeps the scaling below from dividing by a zero width or height.
    if (!image.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return false;
    // Maps component coordinates to image pixels, as paint stretches the image over the component.
    // With an image 100 wide on a component 50 wide, x = 20 reads pixel column 40.
    const int ix = static_cast<int>(static_cast<double>(image.getWidth()) / getWidth() * x);
    const int iy = static_cast<int>(static_cast<double>(image.getHeight()) / getHeight() * y);
    if (ix < 0 || iy < 0 || ix >= image.getWidth() || iy >= image.getHeight())
        return false;
    // An alpha of 64 is a hit; 63 lets the click through to what lies behind.
    return image.getPixelAt(ix, iy).getAlpha() >= kHitAlphaThreshold;
}

void Button::DrawSilhouette(juce::Graphics& g, const juce::Image& image, juce::Colour colour) const
{
    g.setColour(colour);
    // The final true makes JUCE use only the image's alpha as a mask for the current colour, so
    // transparent parts stay unpainted.
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), true);
}

void Button::paint(juce::Graphics& g)
{
    GuardCallback(this, "paint", [&] {
        const juce::Image& image = GetCurrentImage();
        if (image.isValid()) {
            g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
            // The hover tint applies to the off state only, and a fully transparent colour turns
            // it off. The disabled tint comes later and therefore lies on top of it.
            if (!mToggleState && IsHovered() && mHoverColour.getAlpha() > 0)
                DrawSilhouette(g, image, mHoverColour);
            if (!isEnabled())
                DrawSilhouette(g, image, mDisabledColour);
        }
        SmartComponent::paint(g);
    });
}

void Button::mouseEnter(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseEnter", [&] {
        SetHovered(true);
        SmartComponent::mouseEnter(event);
    });
}

void Button::mouseExit(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseExit", [&] {
        SetHovered(false);
        SmartComponent::mouseExit(event);
    });
}

void Button::mouseDrag(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDrag", [&] {
        // While a button is held, JUCE keeps sending drags to the pressed component even outside
        // it, so hover is worked out from the position instead of waiting for enter and exit.
        SetHovered(IsOverButton(event));
        SmartComponent::mouseDrag(event);
    });
}

void Button::mouseDown(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseDown", [&] { HandleMouseDown(event); });
}

void Button::mouseUp(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseUp", [&] { HandleMouseUp(event); });
}

void Button::HandleMouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    // A button acting at the press changes here; HandleMouseUp leaves it alone for the same flag.
    if (mClickOnMouseDown)
        Toggle();
    if (alive != nullptr)
        SmartComponent::mouseDown(event);
}

void Button::HandleMouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    // Comes before the position test, so a monostable button is let go even when the pointer is
    // released outside it.
    if (!mBistable)
        mToggleState = false;
    const bool over = IsOverButton(event);
    // Updated before the early return, so a release outside also clears the hover look.
    SetHovered(over);
    if (!over)
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    // A button that acts at the press has already toggled in HandleMouseDown; toggling again here
    // would undo it.
    if (!mClickOnMouseDown && mBistable)
        Toggle();
    if (alive != nullptr)
        SmartComponent::mouseUp(event);
}

} // namespace JuceTessolyLib
} // namespace Tessoly
