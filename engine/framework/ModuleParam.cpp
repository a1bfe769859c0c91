#include "engine/framework/ModuleParam.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Orvessa::dsp {

namespace {

// NaN lands on 0, so a bad value can never leave the mapping's domain.
float Clamp01(float x) noexcept
{
    return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f;
}

} // namespace

ModuleParam ModuleParam::InitLinear(std::string name)
{
    ModuleParam record;
    record.mName = std::move(name);
    return record;
}

ModuleParam ModuleParam::InitStepped(std::string name, uint32_t count, float first, float step)
{
    ModuleParam record;
    record.mName = std::move(name);
    record.ShapeStepped(count, first, step);
    record.mPlain = first;
    return record;
}

ModuleParam ModuleParam::InitContinuous(std::string name, int32_t type, bool flipped, float min, float max,
    float order, float center)
{
    ModuleParam record;
    record.mMapping = MappingTools::CreatePotardMapping(type, -1, min, max, order, center);
    record.mMapping.mFlipped = flipped;
    record.mName = std::move(name);
    record.mType = type;
    record.mLow = min;
    record.mHigh = max;
    record.mPlain = min;
    return record;
}

float ModuleParam::GetNormalizedValue() noexcept
{
    if (mLastSet == kPlainSetLast)
    {
        mNormalized = PlainToNormalized(mPlain);
        mLastSet = kBothCurrent;
    }
    return mNormalized;
}

float ModuleParam::GetPlainValue() noexcept
{
    if (mLastSet == kNormalizedSetLast)
    {
        mPlain = NormalizedToPlain(mNormalized);
        mLastSet = kBothCurrent;
    }
    return mPlain;
}

bool ModuleParam::IsModulationActive(const BlockSpec& block, uint32_t input) noexcept
{
    // The modulation routing writes a marker just before a channel's first sample: 0 when no
    // source is routed there.
    return input < block.inputCount && block.inputs != nullptr && block.inputs[input] != nullptr
        && block.inputs[input][-1] != 0.0f;
}

float ModuleParam::GetModulatedValue(const BlockSpec& block, uint32_t input) noexcept
{
    if (!IsModulationActive(block, input))
        return GetPlainValue();
    // Modulation is applied once per block, from the channel's first sample.
    return NormalizedToPlain(Clamp01(GetNormalizedValue() + block.inputs[input][0]));
}

void ModuleParam::GetModulatedBlock(const BlockSpec& block, uint32_t input, float* out) noexcept
{
    const uint32_t count = block.frameCount;
    if (!IsModulationActive(block, input))
    {
        const float plain = GetPlainValue();
        for (uint32_t k = 0; k < count; ++k)
            out[k] = plain;
        return;
    }
    const float normalized = GetNormalizedValue();
    const float* channel = block.inputs[input];
    for (uint32_t k = 0; k < count; ++k)
        out[k] = Clamp01(normalized + channel[k]);
    NormalizedToPlainBlock(out, out, count);
}

void ModuleParam::NormalizedToPlainBlock(float* dst, const float* src, uint32_t count) const noexcept
{
    if (mType == kTypeRaw)
    {
        if (dst != src && count > 0)
            std::memmove(dst, src, count * sizeof(float));
        return;
    }
    if (mType == kTypeStepped)
    {
        for (uint32_t k = 0; k < count; ++k)
            dst[k] = SteppedToPlain(src[k]);
        return;
    }
    if (mMapping.mFlipped)
        for (uint32_t k = 0; k < count; ++k)
            dst[k] = Clamp01(1.0f - src[k]);
    else
        for (uint32_t k = 0; k < count; ++k)
            dst[k] = Clamp01(src[k]);
    mMapping.mActiveMapping->MapBlock(dst, count);
    if (!mMapping.mIsAbsolute)
    {
        const float min = mMapping.mMin;
        const float span = mMapping.mMax - mMapping.mMin;
        for (uint32_t k = 0; k < count; ++k)
            dst[k] = min + span * dst[k];
    }
}

float ModuleParam::SteppedToPlain(float n) const noexcept
{
    const float span = mHigh - mLow;
    float offset = std::fabs(mStepSize) * std::floor(n * mStepCount);
    // Positions below 0 (and NaN) select the first step rather than a value outside the steps.
    if (!(offset > 0.0f))
        offset = 0.0f;
    if (offset > span)
        offset = span;
    return mStepSize >= 0.0f ? mLow + offset : mHigh - offset;
}

float ModuleParam::NormalizedToPlain(float n) const noexcept
{
    if (mType == kTypeRaw)
        return n;
    if (mType == kTypeStepped)
        return SteppedToPlain(n);
    const float shaped = mMapping.mActiveMapping->Map(Clamp01(mMapping.mFlipped ? 1.0f - n : n));
    if (mMapping.mIsAbsolute)
        return shaped;
    return mMapping.mMin + (mMapping.mMax - mMapping.mMin) * shaped;
}

float ModuleParam::PlainToNormalized(float v) const noexcept
{
    if (mType == kTypeRaw)
        return v;
    if (mType == kTypeStepped)
    {
        const float span = mHigh - mLow;
        // A single step (or a step of 0) has no span: every value is the first position.
        if (span == 0.0f)
            return 0.0f;
        return mStepSize >= 0.0f ? (v - mLow) / span : (mHigh - v) / span;
    }
    float position = v;
    if (!mMapping.mIsAbsolute)
    {
        const float min = mMapping.mMin;
        const float max = mMapping.mMax;
        const float span = max - min;
        if (span == 0.0f)
        {
            position = 0.0f;
        }
        else
        {
            const float lowest = min < max ? min : max;
            const float highest = min < max ? max : min;
            const float clamped = v > lowest ? (v < highest ? v : highest) : lowest;
            position = (clamped - min) / span;
        }
    }
    const float n = mMapping.mActiveMapping->Unmap(position);
    return Clamp01(mMapping.mFlipped ? 1.0f - n : n);
}

void ModuleParam::ShapeStepped(uint32_t count, float first, float step) noexcept
{
    // No steps at all would put the last value before the first; it is one step.
    const uint32_t steps = count > 0 ? count : 1;
    const float last = static_cast<float>(steps - 1) * step + first;
    mType = kTypeStepped;
    mStepCount = static_cast<float>(steps);
    mStepSize = step;
    mLow = step >= 0.0f ? first : last;
    mHigh = step >= 0.0f ? last : first;
    mNormalized = 0.0f;
    mLastSet = kBothCurrent;
}

void ModuleParam::SetStepped(uint32_t count, float first, float step) noexcept
{
    ShapeStepped(count, first, step);
    mPlain = mLow;
}

bool ModuleParam::SetContinuous(int32_t mappingCode, bool flipped, float min, float max, float order,
    float center) noexcept
{
    MappingTools::PotardMappingValue mapping;
    if (!MappingTools::TryCreatePotardMapping(mappingCode, -1, min, max, order, center, mapping))
        return false;
    mType = mappingCode;
    mLow = min;
    mHigh = max;
    mPlain = min;
    mNormalized = 0.0f;
    mLastSet = kBothCurrent;
    mMapping = mapping;
    mMapping.mFlipped = flipped;
    return true;
}

} // namespace Orvessa::dsp
