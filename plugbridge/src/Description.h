#pragma once
// What the bridge tells the AAX host about itself when the host scans it.
#include "platform/aax/AAX_IDescription.h"

namespace Tessoly::Plugbridge {

// Fills the effect's description; AAX_ERROR_NULL_OBJECT when the host gives no component descriptor.
AAX_Result Plugbridge_GetPlugInDescription(AAX_IEffectDescriptor* effect);
// Declares the algorithm context's fields, the aux output stems, the properties and the process procedure.
void Plugbridge_DescribeAlgorithmComponent(AAX_IComponentDescriptor* component);

} // namespace Tessoly::Plugbridge
