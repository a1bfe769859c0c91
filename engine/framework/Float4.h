#pragma once
// Four single-precision lanes, the engine's only SIMD vocabulary, written once with the compiler's
// vector extension: SSE on x86_64, NEON on ARM, plain scalar code elsewhere. Every operation is
// the IEEE one of its scalar counterpart, so a loop rewritten over four frames keeps its rounding.
// It lives in the top namespace so that every layer's code names it unqualified.

#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// The voice loops that dominate the engine's cost are compiled twice, for the x86-64 baseline and
// for processors with AVX2, and the loader picks one at start-up. The build never contracts into
// fused multiply-adds, so both compute the same signal. Configuring with TARSYN_VECTOR_CLONES=OFF
// keeps everything on the baseline.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(TARSYN_NO_VECTOR_CLONES)
#define TARSYN_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define TARSYN_VECTOR_CLONES
#endif

namespace Orvessa {

using Float4 = float __attribute__((vector_size(16)));
using Mask4 = int32_t __attribute__((vector_size(16)));

inline Float4 Splat4(float x) noexcept
{
    return Float4 { x, x, x, x };
}

inline Float4 Load4(const float* p) noexcept
{
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Store4(float* p, Float4 v) noexcept
{
    std::memcpy(p, &v, sizeof(v));
}

// Per lane: `a` where the mask is set, else `b`.
inline Float4 Select4(Mask4 mask, Float4 a, Float4 b) noexcept
{
    return mask ? a : b;
}

// The scalar `a < b ? a : b` and `a > b ? a : b`, lane by lane: SSE's min and max are exactly
// these (the second operand where a lane is NaN), and the compiler does not always see it.
inline Float4 Min4(Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_min_ps(a, b);
#else
    return a < b ? a : b;
#endif
}

inline Float4 Max4(Float4 a, Float4 b) noexcept
{
#if defined(__SSE__)
    return _mm_max_ps(a, b);
#else
    return a > b ? a : b;
#endif
}

// Lanes 0 and 1 of each argument, in that order.
inline Float4 JoinLow(Float4 low, Float4 high) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector(low, high, 0, 1, 4, 5);
#else
    return __builtin_shuffle(low, high, Mask4 { 0, 1, 4, 5 });
#endif
}

// Lanes 0 and 1 of each argument, alternating.
inline Float4 InterleaveLow(Float4 a, Float4 b) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, 0, 4, 1, 5);
#else
    return __builtin_shuffle(a, b, Mask4 { 0, 4, 1, 5 });
#endif
}

// Lanes 2 and 3 moved down to 0 and 1.
inline Float4 UpperHalf(Float4 a) noexcept
{
#if defined(__clang__)
    return __builtin_shufflevector(a, a, 2, 3, 2, 3);
#else
    return __builtin_shuffle(a, Mask4 { 2, 3, 2, 3 });
#endif
}

// The magnitude, by clearing the sign bit (as fabs does).
inline Float4 Abs4(Float4 a) noexcept
{
    return reinterpret_cast<Float4>(reinterpret_cast<Mask4>(a) & Mask4 { 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF });
}

// Truncation toward zero, as the scalar cast; only for values an int32_t holds.
inline Mask4 TruncateToInt4(Float4 a) noexcept
{
    return __builtin_convertvector(a, Mask4);
}

inline Float4 ToFloat4(Mask4 a) noexcept
{
    return __builtin_convertvector(a, Float4);
}

// One bit per lane of a comparison's result, lane 0 lowest.
inline uint32_t LaneBits(Mask4 mask) noexcept
{
#if defined(__SSE__)
    return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u) | (mask[2] != 0 ? 4u : 0u) | (mask[3] != 0 ? 8u : 0u);
#endif
}

inline bool Any4(Mask4 mask) noexcept
{
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

} // namespace Orvessa
