#include "basictools/math/mapping/EnveloppeTimeMapping.h"

#include <cmath>

namespace Orvessa::MappingTools {

namespace {

constexpr int kSegments = 20;
constexpr float kBreakpoints[kSegments + 1] = {
    0.0f,        0.00027507564f, 0.0010502888f, 0.0021755984f, 0.0035509765f, 0.005501513f,
    0.008077221f, 0.01192828f,   0.017554827f,  0.025682062f,  0.037835404f,  0.049538624f,
    0.07797144f, 0.09225037f,    0.1501913f,    0.19727924f,   0.29808196f,   0.37982947f,
    0.5333717f,  0.6857886f,     1.0f,
};

} // namespace

float EnveloppeTimeMapping::Map(float n) const noexcept
{
    if (n >= 1.0f)
        return 1.0f;
    // Written so that NaN also lands here and never becomes a table index.
    if (!(n > 0.0f))
        return 0.0f;
    const float t = kSegments * n;
    int i = static_cast<int>(std::floor(t));
    if (i > kSegments - 1)
        i = kSegments - 1;
    return kBreakpoints[i] + (kBreakpoints[i + 1] - kBreakpoints[i]) * (t - static_cast<float>(i));
}

float EnveloppeTimeMapping::Unmap(float v) const noexcept
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v > 0.0f))
        return 0.0f;
    int i = 0;
    while (i < kSegments - 1 && kBreakpoints[i + 1] < v)
        ++i;
    return (static_cast<float>(i) + (v - kBreakpoints[i]) / (kBreakpoints[i + 1] - kBreakpoints[i])) * 0.05f;
}

} // namespace Orvessa::MappingTools
