#pragma once
// Stand-in for the AAX platform: the GUI base a plug-in derives from. It keeps the controller,
// the instance's effect parameters, the transport and the view container of the open window,
// and turns SetViewContainer into CreateViewContainer / DeleteViewContainer.
#include "platform/aax/AAX_IEffectParameters.h"

class AAX_ITransport;

class AAX_CEffectGUI : public AAX_IEffectGUI {
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result Uninitialize() override;
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point*) const override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

protected:
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;

    AAX_IController* GetController() const { return mController; }
    AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_ITransport* Transport() const { return mTransport; }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
    void UpdateAllParameters();

    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_ITransport* mTransport = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
