#include "basictools/math/mapping/TablePotardMapping.h"

#include "basictools/math/mapping/MappingSimd.h"

#include <algorithm>
#include <stdexcept>

namespace Orvessa::MappingTools {

namespace {

std::vector<float> Validated(std::vector<float>&& entries)
{
    if (entries.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 1; i < entries.size(); ++i)
        if (!(entries[i] > entries[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    return std::move(entries);
}

} // namespace

TablePotardMapping::TablePotardMapping(std::vector<float>&& entries)
    : mValues(Validated(std::move(entries)))
{
    mValues.push_back(mValues.back());
}

float TablePotardMapping::Map(float n) const noexcept
{
    const float clamped = n > 0.0f ? (n < 1.0f ? n : 1.0f) : 0.0f;
    const float a = static_cast<float>(mValues.size() - 2) * clamped;
    const std::size_t i = static_cast<std::size_t>(a);
    return mValues[i] + (mValues[i + 1] - mValues[i]) * (a - static_cast<float>(i));
}

float TablePotardMapping::Unmap(float v) const noexcept
{
    const std::size_t count = mValues.size() - 1;
    const auto entriesEnd = mValues.begin() + static_cast<std::ptrdiff_t>(count);
    const std::size_t k = static_cast<std::size_t>(std::lower_bound(mValues.begin(), entriesEnd, v) - mValues.begin());
    if (k == 0)
        return 0.0f;
    // Beyond the last entry the closing segment has no width; that value is the end of travel.
    if (k == count)
        return 1.0f;
    return (static_cast<float>(k - 1) + (v - mValues[k - 1]) / (mValues[k] - mValues[k - 1]))
        / static_cast<float>(count - 1);
}

void TablePotardMapping::MapBlock(float* values, unsigned count) const noexcept
{
    const float* table = mValues.data();
    const __m128 segments = Simd::Splat(static_cast<float>(mValues.size() - 2));
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = Simd::Splat(1.0f);
    Simd::MapEveryValue(values, count, [&](__m128 x) {
        // max first: it returns its second operand for NaN, so NaN lands on 0 as in Map.
        const __m128 clamped = _mm_min_ps(_mm_max_ps(x, zero), one);
        const __m128 a = _mm_mul_ps(segments, clamped);
        const __m128i index = _mm_cvttps_epi32(a);
        const __m128 fraction = _mm_sub_ps(a, _mm_cvtepi32_ps(index));
        alignas(16) int i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        const __m128 low = _mm_setr_ps(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
        const __m128 high = _mm_setr_ps(table[i[0] + 1], table[i[1] + 1], table[i[2] + 1], table[i[3] + 1]);
        return _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), fraction));
    });
}

bool TablePotardMapping::IsAbsoluteMapping() const noexcept
{
    return true;
}

float TablePotardMapping::GetMinValue() const noexcept
{
    return mValues.front();
}

float TablePotardMapping::GetMaxValue() const noexcept
{
    return mValues[mValues.size() - 2];
}

} // namespace Orvessa::MappingTools
