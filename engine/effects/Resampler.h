#pragma once
// Raises a mono signal to an integer multiple of its sample rate and brings it back, so that a
// nonlinear step can run with less aliasing: a cascade of second-order sections (recursive mode)
// or polyphase linear-phase filters (FIR mode). Separate state for each direction.

#include "engine/framework/AlignedFloatVector.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

class Resampler
{
public:
    static constexpr uint32_t kMaxFactor = 32;

    enum EMode : int32_t
    {
        kRecursive = 0,
        kPolyphase = 1,
    };

    // Allocates everything (factor limited to 1..32); blockCapacity is the most base-rate samples
    // one call handles, used by the polyphase mode only. Any other mode renders silence.
    void Init(uint32_t factor, int32_t mode, uint32_t blockCapacity);
    // count base-rate samples into count * factor.
    void Upsample(const float* in, uint32_t count, float* out) noexcept;
    // count * factor samples into count base-rate samples.
    void Downsample(const float* in, uint32_t count, float* out) noexcept;
    // Zeroes the section states and the histories of both directions.
    void ClearState() noexcept;

    uint32_t GetFactor() const { return mFactor; }
    int32_t GetMode() const { return mMode; }
    // The delay in base-rate samples.
    int32_t GetLatency() const { return mLatency; }

private:
    using StatePair = std::pair<float, float>;

    struct Polyphase
    {
        uint32_t factor = 0;
        // Per phase, taps in blocks of four stored last-first, so that a block multiplies four
        // consecutive history samples in forward order.
        std::vector<std::vector<float>> subFilters;
        uint32_t paddedLength = 0;
        // Four always-zero floats, then the paddedLength kept inputs, then one call's inputs.
        AlignedFloatVector upHistory;
        float interpolationGain = 1.0f;
        // The kernel reversed, after zeros up to decimationLength.
        AlignedFloatVector decimationKernel;
        uint32_t decimationLength = 0;
        uint32_t decimationKept = 0;
        AlignedFloatVector downHistory;
        uint32_t capacity = 0;
    };

    void SetUpPolyphase(const std::vector<float>& kernel, uint32_t capacity);
    float RunSections(std::vector<StatePair>& states, float x) const noexcept;
    void UpsamplePolyphase(const float* in, uint32_t count, float* out) noexcept;
    void DownsamplePolyphase(const float* in, uint32_t count, float* out) noexcept;

    uint32_t mFactor = 1;
    int32_t mMode = -1;
    int32_t mLatency = 0;
    float mGain = 0.0f;
    float mUpsamplingGain = 0.0f;
    std::vector<float> mNumerators;
    std::vector<StatePair> mDenominators;
    std::vector<StatePair> mUpStates;
    std::vector<StatePair> mDownStates;
    AlignedFloatVector mScratch;
    uint32_t mSectionCount = 0;
    Polyphase mFir;
};

} // namespace Orvessa::dsp
