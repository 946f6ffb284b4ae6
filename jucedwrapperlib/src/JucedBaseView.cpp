/*
 * Builds the plug-in editor while the view is constructed, then moves the finished component tree
 * onto and off the host's X11 window as the host attaches and removes the view. The host must call
 * setFrame() before attached(), because the frame supplies the run loop that drives JUCE. The root
 * component outlives each attachment and even the editor itself, so size queries still have an
 * answer after the controller has gone. Destruction runs in a strict order: run loop, builder,
 * component tree, controller reference, then the shared GUI runtime. Entry points that touch the
 * components catch exceptions and log them, so that they do not unwind into the host.
 */
#include "jucedwrapperlib/src/JucedBaseView.h"

#include "jucedwrapperlib/src/GuiRuntime.h"
#include "jucedwrapperlib/src/HostRunLoop.h"
#include "jucedwrapperlib/src/JucedUIBuilder.h"
#include "jucedwrapperlib/src/JucedViewComponent.h"
#include "jucedwrapperlib/src/ParamMidiAssignDialog.h"

#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <exception>

using namespace Steinberg;

namespace Tessoly {
namespace JucedWrapperLib {

using WrapperLib::BaseController;
using WrapperLib::IBaseView;

// The component the host window shows: the view's size, the built editor at its top left.
class ViewRootComponent final : public JuceTessolyLib::DeclarativeUI::SmartComponent {
public:
    static constexpr const char* kName = "JUCE_BASE_VIEW";

