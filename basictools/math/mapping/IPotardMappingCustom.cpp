#include "basictools/math/mapping/IPotardMappingCustom.h"

namespace Orvessa::MappingTools {

IPotardMappingCustom::~IPotardMappingCustom() = default;

} // namespace Orvessa::MappingTools
