#pragma once
// The rack's distortion: an input gain that is taken off again after the shaper, a multimode
// filter before or after the shaper, a fixed 6 kHz darkening low-pass, and a dry/wet mix whose
// glide suits the chosen distortion type.

#include "engine/effects/DistoVariant.h"
#include "engine/effects/MultiModeFilter.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::Processor {

// The filter types the distortion's filter offers, in the order of its "Mode" items.
struct DistoDefaultFilterModes
{
    static constexpr std::array<uint32_t, 15> kModes = { dsp::MultiModeFilter::kLowPass12,
        dsp::MultiModeFilter::kLowPass24, dsp::MultiModeFilter::kLowPass36, dsp::MultiModeFilter::kHighPass12,
        dsp::MultiModeFilter::kHighPass24, dsp::MultiModeFilter::kHighPass36, dsp::MultiModeFilter::kBandPass12,
        dsp::MultiModeFilter::kBandPass24, dsp::MultiModeFilter::kBandPass36, dsp::MultiModeFilter::kAllPass2,
        dsp::MultiModeFilter::kAllPass4, dsp::MultiModeFilter::kAllPass6, dsp::MultiModeFilter::kNotch1,
        dsp::MultiModeFilter::kNotch2, dsp::MultiModeFilter::kNotch3 };
};

template <typename FilterModes>
class DistoContainer : public dsp::ModuleContainer<DistoVariant, dsp::MultiModeFilter>
{
public:
    static constexpr uint32_t kFilterFirst = DistoVariant::kParamCount;
    static constexpr uint32_t kOwnFirst = kFilterFirst + dsp::MultiModeFilter::kParamCount;

    // Container indices of the own parameters.
    enum EParam : uint32_t
    {
        kDryWet = kOwnFirst,
        kType,
        kFilterRouting,
        kFilterOnOff,
        kFilterType,
        kFilterSlope,
        kFilterDarkOn,
        kInGainCompensated,
        kParamCount
    };
    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDryWetInput,
        // Handed to the shapers as their channels 3 to 5.
        kShaperInput3,
        kShaperInput4,
        kShaperInput5,
        kFilterFreqInput,
        kFilterQInput,
        kInputCount
    };

    // "Filter_Type" values.
    enum EResponse : int32_t
    {
        kLowPass = 0,
        kHighPass,
        kBandPass,
    };

    static constexpr float kDarkCutoffHz = 6000.0f;

    explicit DistoContainer(std::string name = "Distortion");

    // The filter type a response and a slope (0: 12, 1: 24, 2: 36 dB/oct) select, or -1.
    static int32_t FilterTypeFor(int32_t response, int32_t slope);
    // The dry/wet glide for a distortion type: slow for the overdrive and the folder, quick for
    // the cubic shaper.
    static double WetSeconds(uint32_t type);

    DistoVariant& GetVariant() { return GetChild<0>(); }
    dsp::MultiModeFilter& GetFilter() { return GetChild<1>(); }
    bool IsFilterFirst() const { return mFilterFirst; }
    bool IsFilterOn() const { return mFilterOn; }
    bool IsDarkOn() const { return mDarkOn; }
    float GetInputGain() const { return mGain; }
    const dsp::SmootherInterpLPF& GetWetSmoother() const { return mWetSmoother; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum EBuffer : uint32_t
    {
        kMiddleLeft = 0,
        kMiddleRight,
        kWetBuffer,
        kGainedLeft,
        kGainedRight,
        // Where a block without an output writes.
        kDiscard,
        kBufferCount
    };

    dsp::ModuleParam& Own(uint32_t index) { return mParams[index - kOwnFirst]; }
    bool OwnDirty(uint32_t index) const { return mDirty[index - kOwnFirst] != 0; }
    float* Buffer(uint32_t index) { return mScratch.data() + static_cast<size_t>(index) * mStride; }
    void RunDarkFilter(float* channel, uint32_t frames, uint32_t c);

    AlignedFloatVector mScratch;
    size_t mStride = 0;
    bool mFilterFirst = true;
    bool mFilterOn = false;
    bool mDarkOn = false;
    dsp::SmootherInterpLPF mWetSmoother { 0.005 };
    float mB0 = 0.0f;
    float mB1 = 0.0f;
    float mB2 = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    std::array<std::array<float, 2>, 2> mDarkState {};
    float mGain = 1.0f;
    float mInverseGain = 1.0f;
    std::array<float*, dsp::MultiModeFilter::kInputCount> mFilterInputs {};
    std::array<float*, DistoVariant::kInputCount> mVariantInputs {};
    std::array<float*, 2> mOutputs {};
    std::array<float*, 2> mMiddle {};
};

extern template class DistoContainer<DistoDefaultFilterModes>;

} // namespace Orvessa::Processor
