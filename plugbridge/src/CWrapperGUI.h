#pragma once
// The bridge's AAX GUI object: draws nothing itself; it opens the hosted plug-in's own editor in
// the host's window, reports its size and passes the host's GUI timer on.
#include "platform/aax/AAX_CEffectGUI.h"

namespace Tessoly::Plugbridge {

class IFakeHost;

class CWrapperGUI : public AAX_CEffectGUI {
public:
    static AAX_IEffectGUI* Create();

    CWrapperGUI();
    ~CWrapperGUI() override;

    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result TimerWakeup() override;

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    IFakeHost* mFakeHost = nullptr; // not owned; set while a window is open
};

} // namespace Tessoly::Plugbridge
