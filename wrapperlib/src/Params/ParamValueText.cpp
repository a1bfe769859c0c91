#include "wrapperlib/src/Params/ParamValueText.h"

#include "basictools/math/mapping/FloatToString.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamValueConversion.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::WrapperLib {

std::string FormatParamValueText(const ParamDescriptor& descriptor, const ParamValue& value, bool withUnits)
{
    const float v = value.GetFloat();
    std::string text;
    const std::vector<std::string>* items = descriptor.mItems != nullptr ? &descriptor.mItems->mTexts : nullptr;
    if (items != nullptr && !items->empty())
    {
        const float count = static_cast<float>(items->size());
        const float index = std::max(0.0f, std::min(count - 1.0f, std::trunc(v * count)));
        text = (*items)[static_cast<size_t>(index)];
    }
    else
    {
        const double plain = NormalisedToPlain(descriptor.mMapping, v);
        text = MappingTools::FloatToString(descriptor.mMapping.mPrecision, static_cast<float>(plain));
    }
    if (withUnits && !descriptor.mUnit.empty())
        text += " " + descriptor.mUnit;
    return text;
}

std::string FormatParamValueText(const DescriptorLookup& lookup, uint32_t id, const ParamValue& value, bool withUnits)
{
    return FormatParamValueText(lookup(id), value, withUnits);
}

} // namespace Orvessa::WrapperLib
