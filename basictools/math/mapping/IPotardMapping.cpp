/*
 * Takes over the name and defines the virtual destructor through which base pointers delete
 * derived curves.
 */
#include "basictools/math/mapping/IPotardMapping.h"

#include <utility>

namespace Tessoly {
namespace MappingTools {

IPotardMapping::IPotardMapping(std::string name, float order) : mName(std::move(name)), mOrder(order) {}

IPotardMapping::~IPotardMapping() = default;

} // namespace MappingTools
} // namespace Tessoly
