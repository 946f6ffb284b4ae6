/*
 * Connects the host's window callbacks to the fake host that the parameters object supplies.
 * Creating the view container looks that object up and hands it the container; size and timer
 * calls are forwarded only while the pointer is held, and deleting the container clears it. These
 * callbacks run inside Guarded, so an exception becomes a result code.
 */
#include "plugbridge/src/CWrapperGUI.h"

#include "plugbridge/src/Guarded.h"
#include "plugbridge/src/IFakeHost.h"
#include "plugbridge/src/Plugbridge_Parameters.h"

namespace Tessoly::Plugbridge {

AAX_IEffectGUI* CWrapperGUI::Create()
{
    CLog::GetInstance()->Debug("gui", "create gui aax callback");
    // Guarded yields a result code, but this callback must return a pointer, so a failed
    // construction is turned into null here.
    try {
        return new CWrapperGUI();
    } catch (...) {
        return nullptr;
    }
}

CWrapperGUI::CWrapperGUI() { CLog::GetInstance()->Debug("gui", "CWrapperGUI::CTOR"); }
CWrapperGUI::~CWrapperGUI() { CLog::GetInstance()->Debug("gui", "CWrapperGUI::DTOR"); }

void CWrapperGUI::CreateViewContents() { CLog::GetInstance()->Debug("gui", "CWrapperGUI::CreateViewContents"); }

void CWrapperGUI::CreateViewContainer()
{
    Guarded("CWrapperGUI::CreateViewContainer", [&] {
        CLog::GetInstance()->Debug("gui", "CWrapperGUI::CreateViewContainer");
        // The cast gives null for any other parameters class; the window then stays empty and the
        // later callbacks do nothing.
        auto* parameters = dynamic_cast<Plugbridge_Parameters*>(GetEffectParameters());
        mFakeHost = parameters != nullptr ? parameters->GetFakeHost() : nullptr;
        if (mFakeHost != nullptr)
            mFakeHost->CreateGUI(GetViewContainer());
        return AAX_SUCCESS;
    });
}

void CWrapperGUI::DeleteViewContainer()
{
    Guarded("CWrapperGUI::DeleteViewContainer", [&] {
        CLog::GetInstance()->Debug("gui", "CWrapperGUI::DeleteViewContainer");
        if (mFakeHost != nullptr)
            mFakeHost->CloseEditor();
        mFakeHost = nullptr;
        return AAX_SUCCESS;
    });
}

AAX_Result CWrapperGUI::GetViewSize(AAX_Point* size) const
{
    return Guarded("CWrapperGUI::GetViewSize", [&] {
        CLog::GetInstance()->Debug("gui", "CWrapperGUI::GetViewSize");
        if (mFakeHost != nullptr && size != nullptr) {
            // Starts from the caller's values, so a dimension the fake host leaves alone goes back
            // unchanged.
            float width = size->horz, height = size->vert;
            mFakeHost->GetViewSize(width, height);
            size->horz = width;
            size->vert = height;
        }
        return AAX_SUCCESS;
    });
}

AAX_Result CWrapperGUI::TimerWakeup()
{
    return Guarded("CWrapperGUI::TimerWakeup",
                   [&] { return mFakeHost != nullptr ? mFakeHost->TimerWakeup() : AAX_SUCCESS; });
}

} // namespace Tessoly::Plugbridge
