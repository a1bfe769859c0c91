#include "wrapperlib/src/Params/ParamValueConversion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Orvessa::WrapperLib {

double NormalisedToPlain(const MappingTools::PotardMappingValue& mapping, double normalised)
{
    const double n = std::clamp(mapping.mFlipped ? 1.0 - normalised : normalised, 0.0, 1.0);
    double mapped = mapping.mActiveMapping->Map(static_cast<float>(n));
    if (!mapping.mIsAbsolute)
        mapped = (static_cast<double>(mapping.mMax) - mapping.mMin) * mapped + mapping.mMin;
    return mapped;
}

float MappedToNormalised(const MappingTools::PotardMappingValue& mapping, float plain)
{
    float value = plain;
    if (!mapping.mIsAbsolute)
    {
        const float low = std::min(mapping.mMin, mapping.mMax);
        const float high = std::max(mapping.mMin, mapping.mMax);
        value = std::clamp(plain, low, high);
        value = mapping.mMax == mapping.mMin ? 0.0f : (value - mapping.mMin) / (mapping.mMax - mapping.mMin);
    }
    value = mapping.mActiveMapping->Unmap(value);
    if (mapping.mFlipped)
        value = 1.0f - value;
    return std::clamp(value, 0.0f, 1.0f);
}

std::optional<float> PlainToNormalised(const ParamDescriptor& d, double plain, std::string& why)
{
    if (d.mDiscrete)
    {
        const std::size_t count = d.mItems != nullptr ? d.mItems->mTexts.size() : 0;
        std::optional<std::size_t> item;
        for (std::size_t i = 0; i < count && !item; ++i)
        {
            const std::string& text = d.mItems->mTexts[i];
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (end != text.c_str() && *end == '\0' && number == plain)
                item = i;
        }
        if (!item && plain >= 0.0 && plain == std::floor(plain) && plain < static_cast<double>(count))
            item = static_cast<std::size_t>(plain);
        if (!item)
        {
            why = count == 0 ? "has no items" : "is none of its " + std::to_string(count) + " items";
            return std::nullopt;
        }
        return count <= 1 ? 0.0f : static_cast<float>(*item) / static_cast<float>(count - 1);
    }
    const MappingTools::PotardMappingValue& m = d.mMapping;
    const double low = m.mIsAbsolute ? m.mActiveMapping->Map(0.0f) : std::min(m.mMin, m.mMax);
    const double high = m.mIsAbsolute ? m.mActiveMapping->Map(1.0f) : std::max(m.mMin, m.mMax);
    const double slack = 1e-6 * std::max(1.0, std::fabs(high - low));
    if (!(plain >= std::min(low, high) - slack && plain <= std::max(low, high) + slack))
    {
        char range[96];
        std::snprintf(range, sizeof(range), "lies outside %g to %g", std::min(low, high), std::max(low, high));
        why = range;
        return std::nullopt;
    }
    return MappedToNormalised(m, static_cast<float>(plain));
}

} // namespace Orvessa::WrapperLib
