#pragma once
// The hosted plug-in's editor view inside an AAX view container. The frame (with its run loop)
// is set before the view attaches; taking it down runs in reverse — removed, then the frame is
// taken away — and the reference-counted frame is released last, so it outlives both calls.
#include "pluginterfaces/gui/iplugview.h"

class AAX_IViewContainer;

namespace Tessoly::Plugbridge {

class CPlugFrame;

class EmbeddedView {
public:
    EmbeddedView() = default;
    ~EmbeddedView() { Close(); }
    EmbeddedView(const EmbeddedView&) = delete;
    EmbeddedView& operator=(const EmbeddedView&) = delete;

    // Takes over one reference of the view (null: nothing).
    void Adopt(Steinberg::IPlugView* view);
    bool HasView() const { return mView != nullptr; }
    bool IsAttached() const { return mFrame != nullptr; }

    // Attaches the view to the container's native window of the given platform type; a view
    // attached elsewhere is detached first. False (and detached) when the view refuses.
    bool Attach(AAX_IViewContainer* container, Steinberg::FIDString platformType);
    void Detach();
    // Detaches and releases the view.
    void Close();

    bool GetSize(float& width, float& height) const;
    // The host's GUI tick: runs the view's run-loop handlers.
    void Pump();
    CPlugFrame* Frame() const { return mFrame; }

private:
    Steinberg::IPlugView* mView = nullptr;
    CPlugFrame* mFrame = nullptr;
};

} // namespace Tessoly::Plugbridge
