#include "jucedwrapperlib/src/JucedViewComponent.h"

namespace Tessoly {
namespace JucedWrapperLib {

JucedViewComponent::JucedViewComponent(WrapperLib::IParamManager* paramManager)
    : SmartComponent(kName), mParamManager(paramManager)
{
}

JucedViewComponent::~JucedViewComponent() = default;

} // namespace JucedWrapperLib
} // namespace Tessoly