    ViewRootComponent() : SmartComponent(kName) {}
    void paint(juce::Graphics& g) override
    {
        // attached() declares the root opaque, and an opaque JUCE component has to paint its whole
        // area. This fill also covers whatever the built editor leaves free when the host makes
        // the root larger.
        g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    }
};

namespace {

// The editor's debug flags: strict parameter names, no component debugging.
constexpr int kEditorDebugFlags = 2;

// An empty name falls back to the module's own file name, so a module called Synth.so looks for
// Synth_gui.xml. When the search fails the result is an empty path, not an exception, and Build()
// hands that path on to the builder.
std::string FindLayout(const std::string& layoutFile)
{
    const std::string name =
        layoutFile.empty() ? RemoveExtension(GetFileName(GetModulePath())) + "_gui.xml" : layoutFile;
    std::string path;
    if (!Resources::GetInstance()->FindFile(name, path)) {
        CLog::GetInstance()->Error("description", "[XML] File not found ", name);
        return std::string();
    }
    return path;
}

} // namespace

// The runtime has to start before the constructor creates any JUCE component. If the constructor
// throws, the destructor never runs, so the catch block gives the runtime back in its place before
// passing the exception on.
IBaseView* JucedBaseView::Create(BaseController* controller, const ViewRect& rect, const std::string& layoutFile)
{
    GuiRuntime::StartIfFirst();
    try {
        return new JucedBaseView(controller, rect, layoutFile);
    } catch (...) {
        GuiRuntime::ReleaseIfLast();
        throw;
    }
}

void JucedBaseView::ReleaseShared() { GuiRuntime::ReleaseIfLast(); }

JucedBaseView::JucedBaseView(BaseController* controller, const ViewRect& rect, const std::string& layoutFile)
    : mController(controller), mRect(rect), mRoot(std::make_unique<ViewRootComponent>())
{
    // This reference is given back by ReleaseController(), either from the destructor or earlier
    // from DetachController().
    if (mController != nullptr)
        mController->addRef();
    mViewComponent = new JucedViewComponent(mController);
    mBuilder = std::make_unique<DeclarativeUI::JucedUIBuilder>(
        mController != nullptr ? mController->GetPresetManager() : nullptr, mViewComponent, mController, mController);
    CLog::GetInstance()->Notice("gui", "CTOR JucedBaseView");
    mRoot->AddChild(mViewComponent);
    Build(layoutFile);
    // The size comes from the built view component, so it can be read only after Build(). The
    // rectangle given by the caller does not set it.
    mRoot->setBounds(0, 0, mViewComponent->getWidth(), mViewComponent->getHeight());
    mRoot->addAndMakeVisible(mViewComponent);
    mViewComponent->toFront(false);
    mViewComponent->CreateMidiAssignDialog();
    // Registration comes last, so a construction that throws earlier leaves no half-built view in
    // the runtime's list.
    GuiRuntime::AddView(this);
}

// The run loop is detached first, so that no host callback drives JUCE while the tree is being
// taken down. The root is reset by hand because members are otherwise destroyed after this body,
// which would be after ReleaseShared(). editorDestroyed() is skipped when DetachController() has
// already cleared the controller.
JucedBaseView::~JucedBaseView()
{
    CLog::GetInstance()->Notice("gui", "DTOR JucedBaseView");
    GuiRuntime::RemoveView(this);
    if (mRunLoop != nullptr) {
        mRunLoop->Detach();
        mRunLoop = nullptr;
    }
    DestroyEditor();
    mRoot.reset();
    if (mController != nullptr) {
        mController->editorDestroyed(this);
        ReleaseController();
    }
    ReleaseShared();
}

// A failed build does not stop construction. The result is only remembered, and attached() then
// keeps the root hidden.
void JucedBaseView::Build(const std::string& layoutFile)
{
    const std::string path = FindLayout(layoutFile);
    mBuilder->SetDebugFlags(kEditorDebugFlags);
    mBuildSucceeded = mBuilder->BuildUI(path);
}

void JucedBaseView::DestroyEditor()
{
    // The builder first: its tooltip managers stop listening to the widgets.
    mBuilder.reset();
    // A second call ends here, since the first one cleared mViewComponent. That happens when the
    // destructor runs after DetachController().
    if (mRoot == nullptr || mViewComponent == nullptr)
        return;
    TakeOffDesktop();
    // The root owns the built tree: an empty root of the same size replaces it.
    const juce::Rectangle<int> bounds = mRoot->getBounds();
    // The pointer is cleared before the old root is destroyed, because the component it points to
    // dies with that root. The new root is not put on the desktop, so an attached window
    // disappears with the editor.
    mViewComponent = nullptr;
    mRoot = std::make_unique<ViewRootComponent>();
    mRoot->setBounds(bounds);
}

void JucedBaseView::TakeOffDesktop()
{
    if (mRoot != nullptr && mRoot->isOnDesktop())
        mRoot->removeFromDesktop();
}

void JucedBaseView::ReleaseController()
{
    // The member is cleared before the release, so code reached from release() already finds no
    // controller here, and a second call does nothing.
    BaseController* controller = mController;
    mController = nullptr;
    if (controller != nullptr)
        controller->release();
}

juce::Component* JucedBaseView::GetRootComponent() const { return mRoot.get(); }

tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

// Success means that the root is embedded, not that there is something to see: after a failed
// build or a detached controller the root stays hidden and the result is still kResultOk.
tresult PLUGIN_API JucedBaseView::attached(void* parent, FIDString type)
{
    CLog::GetInstance()->Notice("gui", "In : ", "JucedBaseView::attached");
    try {
        if (parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) {
            CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error when attaching window ",
                                       "the editor embeds only in an X11 window (", type != nullptr ? type : "null",
                                       ")");
            return kResultFalse;
        }
        // A run loop left from an earlier attach without removed() is kept, so the descriptors are
        // not registered twice. Without one the view refuses to attach, because nothing would
        // deliver JUCE's messages.
        if (mRunLoop == nullptr)
            mRunLoop = HostRunLoop::AttachTo(mFrame);
        if (mRunLoop == nullptr)
            return kResultFalse;

        // Taking the root down first lets a repeated attach move it to the new parent window.
        TakeOffDesktop();
        mRoot->setOpaque(true);
        // The root stays hidden until the parameters have been announced, so the editor does not
        // first appear with outdated values. The style flags of 0 in the next call ask for a plain
        // window without title bar or border.
        mRoot->setVisible(false);
        mRoot->addToDesktop(0, parent);

        ZEM_ASSERT_LOG_ONLY(mController != nullptr, "gui");
        if (mController != nullptr) {
            mController->NotifyAllVstParams();
            mController->NotifyAllInternalParams();
            mController->editorAttached(nullptr);
        }
        if (mViewComponent != nullptr)
            mViewComponent->setVisible(true);
        mRoot->setVisible(mBuildSucceeded && mViewComponent != nullptr);
        CLog::GetInstance()->Notice("gui", "Out : ", "JucedBaseView::attached");
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error when attaching window ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error when attaching window ", "unknown error");
    }
    return kResultFalse;
}

// Only the window and the run loop go. The built tree and the controller reference stay, so a
// later attached() can show the same editor without building it again.
tresult PLUGIN_API JucedBaseView::removed()
{
    CLog::GetInstance()->Notice("gui", "JucedBaseView::removed()");
    try {
        // On X11 our child window must not outlive the host's window it lives in.
        TakeOffDesktop();
        if (mRunLoop != nullptr) {
            mRunLoop->Detach();
            mRunLoop = nullptr;
        }
        if (mController != nullptr)
            mController->editorRemoved(nullptr);
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error when removing window ", e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, " error when removing window ", "unknown error");
    }
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::onWheel(float) { return kResultFalse; }

tresult PLUGIN_API JucedBaseView::onKeyDown(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API JucedBaseView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult PLUGIN_API JucedBaseView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    *size = ViewRect(0, 0, mRoot->getWidth(), mRoot->getHeight());
    return kResultOk;
}

// Only the extent of the rectangle is used: left 10, top 20, right 810, bottom 620 gives a root of
// 800 by 600. The built editor inside is not resized.
tresult PLUGIN_API JucedBaseView::onSize(ViewRect* newSize)
{
    CLog::GetInstance()->Debug("gui", "JucedBaseView::onSize()");
    if (newSize == nullptr)
        return kInvalidArgument;
    try {
        mRoot->setSize(newSize->getWidth(), newSize->getHeight());
        return kResultOk;
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "unknown error");
    }
    return kResultFalse;
}

tresult PLUGIN_API JucedBaseView::onFocus(TBool) { return kResultOk; }

// The bare pointer is kept without taking a reference, and it is read only when attached() needs a
// run loop.
tresult PLUGIN_API JucedBaseView::setFrame(IPlugFrame* frame)
{
    mFrame = frame;
    return kResultOk;
}

tresult PLUGIN_API JucedBaseView::canResize() { return kResultTrue; }

tresult PLUGIN_API JucedBaseView::checkSizeConstraint(ViewRect* rect)
{
    // Any size is accepted: the built editor stays at the top left of a larger root.
    return rect != nullptr ? kResultTrue : kInvalidArgument;
}

namespace {

// Whether `context` is a component of the tree under `root`; only addresses are compared, so a
// stale pointer is never followed.
juce::Component* FindInTree(juce::Component& root, const void* context)
{
    // The search goes depth first and tests a child before its descendants. The root itself is not
    // tested, and a null context matches nothing.
    for (juce::Component* child : root.getChildren()) {
        if (static_cast<const void*>(child) == context)
            return child;
        if (juce::Component* found = FindInTree(*child, context))
            return found;
    }
    return nullptr;
}

} // namespace

void JucedBaseView::OpenMidiAssignDialog(uint32_t paramId, void* context)
{
    try {
        if (mViewComponent == nullptr)
            return;
        ParamMidiAssignDialog* dialog = mViewComponent->GetMidiAssignDialog();
        if (dialog == nullptr)
            return;
        // The controllers give their widget, a SmartComponent, as the context.
        auto* smart = static_cast<JuceTessolyLib::DeclarativeUI::SmartComponent*>(context);
        // The context must be converted through SmartComponent, since a base class pointer may
        // have a different address from the object. Comparing the raw context with the tree's
        // Component pointers could then miss the widget.
        juce::Component* widget = FindInTree(*mViewComponent, static_cast<juce::Component*>(smart));
        // The dialog takes over the parameter even when the widget is missing or disabled. Only
        // placing and showing it are skipped then, so a dialog already open stays where it is with
        // the new parameter.
        dialog->SetParameter(static_cast<int32_t>(paramId));
        dialog->Refresh();
        if (widget == nullptr || !widget->isEnabled())
            return;
        dialog->PlaceNextToComponent(widget);
        dialog->setVisible(true);
        dialog->toFront(false);
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "unknown error");
    }
}

