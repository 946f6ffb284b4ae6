#include "jucedwrapperlib/src/JucedViewComponent.h"

#include "jucedwrapperlib/src/ParamMidiAssignDialog.h"

#include "basictools/CLog.h"

namespace Tessoly {
namespace JucedWrapperLib {

JucedViewComponent::JucedViewComponent(WrapperLib::IParamManager* paramManager)
    : SmartComponent(kName), mParamManager(paramManager)
{
}

JucedViewComponent::~JucedViewComponent()
{
    if (mMidiAssignDialog != nullptr)
        removeChildComponent(mMidiAssignDialog.get());
    mMidiAssignDialog.reset();
}

void JucedViewComponent::CreateMidiAssignDialog()
{
    if (mMidiAssignDialog != nullptr)
        return;
    mMidiAssignDialog = std::make_unique<ParamMidiAssignDialog>(mParamManager);
    addChildComponent(mMidiAssignDialog.get(), -1);
    mMidiAssignDialog->setAlwaysOnTop(true);
}

ParamMidiAssignDialog* JucedViewComponent::GetMidiAssignDialog() const
{
    ZEM_ASSERT_LOG_ONLY(mMidiAssignDialog != nullptr, "gui", "mMidiAssignDialog != 0");
    return mMidiAssignDialog.get();
}

} // namespace JucedWrapperLib
} // namespace Tessoly
