#pragma once
// One module parameter: a normalised value (what crosses module boundaries) and a plain value
// (what the module computes with), converted lazily through a value mapping or a stepped law
// and cached in whichever direction was last needed.

#include "basictools/math/mapping/PotardMappingValue.h"
#include "engine/framework/BlockSpec.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class ModuleParam
{
public:
    static constexpr int32_t kTypeRaw = 0;
    static constexpr int32_t kTypeStepped = 18;

    static constexpr int32_t kBothCurrent = 0;
    static constexpr int32_t kNormalizedSetLast = 1;
    static constexpr int32_t kPlainSetLast = 2;

    // Linear over 0..1, raw, both values 0.
    ModuleParam() = default;

    static ModuleParam InitLinear(std::string name);
    // count values first, first + step, ...; a negative step makes first the highest value.
    static ModuleParam InitStepped(std::string name, uint32_t count, float first, float step);
    // type is a mapping code (0 = raw). Throws CException when the mapping refuses its arguments.
    static ModuleParam InitContinuous(std::string name, int32_t type, bool flipped, float min, float max, float order,
        float center);

    float GetNormalizedValue() noexcept;
    float GetPlainValue() noexcept;
    // The plain value without caching the conversion.
    float PeekPlainValue() const noexcept
    {
        return mLastSet == kNormalizedSetLast ? NormalizedToPlain(mNormalized) : mPlain;
    }

    // Store a value as the newer one; the other form follows when it is next read. The values
    // are written only through these (tests read the fields).
    void SetNormalizedValue(float normalized) noexcept
    {
        mNormalized = normalized;
        mLastSet = kNormalizedSetLast;
    }
    void SetPlainValue(float plain) noexcept
    {
        mPlain = plain;
        mLastSet = kPlainSetLast;
    }
    // Both forms at once, both current.
    void SetBothValues(float normalized, float plain) noexcept
    {
        mNormalized = normalized;
        mPlain = plain;
        mLastSet = kBothCurrent;
    }
    // The plain value with the block's modulation on input channel input added in the
    // normalised domain; not cached.
    float GetModulatedValue(const BlockSpec& block, uint32_t input) noexcept;
    // One modulated plain value per frame of the block into out.
    void GetModulatedBlock(const BlockSpec& block, uint32_t input, float* out) noexcept;
    // The normalised-to-plain law on count values; dst may equal src.
    void NormalizedToPlainBlock(float* dst, const float* src, uint32_t count) const noexcept;

    float NormalizedToPlain(float normalized) const noexcept;
    float PlainToNormalized(float plain) const noexcept;

    // Re-shape the record after construction; both reset the values to the low end.
    void SetStepped(uint32_t count, float first, float step) noexcept;
    // Validates before touching anything: for a code or arguments the mapping factory refuses,
    // returns false and the record stays exactly as it was. Never throws or allocates.
    bool SetContinuous(int32_t mappingCode, bool flipped, float min, float max, float order, float center) noexcept;

    MappingTools::PotardMappingValue mMapping;
    std::string mName;
    int32_t mType = kTypeRaw;
    float mStepCount = 2.0f;
    float mStepSize = 1.0f;
    float mLow = 0.0f;
    float mHigh = 1.0f;
    float mNormalized = 0.0f;
    float mPlain = 0.0f;
    int32_t mLastSet = kBothCurrent;

private:
    void ShapeStepped(uint32_t count, float first, float step) noexcept;
    float SteppedToPlain(float normalized) const noexcept;
    static bool IsModulationActive(const BlockSpec& block, uint32_t input) noexcept;
};

} // namespace Orvessa::dsp
