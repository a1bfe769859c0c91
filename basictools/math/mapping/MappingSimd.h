#pragma once
// Four-lane helpers for the block forms of the mappings: single-precision Cephes log and exp,
// a refined reciprocal, and a driver that maps every value of a block, tail included.

#include <cstring>
#include <emmintrin.h>

namespace Orvessa::MappingTools::Simd {

inline __m128 Splat(float value)
{
    return _mm_set1_ps(value);
}

inline __m128 Select(__m128 mask, __m128 ifTrue, __m128 ifFalse)
{
    return _mm_or_ps(_mm_and_ps(mask, ifTrue), _mm_andnot_ps(mask, ifFalse));
}

// Natural logarithm; arguments below the smallest normal float are floored to it, so 0 and
// negative inputs give a large negative result instead of NaN.
inline __m128 Log(__m128 x)
{
    const __m128 one = Splat(1.0f);
    x = _mm_max_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x00800000)));
    __m128i exponent = _mm_srli_epi32(_mm_castps_si128(x), 23);
    x = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(~0x7f800000)));
    x = _mm_or_ps(x, Splat(0.5f));
    exponent = _mm_sub_epi32(exponent, _mm_set1_epi32(0x7f));
    __m128 e = _mm_add_ps(_mm_cvtepi32_ps(exponent), one);

    // Keeps the mantissa in [sqrt(1/2), sqrt(2)) for the polynomial's best accuracy.
    const __m128 belowHalfRoot = _mm_cmplt_ps(x, Splat(0.70710677f));
    const __m128 extra = _mm_and_ps(x, belowHalfRoot);
    x = _mm_sub_ps(x, one);
    e = _mm_sub_ps(e, _mm_and_ps(one, belowHalfRoot));
    x = _mm_add_ps(x, extra);

    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = Splat(7.0376836292E-2f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.1514610310E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.1676998740E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.2420140846E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.4249322787E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-1.6668057665E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(2.0000714765E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(-2.4999993993E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(3.3333331174E-1f));
    y = _mm_mul_ps(_mm_mul_ps(y, x), z);
    y = _mm_add_ps(y, _mm_mul_ps(e, Splat(-2.12194440e-4f)));
    y = _mm_sub_ps(y, _mm_mul_ps(z, Splat(0.5f)));
    x = _mm_add_ps(x, y);
    return _mm_add_ps(x, _mm_mul_ps(e, Splat(0.693359375f)));
}

// Exponential of an argument clamped to +-88.37626.
inline __m128 Exp(__m128 x)
{
    const __m128 one = Splat(1.0f);
    x = _mm_min_ps(x, Splat(88.3762626647949f));
    x = _mm_max_ps(x, Splat(-88.3762626647949f));

    __m128 fx = _mm_add_ps(_mm_mul_ps(x, Splat(1.44269504088896341f)), Splat(0.5f));
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(fx));
    fx = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, fx), one));

    x = _mm_sub_ps(x, _mm_mul_ps(fx, Splat(0.6931472f)));
    const __m128 z = _mm_mul_ps(x, x);
    __m128 y = Splat(1.9875691500E-4f);
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.3981999507E-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(8.3334519073E-3f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(4.1665795894E-2f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(1.6666665459E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, x), Splat(5.0000001201E-1f));
    y = _mm_add_ps(_mm_mul_ps(y, z), x);
    y = _mm_add_ps(y, one);

    __m128i scale = _mm_add_epi32(_mm_cvttps_epi32(fx), _mm_set1_epi32(0x7f));
    scale = _mm_slli_epi32(scale, 23);
    return _mm_mul_ps(y, _mm_castsi128_ps(scale));
}

// base^power for positive bases, as exp(power * log(base)).
inline __m128 Pow(__m128 base, __m128 power)
{
    return Exp(_mm_mul_ps(power, Log(base)));
}

// 1/d from the hardware estimate refined by one Newton-Raphson step.
inline __m128 Reciprocal(__m128 d)
{
    const __m128 r = _mm_rcp_ps(d);
    return _mm_mul_ps(r, _mm_sub_ps(Splat(2.0f), _mm_mul_ps(d, r)));
}

// Runs lanes() over every group of four values in place; a last partial group is padded with
// zeros, so every value of the block goes through the same arithmetic.
template <typename Lanes>
inline void MapEveryValue(float* values, unsigned count, Lanes&& lanes)
{
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(values + i, lanes(_mm_loadu_ps(values + i)));
    if (i < count)
    {
        float tail[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        const unsigned rest = count - i;
        std::memcpy(tail, values + i, rest * sizeof(float));
        _mm_storeu_ps(tail, lanes(_mm_loadu_ps(tail)));
        std::memcpy(values + i, tail, rest * sizeof(float));
    }
}

} // namespace Orvessa::MappingTools::Simd
