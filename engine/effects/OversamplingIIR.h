#pragma once
// The fourth-order Chebyshev low-pass (1 dB ripple, edge near 0.227 of the doubled rate) that the
// shapers run twice per input sample: once as the interpolator after zero stuffing (DC gain 2),
// once as the decimator before dropping every second sample (DC gain 1).

namespace Orvessa::dsp {

struct OversamplingIIR
{
    // g, 4g and 6g of the numerator g (1 + z^-1)^4.
    struct Gains
    {
        float g;
        float g4;
        float g6;
    };
    static constexpr Gains kInterpolator { 0.086664736f, 0.34665895f, 0.5199884f };
    static constexpr Gains kDecimator { 0.043332368f, 0.17332947f, 0.2599942f };

    // Transposed direct form II.
    float Process(float v, const Gains& gains) noexcept
    {
        const float y = s1 + gains.g * v;
        s1 = s2 + gains.g4 * v + 1.151526f * y;
        s2 = s3 + gains.g6 * v - 1.3424125f * y;
        s3 = s4 + gains.g4 * v + 0.762187f * y;
        s4 = gains.g * v - 0.26461843f * y;
        return y;
    }

    void Clear() noexcept { s1 = s2 = s3 = s4 = 0.0f; }

    float s1 = 0.0f;
    float s2 = 0.0f;
    float s3 = 0.0f;
    float s4 = 0.0f;
};

// One channel of a shaper run at twice the rate: the input and a stuffed zero pass the
// interpolator, each is shaped with the value before it (shape(new, previous)), and the
// decimator keeps the first of the two.
struct OversampledShaperChannel
{
    template <typename Shape>
    float Run(float x, Shape&& shape) noexcept
    {
        const float u1 = up.Process(x, OversamplingIIR::kInterpolator);
        const float u2 = up.Process(0.0f, OversamplingIIR::kInterpolator);
        const float y1 = shape(u1, previous);
        const float y2 = shape(u2, u1);
        previous = u2;
        const float y = down.Process(y1, OversamplingIIR::kDecimator);
        down.Process(y2, OversamplingIIR::kDecimator);
        return y;
    }

    float previous = 0.0f;
    OversamplingIIR up;
    OversamplingIIR down;
};

} // namespace Orvessa::dsp
