#pragma once
// Sine and cosine of four single-precision values at once: the argument is reduced by multiples
// of pi/4 in three steps (exact for |x| up to about 8192) and each octant is finished by the
// minimax polynomials of the classic single-precision library. Absolute error stays near 1e-7 on
// that range, and the result does not depend on which lane a value sits in.

#include "engine/framework/Float4.h"

namespace Orvessa::dsp {

struct SinCos4Result
{
    Float4 sin;
    Float4 cos;
};

inline SinCos4Result SinCos4(Float4 x) noexcept
{
    constexpr float kFourOverPi = 1.27323954473516f;
    constexpr float kReduce1 = 0.78515625f;
    constexpr float kReduce2 = 2.4187564849853515625e-4f;
    constexpr float kReduce3 = 3.77489497744594108e-8f;

    const Mask4 negative = x < Splat4(0.0f);
    Float4 a = Select4(negative, -x, x);

    // Octant index rounded up to even, so the reduced argument lies within [-pi/4, pi/4].
    Mask4 j = __builtin_convertvector(a * kFourOverPi, Mask4);
    j = (j + 1) & ~1;
    const Float4 y = __builtin_convertvector(j, Float4);
    a = ((a - y * kReduce1) - y * kReduce2) - y * kReduce3;

    const Float4 z = a * a;
    const Float4 cosPoly = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f)
            * z * z
        - 0.5f * z + 1.0f;
    const Float4 sinPoly = ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * a + a;

    // Octants 2, 3, 6 and 7 (after rounding) swap the two polynomials.
    const Mask4 swap = (j & 2) != 0;
    Float4 s = Select4(swap, cosPoly, sinPoly);
    Float4 c = Select4(swap, sinPoly, cosPoly);

    const Mask4 sinNegative = ((j & 4) != 0) != negative;
    const Mask4 cosNegative = ((j - 2) & 4) == 0;
    s = Select4(sinNegative, -s, s);
    c = Select4(cosNegative, -c, c);
    return { s, c };
}

} // namespace Orvessa::dsp
