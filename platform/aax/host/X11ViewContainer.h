#pragma once
// The test host's editor window: a top-level X11 window offered to the plug-in as an AAX view
// container of the X11 type. It records every size the plug-in asks for, and installs a
// non-fatal X error handler for the process, as hosts do.
#include "platform/aax/AAX_IHost.h"

#include <string>
#include <vector>

namespace Tessoly::AaxTestHost {

class X11ViewContainer : public AAX_IViewContainer {
public:
    X11ViewContainer();
    ~X11ViewContainer() override;
    X11ViewContainer(const X11ViewContainer&) = delete;
    X11ViewContainer& operator=(const X11ViewContainer&) = delete;

    bool IsOpen() const { return mWindow != 0; }
    unsigned long Window() const { return mWindow; }
    // Child windows the plug-in embedded in ours.
    int CountChildren() const;
    const std::vector<AAX_Point>& Sizes() const { return mSizes; }
    // X protocol errors seen by the process since the first container (they are not fatal).
    static int CountXErrors();
    // What the window shows now, as a PNG file; false when it cannot be read or written.
    bool SaveSnapshot(const std::string& path) const;

    int32_t GetType() override { return AAX_eViewContainer_Type_X11; }
    void* GetPtr() override { return reinterpret_cast<void*>(mWindow); }
    AAX_Result SetViewSize(AAX_Point& size) override;

private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
    std::vector<AAX_Point> mSizes;
};

} // namespace Tessoly::AaxTestHost
