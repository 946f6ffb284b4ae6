#pragma once
// The plug-in's editor as a VST3 host sees it: builds the whole editor from the layout
// description at construction, and on Linux embeds its root component in the host's X11
// window while JUCE's message loop runs on the host's run loop. Reference-counted like an
// SDK object: the host owns it; the edit controller only knows it.
#include "wrapperlib/src/VST3/IBaseView.h"

#include <atomic>
#include <memory>
#include <string>

namespace juce {
class Component;
}

namespace Tessoly {
namespace WrapperLib {
class BaseController;
}
namespace JucedWrapperLib {
namespace DeclarativeUI {
class JucedUIBuilder;
}

class HostRunLoop;
class JucedViewComponent;
class ViewRootComponent;

class JucedBaseView final : public WrapperLib::IBaseView {
public:
    // Starts the GUI runtime for the first view of the process. Exceptions of the
    // construction reach the caller. `controller` may be null (tests).
    static WrapperLib::IBaseView* Create(WrapperLib::BaseController* controller, const Steinberg::ViewRect& rect,
                                         const std::string& layoutFile);
    // Ends the GUI runtime when no view is left.
    static void ReleaseShared();

    // IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // IBaseView
    void OpenMidiAssignDialog(uint32_t paramId, void* context) override;
    void CloseMidiAssignDialog() override;
    void ShowAboutPanel() override;
    void DetachController() override;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // For the tests and the host window: the tree and the build's outcome.
    juce::Component* GetRootComponent() const;
    JucedViewComponent* GetViewComponent() const { return mViewComponent; }
    DeclarativeUI::JucedUIBuilder* GetBuilder() const { return mBuilder.get(); }
    bool BuildSucceeded() const { return mBuildSucceeded; }
    bool IsAttached() const { return mRunLoop != nullptr; }

private:
    JucedBaseView(WrapperLib::BaseController* controller, const Steinberg::ViewRect& rect,
                  const std::string& layoutFile);
    ~JucedBaseView();
    JucedBaseView(const JucedBaseView&) = delete;
    JucedBaseView& operator=(const JucedBaseView&) = delete;

    void Build(const std::string& layoutFile);
    void TakeOffDesktop();
    void DestroyEditor();
    void ReleaseController();

    std::atomic<Steinberg::uint32> mRefCount{1};
    WrapperLib::BaseController* mController; // one reference held, as the SDK's editor views do
    Steinberg::ViewRect mRect;
    Steinberg::IPlugFrame* mFrame = nullptr;
    HostRunLoop* mRunLoop = nullptr;
    std::unique_ptr<ViewRootComponent> mRoot;
    JucedViewComponent* mViewComponent = nullptr; // owned by mRoot
    std::unique_ptr<DeclarativeUI::JucedUIBuilder> mBuilder;
    bool mBuildSucceeded = true;
};

} // namespace JucedWrapperLib
} // namespace Tessoly
