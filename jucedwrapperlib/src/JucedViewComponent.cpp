#include "jucedwrapperlib/src/JucedViewComponent.h"

namespace Tessoly {
namespace JucedWrapperLib {

JucedViewComponent::JucedViewComponent(WrapperLib::IParamManager* paramManager)
    : mParamManager(paramManager)
{
    setName(kName);
}

JucedViewComponent::~JucedViewComponent()
{
    deleteAllChildren();
}

} // namespace JucedWrapperLib
} // namespace Tessoly
