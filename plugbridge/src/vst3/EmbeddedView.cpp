/*
 * Takes one editor view through adoption, attachment to a native window, regular pumping and
 * release. Attach() and Detach() may alternate for as long as the view is held, and Close() ends
 * the cycle by giving up the view itself. A non-null mFrame is what marks the view as attached, so
 * the failure paths after Detach() in Attach() leave it null.
 */
#include "plugbridge/src/vst3/EmbeddedView.h"

#include "plugbridge/src/vst3/CPlugFrame.h"

#include "basictools/CLog.h"
#include "platform/aax/AAX_IHost.h"

namespace Tessoly::Plugbridge {

using namespace Steinberg;

void EmbeddedView::Adopt(IPlugView* view)
{
    // Going on with the same pointer would release the view in Close() and then store it again.
    if (view == mView)
        return;
    Close();
    mView = view;
}

bool EmbeddedView::Attach(AAX_IViewContainer* container, FIDString platformType)
{
    void* window = container != nullptr ? container->GetPtr() : nullptr;
    // Checked before Detach(), so a call without a usable window leaves an existing attachment in
    // place.
    if (mView == nullptr || window == nullptr)
        return false;
    Detach();
    if (mView->isPlatformTypeSupported(platformType) != kResultTrue) {
        CLog::GetInstance()->Error("gui", "the editor view does not support ", platformType);
        return false;
    }
    mFrame = new CPlugFrame(container);
    mView->setFrame(mFrame);
    if (mView->attached(window, platformType) != kResultOk) {
        CLog::GetInstance()->Error("gui", "the editor view did not attach to the window");
        // The view must drop its frame pointer before the frame's reference is given up.
        mView->setFrame(nullptr);
        mFrame->release();
        mFrame = nullptr;
        return false;
    }
    ViewRect rect{};
    if (mView->getSize(&rect) == kResultOk && rect.right > rect.left && rect.bottom > rect.top) {
        AAX_Point size;
        size.vert = static_cast<float>(rect.bottom - rect.top);
        size.horz = static_cast<float>(rect.right - rect.left);
        container->SetViewSize(size);
    }
    return true;
}

void EmbeddedView::Detach()
{
    if (mFrame == nullptr)
        return;
    if (mView != nullptr) {
        mView->removed();
        mView->setFrame(nullptr);
    }
    mFrame->release();
    mFrame = nullptr;
}

void EmbeddedView::Close()
{
    if (mView == nullptr) {
        Detach();
        return;
    }
    // The frame is kept alive until the view has been released too.
    CPlugFrame* frame = mFrame;
    // Detach() clears mFrame, so the local copy is needed for the last release below.
    if (frame != nullptr) {
        frame->addRef();
        Detach();
    }
    const uint32 left = mView->release();
    mView = nullptr;
    ZEM_ASSERT_LOG_ONLY(left == 0, "fakehost", " mView not released");
    if (frame != nullptr)
        frame->release();
}

bool EmbeddedView::GetSize(float& width, float& height) const
{
    ViewRect rect{};
    if (mView == nullptr || mView->getSize(&rect) != kResultOk)
        return false;
    width = static_cast<float>(rect.right - rect.left);
    height = static_cast<float>(rect.bottom - rect.top);
    return true;
}

void EmbeddedView::Pump()
{
    if (mFrame != nullptr)
        mFrame->Pump();
}

} // namespace Tessoly::Plugbridge
