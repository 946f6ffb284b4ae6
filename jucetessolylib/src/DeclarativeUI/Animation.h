#pragma once
// A short animation of one component: a fade of its opacity, image frames drawn in place of its
// own painting, or both. A "show" or "hide" animation intercepts the component's visibility
// requests, refuses them and performs them itself (at the start of a show, at the end of a
// hide); an "on" or "off" animation plays when a toggle component changes to that state.
// Everything runs on the JUCE message thread.
#include "jucetessolylib/src/DeclarativeUI/ConstantsAndMacros.h"
#include "jucetessolylib/src/DeclarativeUI/Signals.h"
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/xml_tools.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly::JuceTessolyLib::DeclarativeUI {

class Animation : public ISmartComponentListener, public Slots, private juce::Timer {
public:
    // Most steps (and frames) an animation of the layout may have.
    static constexpr int32_t kMaxStepCount = 1000;
    // Opacities of a fade that are not set.
    static constexpr float kNoFade = -1.0f;

    // From an "animation" element of the layout's actions, for `component` (its "component"
    // attribute, looked up by the builder). The caller owns the result. Throws CException for a
    // missing "time-ms", "nb-step" or "type", an unknown type, "on"/"off" on a component without
    // a toggle state, a "reverse" other than "0"/"1", or a step count beyond kMaxStepCount.
    static std::unique_ptr<Animation> Create(const XmlNode* node, const std::string& title, SmartComponent* component,
                                             const ConstantsAndMacros& constants);

    Animation(const std::string& title, SmartComponent* component, int32_t durationMs, int32_t stepCount,
              const std::string& type, const std::string& framePathPrefix, const std::string& skin, bool reverse,
              float alphaBegin, float alphaEnd);
    ~Animation() override;

    // Reloads the frames for `skin` ("ReloadSkin" slot): prefix + number + ".png", one per step.
    void LoadImages(const std::string& skin);

    // ---- ISmartComponentListener ----
    void onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) override {}
    void onSmartComponentStateChanged(SmartComponent* component) override;
    bool onSmartComponentVisibilityRequest(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    // One step of the running animation (the timer's callback).
    void timerCallback() override;

    SmartComponent* GetAnimatedComponent() const { return mAnimatedComponent.getComponent(); }
    int32_t GetDurationMs() const { return mDurationMs; }
    int32_t GetStepCount() const { return mStepCount; }
    bool IsReversed() const { return mReverseFrames; }
    const std::string& GetType() const { return mAnimationType; }
    const std::string& GetFramePathPrefix() const { return mFramePathPrefix; }
    const std::vector<juce::Image>& GetFrames() const { return mFrames; }
    float GetAlphaBegin() const { return mAlphaBegin; }
    float GetAlphaEnd() const { return mAlphaEnd; }
    // The next step to play; -1 while idle.
    int32_t GetCurrentStep() const { return mCurrentStep; }
    bool IsRunning() const { return isTimerRunning(); }

private:
    void Start();
    void Finish(SmartComponent* component);
    float StepOpacity(int32_t step) const;

    juce::Component::SafePointer<SmartComponent> mAnimatedComponent;
    int32_t mDurationMs;
    int32_t mStepCount;
    bool mReverseFrames;
    std::string mAnimationType;
    std::string mFramePathPrefix;
    std::vector<juce::Image> mFrames;
    float mAlphaBegin;
    float mAlphaEnd;
    bool mFirstRequestSeen = false;
    int32_t mCurrentStep = -1;
    // Visibility of the last request; until one comes, the component's own when created.
    bool mTargetVisible;
};

} // namespace Tessoly::JuceTessolyLib::DeclarativeUI
