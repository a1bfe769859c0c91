#include "basictools/math/mapping/MixerTimeMapping.h"

#include <cmath>

namespace Orvessa::MappingTools {

namespace {

constexpr int kSegments = 9;
constexpr float kBreakpoints[kSegments + 1] = {
    0.0f,        0.0014065391f, 0.0041949414f, 0.008587291f, 0.019222703f,
    0.03842073f, 0.09179519f,   0.28584823f,   0.55262184f,  1.0f,
};

} // namespace

float MixerTimeMapping::Map(float n) const noexcept
{
    if (n >= 1.0f)
        return 1.0f;
    // Written so that NaN also lands here and never becomes a table index.
    if (!(n >= 0.0f))
        return 0.0f;
    const float t = kSegments * n;
    int i = static_cast<int>(std::floor(t));
    if (i > kSegments - 1)
        i = kSegments - 1;
    return kBreakpoints[i] + (kBreakpoints[i + 1] - kBreakpoints[i]) * (t - static_cast<float>(i));
}

float MixerTimeMapping::Unmap(float v) const noexcept
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v >= 0.0f))
        return 0.0f;
    int i = 0;
    while (i < kSegments - 1 && kBreakpoints[i + 1] < v)
        ++i;
    return (static_cast<float>(i) + (v - kBreakpoints[i]) / (kBreakpoints[i + 1] - kBreakpoints[i])) * 0.11111111f;
}

} // namespace Orvessa::MappingTools
