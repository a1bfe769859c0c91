#pragma once
// The text a hardware controller's screen shows for a parameter's value.

#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <functional>
#include <string>

namespace Orvessa::WrapperLib {

// The item of a parameter with items, else its plain value with the mapping's precision; " " and
// the units follow when asked for and not empty. A data value counts as 0 (and logs).
std::string FormatParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnits);

// The same by parameter id, through the owner's descriptor lookup.
using DescriptorLookup = std::function<const ParamDescriptor&(uint32_t id)>;
std::string FormatParamValueText(const DescriptorLookup& lookup, uint32_t id, const ParamValue& value,
                                 bool withUnits);

} // namespace Orvessa::WrapperLib
