#include "basictools/math/mapping/FloatToString.h"

#include <cmath>
#include <cstdio>

namespace Orvessa::MappingTools {

namespace {

int AutomaticDecimals(float value)
{
    const float magnitude = std::fabs(value);
    if (!(magnitude >= 0.0005f))
        return 2;
    if (magnitude < 1.0f)
        return 3;
    if (magnitude < 10.0f)
        return 2;
    if (magnitude < 100.0f)
        return 1;
    return 0;
}

} // namespace

std::string FloatToString(int32_t precision, float value)
{
    const int decimals = precision >= 0 ? precision : AutomaticDecimals(value);
    const float factor = decimals == 0 ? 1.0f : std::pow(10.0f, static_cast<float>(decimals));
    // A factor or product past the float range would round to NaN: printf rounds well enough there.
    const float scaled = value * factor;
    float rounded = std::isfinite(scaled) ? std::round(scaled) / factor : value;
    if (std::fabs(rounded) < 1.1920929e-7f)
        rounded = 0.0f;
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(rounded));
    return text;
}

} // namespace Orvessa::MappingTools
