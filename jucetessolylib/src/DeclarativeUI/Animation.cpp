/*
 * Builds an animation from a layout element and plays it step by step on a timer. Create checks
 * the attributes and the constructor registers the object as a listener of its component and loads
 * the frames. Visibility requests and toggle changes then lead to Start, and each timerCallback
 * paints one step and sets the timer for the next, until Finish applies the visibility wanted
 * last. mTargetVisible and mCurrentStep link these calls: a new request changes the target and
 * rewinds the step, so a reversal in mid-animation takes effect at once.
 */
#include "jucetessolylib/src/DeclarativeUI/Animation.h"

#include "jucetessolylib/src/DeclarativeUI/IToggleState.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutNumbers.h"
#include "jucetessolylib/src/DeclarativeUI/LayoutVocabulary.h"
#include "jucetessolylib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucetessolylib/src/TessolyImageManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>
#include <limits>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

namespace L = Tessoly::Layout;

namespace {

// Where the type errors of Create say they come from.
const char* const kCreateOrigin = "Tessoly::JuceTessolyLib::DeclarativeUI::Animation::Create";
const char* const kFrameSuffix = ".png";
// A timer interval of 0 ms fires at the timer's next tick.
constexpr int kFirstStepIntervalMs = 0;

// "time-ms" and "nb-step": C decimal integers, refused where they do not fit or (the step
// count) would load more frames than an animation may have.
int32_t ReadStepAttribute(const XmlNode* node, const std::string& name, const std::string& title, int64_t highest)
{
    // Not checked for null: Create has already required the attribute.
    const XmlAttribute* attribute = FindAttribute(node, name);
    bool overflow = false;
    const int64_t value = ReadLeadingInteger(attribute->value(), overflow);
    // The lowest value let through is -2147483647. Zero and negative step counts pass too; such an
    // animation loads no frames and finishes on its first tick.
    if (overflow || value > highest || value < -static_cast<int64_t>(std::numeric_limits<int32_t>::max()))
        throw CException("Attribute (" + name + ") out of range for animation " + title + ": " + attribute->value(),
                         __FILE__, __LINE__);
    return static_cast<int32_t>(value);
}

} // namespace

std::unique_ptr<Animation> Animation::Create(const XmlNode* node, const std::string& title, SmartComponent* component,
                                             const ConstantsAndMacros& constants)
{
    // Comes first because the reads further down use these attributes without a null check.
    for (const std::string* name : {&L::kAttrTimeMs, &L::kAttrNbStep, &L::kAttrType})
        RequireAttribute(node, *name);
    if (component == nullptr)
        throw CException("No component to animate for animation " + title, __FILE__, __LINE__);
    CheckUtf8Attributes(node, title);

    const std::string type = FindAttribute(node, L::kAttrType)->value();
    if (type == L::kAnimationOn || type == L::kAnimationOff) {
        if (dynamic_cast<IToggleState*>(component) == nullptr)
            throw CException(component->getName().toStdString() +
                                 " should be a button to have access to type on or off",
                             kCreateOrigin, __LINE__);
    } else if (type != L::kAnimationShow && type != L::kAttrHide) {
        throw CException("Type not known for animation " + title + ". Enabled are show or hide", kCreateOrigin,
                         __LINE__);
    }

    const XmlAttribute* framePath = FindAttribute(node, L::kAttrImgPath);
    const bool reversed = ReadOptionalBoolAttribute(node, L::kAttrReverse, title, false);

    float alphaBegin = kNoFade;
    float alphaEnd = kNoFade;
    // Only the presence of the attribute counts, not its value. A show fades from 0 to 1, every
    // other type from 1 to 0.
    if (FindAttribute(node, L::kAttrAlphaFading) != nullptr) {
        alphaBegin = type == L::kAnimationShow ? 0.0f : 1.0f;
        alphaEnd = type == L::kAnimationShow ? 1.0f : 0.0f;
    }
    // Explicit values override either end on their own. If only one end is set and there is no
    // alpha-fading, the other stays at kNoFade and no fade is played.
    if (const XmlAttribute* begin = FindAttribute(node, L::kAttrAlphaBegin))
        alphaBegin = static_cast<float>(ReadLeadingDouble(begin->value()));
    if (const XmlAttribute* end = FindAttribute(node, L::kAttrAlphaEnd))
        alphaEnd = static_cast<float>(ReadLeadingDouble(end->value()));

    const int32_t durationMs = ReadStepAttribute(node, L::kAttrTimeMs, title, std::numeric_limits<int32_t>::max());
    const int32_t stepCount = ReadStepAttribute(node, L::kAttrNbStep, title, kMaxStepCount);
    return std::make_unique<Animation>(title, component, durationMs, stepCount, type,
                                       framePath ? std::string(framePath->value()) : std::string(),
                                       constants.mCurrentSkin, reversed, alphaBegin, alphaEnd);
}

Animation::Animation(const std::string& title, SmartComponent* component, int32_t durationMs, int32_t stepCount,
                     const std::string& type, const std::string& framePathPrefix, const std::string& skin, bool reverse,
                     float alphaBegin, float alphaEnd)
    : ISmartComponentListener(title), mAnimatedComponent(component), mDurationMs(durationMs), mStepCount(stepCount),
      mReverseFrames(reverse), mAnimationType(type), mFramePathPrefix(framePathPrefix), mAlphaBegin(alphaBegin),
      mAlphaEnd(alphaEnd), mTargetVisible(component == nullptr || component->isVisible())
{
    RegisterSlot(L::kSlotReloadSkin, SignalType::kString, [this](const std::string& skin) { LoadImages(skin); });
    // From here the component calls back into this object, so the destructor has to remove the
    // listener while the component still exists.
    if (component != nullptr)
        component->AddListener(this);
    LoadImages(skin);
}