void JucedBaseView::CloseMidiAssignDialog()
{
    try {
        if (mViewComponent != nullptr)
            if (ParamMidiAssignDialog* dialog = mViewComponent->GetMidiAssignDialog())
                dialog->setVisible(false);
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "error when closing the MIDI-learn dialog");
    }
}

void JucedBaseView::ShowAboutPanel()
{
    try {
        if (mBuilder != nullptr)
            mBuilder->ShowAboutPanel();
    } catch (const std::exception& e) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, e.what());
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "unknown error");
    }
}

void JucedBaseView::DetachController()
{
    // The controller is ending: the parameter controllers of the built editor must stop
    // listening while its parameters still exist.
    try {
        // The view itself lives on until the host releases it. A failure here is caught so that
        // the controller reference is still given back below.
        DestroyEditor();
    } catch (...) {
        CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "error when destroying the editor");
    }
    ReleaseController();
}

tresult PLUGIN_API JucedBaseView::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // Both interfaces answer with the same IPlugView pointer, and each successful query adds a
    // reference the caller must release.
    if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        addRef();
        *obj = static_cast<IPlugView*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API JucedBaseView::addRef() { return ++mRefCount; }

uint32 PLUGIN_API JucedBaseView::release()
{
    // The count is copied because the object, and mRefCount with it, is gone after the delete. The
    // decrement is atomic, so only one caller can see zero.
    const uint32 left = --mRefCount;
    if (left == 0) {
        try {
            delete this;
        } catch (...) {
            CLog::GetInstance()->Error("view", ZEM_LOG_LOCATION, "error when destroying the view");
        }
    }
    return left;
}

} // namespace JucedWrapperLib
} // namespace Tessoly
