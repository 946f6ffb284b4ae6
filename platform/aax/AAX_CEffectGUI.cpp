/*
 * Ties an editor to its controller and opens or closes it as a window arrives or goes away.
 * Initialize has to come first, because it fetches the effect parameters that the refresh after
 * opening reads. SetViewContainer then drives the derived class's create and delete hooks, and
 * Uninitialize closes a window that is still open.
 */
#include "platform/aax/AAX_CEffectGUI.h"

#include "platform/aax/AAX_IHost.h"
#include "platform/aax/AAX_LiveObjects.h"

AAX_CEffectGUI::AAX_CEffectGUI() { AAX_AddLiveObject(1); }
AAX_CEffectGUI::~AAX_CEffectGUI() { AAX_AddLiveObject(-1); }

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mController = controller;
    mEffectParameters = controller->GetEffectParameters();
    mTransport = controller->GetTransport();
    // Runs after the pointers are set, so the override can already use the getters.
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Closing comes first, so DeleteViewContainer can still reach the controller and parameters.
    if (mViewContainer != nullptr)
        SetViewContainer(nullptr);
    mController = nullptr;
    mEffectParameters = nullptr;
    mTransport = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container != nullptr) {
        // A window replacing an open one closes the old editor first.
        if (mViewContainer != nullptr && mViewContainer != container)
            SetViewContainer(nullptr);
        // Stored before the hook, which can then read it through GetViewContainer.
        mViewContainer = container;
        CreateViewContainer();
        UpdateAllParameters();
    } else if (mViewContainer != nullptr) {
        // The editor is closed while its window still exists, then the window is forgotten.
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::UpdateAllParameters()
{
    if (mEffectParameters == nullptr)
        return;
    int32_t count = 0;
    mEffectParameters->GetNumberOfParameters(&count);
    for (int32_t i = 0; i < count; ++i)
        if (AAX_IParameter* p = mEffectParameters->GetParameterByIndex(i))
            ParameterUpdated(p->Identifier());
}