Animation::~Animation()
{
    // No emission and no tick may reach the animation while it is taken apart.
    DropConnections();
    stopTimer();
    if (SmartComponent* component = mAnimatedComponent.getComponent())
        component->RemoveListener(this);
}

void Animation::LoadImages(const std::string& skin)
{
    // Cleared before the early return, so an animation without a path has an empty list; otherwise
    // the list has exactly one frame per step.
    mFrames.clear();
    if (mFramePathPrefix.empty())
        return;
    TessolyImageManager* images = TessolyImageManager::GetInstance();
    for (int32_t i = 1; i <= mStepCount; ++i) {
        // File numbers start at 1. With 4 steps the reversed order loads 4, 3, 2, 1, so playback
        // itself always runs forward.
        const int32_t number = mReverseFrames ? mStepCount - i + 1 : i;
        mFrames.push_back(images->GetImage(mFramePathPrefix + std::to_string(number) + kFrameSuffix, skin));
    }
}

void Animation::Start()
{
    mCurrentStep = 0;
    stopTimer();
    startTimer(kFirstStepIntervalMs);
}

// Returning true lets the component carry out the change itself; false means it was handled or
// ignored here.
bool Animation::onSmartComponentVisibilityRequest(SmartComponent* component, bool visible)
{
    // The first request passes unanimated and only sets the target that later requests are
    // compared with.
    if (!mFirstRequestSeen) {
        mFirstRequestSeen = true;
        mTargetVisible = visible;
        return true;
    }
    // A repeated request is refused without touching the timer, so a second hide during a fade
    // does not restart it.
    if (visible == mTargetVisible)
        return false;
    mTargetVisible = visible;
    CLog::GetInstance()->Notice("gui", "I'm visible ", visible ? 1 : 0, " :", component->getName().toStdString(),
                                " for animation ", GetName());
    mCurrentStep = 0;
    stopTimer();
    if (visible) {
        // The component's own change: asking it through the smart component would ask us again.
        component->juce::Component::setVisible(true);
        if (mAnimationType == L::kAnimationShow)
            Start();
        else
            component->setAlpha(1.0f);
        return false;
    }
    if (mAnimationType == L::kAttrHide) {
        // The component stays visible while the animation plays; Finish hides it.
        Start();
        return false;
    }
    return true;
}

void Animation::onSmartComponentStateChanged(SmartComponent* component)
{
    const auto* toggle = dynamic_cast<const IToggleState*>(component);
    if (toggle == nullptr)
        return;
    const bool on = toggle->GetToggleState();
    if ((on && mAnimationType == L::kAnimationOn) || (!on && mAnimationType == L::kAnimationOff))
        Start();
}

void Animation::onSmartComponentDeleted(SmartComponent*)
{
    stopTimer();
    // With the pointer cleared, the destructor does not try to remove a listener from a component
    // that is going away.
    mAnimatedComponent = nullptr;
}

float Animation::StepOpacity(int32_t step) const
{
    // One step shows the end of the fade (its position 0 / 0 has no meaning).
    const float t = mStepCount > 1 ? static_cast<float>(step) / static_cast<float>(mStepCount - 1) : 1.0f;
    const float opacity = mAlphaBegin < mAlphaEnd ? mAlphaBegin + t * (mAlphaEnd - mAlphaBegin)
                                                  : 1.0f - (mAlphaEnd + t * (mAlphaBegin - mAlphaEnd));
    // Values from the layout can lie outside 0 to 1 or be infinite; a result that is not finite is
    // shown as opaque.
    return std::isfinite(opacity) ? juce::jlimit(0.0f, 1.0f, opacity) : 1.0f;
}

void Animation::Finish(SmartComponent* component)
{
    mCurrentStep = -1;
    stopTimer();
    // Hides through juce::Component directly, so the request does not come back to this listener.
    if (!mTargetVisible)
        component->juce::Component::setVisible(false);
    component->ReleaseBufferImage();
    component->repaint();
}

void Animation::timerCallback()
{
    SmartComponent* component = mAnimatedComponent.getComponent();
    if (component == nullptr) {
        stopTimer();
        return;
    }
    const int32_t step = mCurrentStep;
    // The tick after the last step ends the animation. A step count of zero or less also ends
    // here, which keeps the division below from dividing by zero.
    if (step < 0 || step >= mStepCount) {
        Finish(component);
        return;
    }
    if (mAlphaBegin >= 0.0f && mAlphaEnd >= 0.0f)
        component->setAlpha(StepOpacity(step));
    if (!mFrames.empty()) {
        // The index is valid because a non-empty list holds mStepCount frames.
        const juce::Image& frame = mFrames[static_cast<std::size_t>(step)];
        if (juce::Graphics* graphics = component->GetBufferGraphics())
            graphics->drawImage(frame, 0, 0, component->getWidth(), component->getHeight(), 0, 0, frame.getWidth(),
                                frame.getHeight());
    }
    component->repaint();
    mCurrentStep = step + 1;
    // Replaces the immediate first interval with the step time: 200 ms over 4 steps gives 50 ms
    // each, and a remainder is dropped.
    startTimer(mDurationMs / mStepCount);
}

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
