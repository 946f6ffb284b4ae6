#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/TColour.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include "basictools/CLog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <thread>

extern char** environ;

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace {
constexpr const char* kGui = "gui";
constexpr const char* kGuiEvent = "gui_event";
constexpr const char* kDescription = "description";
// JUCE's dark grey at alpha 0.83.
const juce::Colour kDefaultDisabledColour = juce::Colours::darkgrey.withAlpha(0.83f);
const juce::Colour kTransparentWhite(0x00ffffffu);
constexpr float kDefaultFontHeight = 15.0f;
constexpr float kBorderThickness = 1.0f;
const char* const kDebugRootName = "RootWindow";
const char* const kNameProperty = "name";

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Only web addresses reach the browser, and never through a shell.
bool IsBrowsableUrl(const std::string& url)
{
    const size_t schemeLength = StartsWithNoCase(url, "http://") ? 7 : StartsWithNoCase(url, "https://") ? 8 : 0;
    if (schemeLength == 0 || url.size() == schemeLength)
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == ' ';
    });
}

// Starts "xdg-open <url>" as an argument vector and reaps it on a thread of its own.
void LaunchBrowser(const std::string& url)
{
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        CLog::GetInstance()->Error(kGui, "could not start xdg-open for ", url);
        return;
    }
    std::thread([pid]() noexcept {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}
} // namespace

// ---- construction and destruction --------------------------------------------------------

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(juce::String::fromUTF8(name.c_str())), mDisabledColour(kDefaultDisabledColour),
      mBackgroundColour(kTransparentWhite), mForegroundColour(kTransparentWhite),
      mHoverColour(TColour::GetInstance()->GetColour(Layout::kColourScHover)), mFont(kDefaultFontHeight),
      mJustification(juce::Justification::centred),
      mTextColour(TColour::GetInstance()->GetColour(Layout::kColourScDefaultText))
{
    setRepaintsOnMouseActivity(true);
    RegisterSignalsAndSlots();
}

SmartComponent::~SmartComponent()
{
    // No emission may reach this object's slots while it comes apart.
    DropConnections();
    NotifyListeners([this](ISmartComponentListener* listener) { listener->onSmartComponentDeleted(this); });
    mListeners.clear();
}

void SmartComponent::RegisterSignalsAndSlots()
{
    RegisterSignal(Layout::kSignalComponentChanged, SignalType::kString, &mComponentChangedSignal);
    RegisterSignal(Layout::kSignalMouseDown, SignalType::kString, &mMouseDownSignal);
    RegisterSlot(Layout::kSlotReloadSkin, SignalType::kString, [this](const std::string& skin) { ReloadSkin(skin); });
    RegisterSlot(Layout::kSlotUpdateOnColorChanged, SignalType::kVoid, [this]() { UpdateOnColorChanged(); });
    RegisterSlot(Layout::kSlotSetText, SignalType::kString, [this](const std::string& text) {
        mText = text;
        repaint();
    });
    RegisterSlot(Layout::kSlotOpenComponent, SignalType::kString,
                 [this](const std::string& argument) { OpenComponent(argument); });
    RegisterSlot(Layout::kSlotCloseComponent, SignalType::kString,
                 [this](const std::string& argument) { CloseComponent(argument); });
    RegisterSlot(Layout::kSlotOpenOrClose, SignalType::kInt, [this](int value) { OpenOrClose(value); });
}

// ---- children -----------------------------------------------------------------------------

bool SmartComponent::AddChild(SmartComponent* child)
{
    if (child == nullptr || child == this)
        return false;
    const std::string name = child->getName().toStdString();
    mLastAddedChildName = name;
    const auto stored = mChildren.find(name);
    if (stored != mChildren.end() && stored->second.get() == child)
        return false; // handed over twice: it is ours already
    std::unique_ptr<SmartComponent> owned(child);
    if (stored != mChildren.end()) {
        CLog::GetInstance()->Error(kGui, "Child ", name, " already exists in component ", getName().toStdString(),
                                   ": the new one is deleted");
        return false; // `owned` deletes the refused child and its subtree
    }
    mChildren.emplace(name, std::move(owned));
    return true;
}

SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive)
{
    const auto found = mChildren.find(name);
    if (found != mChildren.end())
        return found->second.get();
    if (recursive)
        for (auto& [childName, child] : mChildren)
            if (SmartComponent* result = child->FindChild(name, true))
                return result;
    CLog::GetInstance()->Info(kGui, "Child ", name, " not found for component ", getName().toStdString());
    return nullptr;
}

SmartComponent* SmartComponent::GetLastAddedChild() { return FindChild(mLastAddedChildName, false); }

// ---- listeners ----------------------------------------------------------------------------

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    CLog::GetInstance()->Debug(kGui, "Add Listeners for widget ", getName().toStdString(), " : ", listener->GetName());
    mListeners.insert(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    if (mListeners.count(listener) == 0)
        return;
    CLog::GetInstance()->Debug(kGui, "Remove Listeners for widget ", getName().toStdString(), " : ",
                               listener->GetName());
    mListeners.erase(listener);
}

// ---- mouse --------------------------------------------------------------------------------

std::string SmartComponent::DescribeEvent(const char* word, const juce::MouseEvent& event) const
{
    return word + DescribeBounds(event.x, event.y) + " on component " + getName().toStdString();
}

void SmartComponent::mouseMove(const juce::MouseEvent& event)
{
    CLog::GetInstance()->Info(kGuiEvent, DescribeEvent("Move ", event));
    if ((mDebugFlags & kDebugLook) != 0)
        if (juce::Component* top = getTopLevelComponent())
            top->setName(juce::String::fromUTF8(DescribeBounds(event.x, event.y).c_str()));
}

void SmartComponent::mouseEnter(const juce::MouseEvent& event)
{
    CLog::GetInstance()->Info(kGuiEvent, DescribeEvent("Enter ", event));
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseEnter(this, event); });
}

void SmartComponent::mouseExit(const juce::MouseEvent& event)
{
    CLog::GetInstance()->Info(kGuiEvent, DescribeEvent("Exit ", event));
    NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseExit(this, event); });
}

void SmartComponent::mouseDown(const juce::MouseEvent& event)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    mMouseDownSignal(getName().toStdString());
    if (alive == nullptr)
        return;
    const int level = (mDebugFlags & kDebugLook) != 0 ? CLog::kNotice : CLog::kInfo;
    CLog::GetInstance()->LogArgs(kGuiEvent, level, DescribeEvent("Down ", event),
                                 " - BgImage = ", mBackgroundImage.mPath);
    if (!isEnabled())
        return;
    if (!mUrl.empty())
        OpenUrl();
    if (mClickOnMouseDown)
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, event); });
}

void SmartComponent::mouseDrag(const juce::MouseEvent& event)
{
    CLog::GetInstance()->Info(kGuiEvent, DescribeEvent("Drag ", event));
    if (isEnabled())
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, event); });
}

void SmartComponent::mouseUp(const juce::MouseEvent& event)
{
    CLog::GetInstance()->Info(kGuiEvent, DescribeEvent("Up ", event));
    if (!isEnabled())
        return;
    juce::Component::SafePointer<juce::Component> alive(this);
    if (!mClickOnMouseDown)
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentClicked(this, event); });
    if (alive != nullptr)
        NotifyListeners([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, event); });
}

void SmartComponent::OpenUrl() const
{
    if (!IsBrowsableUrl(mUrl)) {
        CLog::GetInstance()->Warning(kGui, "url ignored, only http and https addresses are opened: ", mUrl,
                                     " on component ", getName().toStdString());
        return;
    }
    LaunchUrl(mUrl);
}

void SmartComponent::LaunchUrl(const std::string& url) const { LaunchBrowser(url); }

// ---- visibility and the open/close operations ---------------------------------------------

