#include "engine/modulation/FunctionHelper.h"

#include <cmath>

namespace Orvessa::dsp::FunctionCurve {

namespace {

constexpr float kPi = 3.14159265358979f;

// (1 - cos(a)) / 2 through the [6/6] Pade form of cos in w = a^2; the curve's shape depends on
// this form, not on a library cosine.
float RaisedCosine(float w) noexcept
{
    const float denominator = ((127.0f * w + 16632.0f) * w + 1154160.0f) * w + 39251520.0f;
    return 0.5f + (0.5f * w * ((14615.0f * w - 1075032.0f) * w + 18471600.0f) - 19625760.0f) / denominator;
}

// (1 + cos(a)) / 2, the point mirror used for negative tensions.
float MirroredRaisedCosine(float w) noexcept
{
    const float denominator = ((127.0f * w + 16632.0f) * w + 1154160.0f) * w + 39251520.0f;
    return 0.5f + (0.5f * w * ((-14615.0f * w + 1075032.0f) * w - 18471600.0f) + 19625760.0f) / denominator;
}

} // namespace

float ShapeSegment(int32_t mode, float tension, float u, float b, float d) noexcept
{
    if (mode == 1)
    {
        const float power = kSkew * (1000.0f * std::exp(0.0015f * std::fabs(tension)) - 1000.0f) + 1.0f;
        float shape;
        if (tension >= 0.0f)
        {
            const float a = kPi * std::pow(u, power);
            shape = RaisedCosine(a * a);
        }
        else
        {
            const float a = kPi * std::pow(1.0f - u, power);
            shape = MirroredRaisedCosine(a * a);
        }
        return b + (d - b) * Clamp(shape, 0.0f, 1.0f);
    }
    if (mode != 0)
        return 0.0f;

    if (std::fabs(tension) < 0.0001f)
        return b + (d - b) * u;
    if (tension >= 1000.0f)
        return b;
    if (tension <= -1000.0f)
        return d;
    // Both forms keep the exponent at or below 0, where expm1 stays exact and finite.
    const float level = tension < 0.0f ? b + (d - b) * std::expm1(tension * u) / std::expm1(tension)
                                       : d + (b - d) * std::expm1(-tension * (1.0f - u)) / std::expm1(-tension);
    const float lo = b < d ? b : d;
    const float hi = b < d ? d : b;
    return Clamp(level, lo, hi);
}

} // namespace Orvessa::dsp::FunctionCurve
