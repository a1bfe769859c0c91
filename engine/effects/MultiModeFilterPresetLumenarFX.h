#pragma once
// The rack's filter effect: the multimode filter behind a small set of controls (a response
// among low-, high- and band-pass and two combs, a slope of 12 to 36 dB/oct, cutoff, resonance,
// comb frequency) and a dry/wet mix.

#include "engine/effects/MultiModeFilter.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class MultiModeFilterPresetLumenarFX : public ModuleContainer<MultiModeFilter>
{
public:
    // Container indices: the inner filter's twelve, then the effect's own.
    enum EParam : uint32_t
    {
        kWet = MultiModeFilter::kParamCount,
        kMode,
        kFreq,
        kQ,
        kSlope,
        kCombFreq,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kFreqInput,
        kQInput,
        kInputCount
    };

    // "Mode" values.
    enum EResponse : int32_t
    {
        kLowPass = 0,
        kHighPass,
        kBandPass,
        kCombFeedback,
        kCombFeedForward,
        kResponseCount
    };

    explicit MultiModeFilterPresetLumenarFX(std::string name = "MultiModeFilter");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }
    // The inner type a response and slope select, or -1 for a pair outside the table.
    static int32_t TypeFor(int32_t response, int32_t slopeSteps);

    MultiModeFilter& GetFilter() { return GetChild<0>(); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    ModuleParam& Own(uint32_t index) { return mParams[index - kWet]; }
    bool OwnDirty(uint32_t index) const { return mDirty[index - kWet] != 0; }

    AlignedFloatVector mWet;
    uint32_t mCapacity = 0;
    std::array<float*, MultiModeFilter::kInputCount> mInnerInputs {};
    SmootherInterpLPF mWetSmoother { 0.01 };
};

} // namespace Orvessa::dsp