void SmartComponent::setVisible(bool shouldBeVisible)
{
    juce::Component::SafePointer<juce::Component> alive(this);
    bool granted = true;
    NotifyListeners([&](ISmartComponentListener* l) {
        granted = l->onSmartComponentVisibilityRequest(this, shouldBeVisible) && granted;
    });
    if (!granted || alive == nullptr)
        return;
    juce::Component::setVisible(shouldBeVisible);
    repaint();
}

int32_t SmartComponent::OpenComponent(const std::string&)
{
    SmartComponent::setVisible(true);
    return 0;
}

void SmartComponent::CloseComponent(const std::string&) { SmartComponent::setVisible(false); }

void SmartComponent::OpenOrClose(int32_t value)
{
    if (value > 0)
        OpenComponent(std::string());
    else
        CloseComponent(std::string());
}

// ---- painting -----------------------------------------------------------------------------

juce::Rectangle<int> SmartComponent::GetTextBox() const
{
    const int width = mTextWidth > 0 ? mTextWidth : getWidth() - mTextX;
    const int height = mTextHeight > 0 ? mTextHeight : getHeight() - mTextY;
    return {mTextX, mTextY, width, height};
}

void SmartComponent::paint(juce::Graphics& g)
{
    if (HasBufferImage()) {
        g.drawImage(*mBufferImage, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
        return;
    }
    g.fillAll(mBackgroundColour);
    // The image first: asking whether the pointer is over is a round trip to the display.
    const bool hovered = mHoverImage.mImage.isValid() && isMouseOver(false);
    const juce::Image& image = hovered ? mHoverImage.mImage : mBackgroundImage.mImage;
    if (image.isValid())
        g.drawImage(image, getLocalBounds().toFloat());
    if (mDrawBorder)
        g.drawRect(getLocalBounds().toFloat(), kBorderThickness);
    if ((mDebugFlags & kDebugLook) != 0 && getName() == kDebugRootName) {
        g.drawRect(getLocalBounds().toFloat(), kBorderThickness);
        g.drawFittedText(getName(), getLocalBounds(), juce::Justification::centred, 1, 1.0f);
    }
    if (!mText.empty() && mTextDisplay) {
        g.setColour(mTextColour);
        g.setFont(mFont);
        const std::string text = mTextCase == kTextCaseUpper ? ToUpperAscii(mText) : mText;
        g.drawText(juce::String::fromUTF8(text.c_str()), GetTextBox(), mJustification, false);
    }
    g.fillAll(mForegroundColour);
}

// ---- images -------------------------------------------------------------------------------

void ReloadImage(SkinnedImage& image, const std::string& skin)
{
    if (image.mPath.empty()) {
        if (skin.empty())
            image.mImage = juce::Image();
        return;
    }
    const bool hadImage = image.mImage.isValid();
    const int oldWidth = image.mImage.getWidth();
    const int oldHeight = image.mImage.getHeight();
    juce::Image loaded = TessolyImageManager::GetInstance()->GetImage(image.mPath, skin);
    if (hadImage && loaded.isValid())
        image.mImage = loaded.rescaled(oldWidth, oldHeight, juce::Graphics::mediumResamplingQuality);
    else
        image.mImage = loaded;
}

void SmartComponent::ReloadSkin(const std::string& skin)
{
    ReloadImage(mBackgroundImage, skin);
    ReloadImage(mHoverImage, skin);
    repaint();
}

void SmartComponent::SetBackgroundImagePath(const std::string& path, const std::string& skin)
{
    mBackgroundImage.mPath = path;
    ReloadSkin(skin);
}

void SmartComponent::SetHoverImagePath(const std::string& path, const std::string& skin)
{
    mHoverImage.mPath = path;
    ReloadSkin(skin);
}

// ---- offscreen drawing --------------------------------------------------------------------

void SmartComponent::CreateBufferImage()
{
    mBufferGraphics.reset();
    mBufferImage =
        std::make_unique<juce::Image>(juce::Image::ARGB, std::max(1, getWidth()), std::max(1, getHeight()), true);
    mBufferGraphics = std::make_unique<juce::Graphics>(*mBufferImage);
}

juce::Graphics* SmartComponent::GetBufferGraphics()
{
    CreateBufferImage();
    return mBufferGraphics.get();
}

void SmartComponent::ReleaseBufferImage()
{
    mBufferGraphics.reset();
    mBufferImage.reset();
}

// ---- geometry -----------------------------------------------------------------------------

bool SmartComponent::IsInBounds(int x, int y) const
{
    return x >= getX() && x <= getRight() && y >= getY() && y <= getBottom();
}

std::string SmartComponent::DescribeBounds(int x, int y) const
{
    std::string text = "Component " + getName().toStdString() + " (x:" + std::to_string(x) + ",y:" + std::to_string(y) +
                       ")" + "(w:" + std::to_string(getWidth()) + ",h:" + std::to_string(getHeight()) + ")";
    if (const juce::Component* parent = getParentComponent())
        text += " Parent " + parent->getName().toStdString() + " (w:" + std::to_string(parent->getWidth()) +
                ",h:" + std::to_string(parent->getHeight()) + ")";
    return text;
}

// ---- plain setters that repaint -----------------------------------------------------------

void SmartComponent::SetText(const std::string& text)
{
    if (text == mText)
        return;
    mText = text;
    repaint();
}

void SmartComponent::SetFont(const juce::Font& font)
{
    mFont = font;
    repaint();
}

void SmartComponent::SetTextColour(juce::Colour colour)
{
    mTextColour = colour;
    repaint();
}

void SmartComponent::SetTextDisplay(bool display)
{
    mTextDisplay = display;
    repaint();
}

void SmartComponent::SetTextX(int x)
{
    mTextX = x;
    repaint();
}

void SmartComponent::SetTextY(int y)
{
    mTextY = y;
    repaint();
}

void SmartComponent::SetTextWidth(int width)
{
    mTextWidth = width;
    repaint();
}

void SmartComponent::SetTextHeight(int height)
{
    mTextHeight = height;
    repaint();
}

void SmartComponent::SetTextCase(int textCase)
{
    mTextCase = textCase;
    repaint();
}

// ---- state --------------------------------------------------------------------------------

StateProperties SmartComponent::GetState() { return {{kNameProperty, getName().toStdString()}}; }

bool SmartComponent::SetState(const StateProperties& properties)
{
    const auto found = properties.find(kNameProperty);
    if (found == properties.end()) {
        CLog::GetInstance()->Error(kDescription, "could not find smart component's name in properties");
        return false;
    }
    setName(juce::String::fromUTF8(found->second.c_str()));
    return true;
}

// ---- table of components ------------------------------------------------------------------

SmartComponentTable::SmartComponentTable() : ISmartComponentListener("SmartComponentTable") {}

SmartComponentTable::~SmartComponentTable() { Clear(); }

bool SmartComponentTable::Add(SmartComponent* component)
{
    if (component == nullptr || mNameOf.count(component) != 0)
        return false;
    const std::string name = component->getName().toStdString();
    if (!mByName.emplace(name, component).second)
        return false;
    mNameOf.emplace(component, name);
    component->AddListener(this);
    return true;
}

SmartComponent* SmartComponentTable::Find(const std::string& name) const
{
    const auto found = mByName.find(name);
    return found == mByName.end() ? nullptr : found->second;
}

void SmartComponentTable::Remove(SmartComponent* component)
{
    const auto found = mNameOf.find(component);
    if (found == mNameOf.end())
        return;
    component->RemoveListener(this);
    mByName.erase(found->second);
    mNameOf.erase(found);
}

void SmartComponentTable::Clear()
{
    for (auto& [component, name] : mNameOf)
        component->RemoveListener(this);
    mNameOf.clear();
    mByName.clear();
}

void SmartComponentTable::onSmartComponentDeleted(SmartComponent* component)
{
    const auto found = mNameOf.find(component);
    if (found == mNameOf.end())
        return;
    mByName.erase(found->second);
    mNameOf.erase(found);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
