#pragma once
// Plain values (in a parameter's own unit, or an item) as the normalised values parameters hold.

#include "basictools/math/mapping/PotardMappingValue.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <optional>
#include <string>

namespace Orvessa::WrapperLib {

// The plain value at a normalised position (reversed first, clamped to 0..1) on a mapping.
double NormalisedToPlain(const MappingTools::PotardMappingValue& mapping, double normalised);

// The normalised position of a plain value on a mapping, clamped to the mapping's range.
float MappedToNormalised(const MappingTools::PotardMappingValue& mapping, float plain);

// The normalised value of a parameter that selects a plain value: for a discrete parameter the
// item whose text is that number, else the item of that index; otherwise the position on the
// mapping. None, with the reason in `why`, for a value outside the range or no item.
std::optional<float> PlainToNormalised(const ParamDescriptor& descriptor, double plain, std::string& why);

} // namespace Orvessa::WrapperLib
