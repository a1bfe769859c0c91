#include "engine/framework/ModuleForwarding.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

namespace Orvessa::dsp {

bool CanBuildMapping(int32_t mappingCode, float min, float max, float order, float center) noexcept
{
    MappingTools::PotardMappingValue scratch;
    return MappingTools::TryCreatePotardMapping(mappingCode, -1, min, max, order, center, scratch);
}

} // namespace Orvessa::dsp
