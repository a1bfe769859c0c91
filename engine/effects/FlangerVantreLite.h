#pragma once
// The rack's circuit-modelled flanger: per channel a clocked 256-bucket delay line whose clock an
// LFO and a manual control voltage set, with the circuit's input and reconstruction filters, a
// nonlinear bucket input, filtered regeneration and an equal-power dry/wet mix.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/modulation/LFO.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::dsp {

class FlangerVantreLite : public ModuleContainer<LFO>
{
public:
    // Container indices: the LFO's twenty-five, then the flanger's own.
    enum EParam : uint32_t
    {
        kMixWet = LFO::kParamCount,
        kRegen,
        kAutoRateUnSync,
        kAutoRateSync,
        kAutoSync,
        kAutoDepth,
        kManualRange,
        kReverseMod,
        kStereoInputMix,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kMixWetInput,
        kManualRangeInput,
        kInputCount
    };

    static constexpr uint32_t kBuckets = 256;
    // The control voltage with no manual setting and no sweep; the sweep and the manual value
    // lower it from here.
    static constexpr float kTopVoltage = 5.45f;

    FlangerVantreLite();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }
    // The sweep's note lengths in whole notes, longest first.
    static const std::vector<float>& SweepSyncedTimes();

    LFO& GetLfo() { return GetChild<0>(); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    struct OnePole
    {
        float b0 = 0.0f;
        float b1 = 0.0f;
        float a1 = 0.0f;
    };
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
        float a1 = 0.0f, a2 = 0.0f;
    };
    struct ThirdOrder
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f;
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };

    // Voltages are held relative to the line's resting voltage, so that a circuit at rest holds
    // exact zeros and its tail ends in them.
    struct Channel
    {
        std::array<float, kBuckets> line {};
        float phase = 0.0f;
        float previousInput = 0.0f;
        float h0 = 0.0f, h1 = 0.0f, h2 = 0.0f;
        uint32_t index = 0;
        float feedback = 0.0f;
        float inputState[2] {};
        float blockerState = 0.0f;
        float reconstruction1[3] {};
        float reconstruction2[3] {};
        float slowBlockerState = 0.0f;
        float feedbackHighState = 0.0f;
        float feedbackLowCutState = 0.0f;
        float feedbackLowpassState = 0.0f;
    };

    float Own(uint32_t index) { return mParams[index - kMixWet].GetPlainValue(); }
    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }
    void ComputeCoefficients();
    void ApplySweepSettings();
    void RenderDryWet(uint32_t frames);
    void MixInput(const float* left, const float* right, uint32_t frames);
    void RunLfo(const BlockSpec& block);
    void ComputeClocks(uint32_t frames);
    void RunCircuit(Channel& channel, const float* x, const float* clock, float* wet, uint32_t frames) const;

    float mSampleRate = 48000.0f;
    float mDepth = 0.0f;
    float mManual = 0.0f;
    float mRegen = 0.0f;
    OnePole mBlocker;
    OnePole mSlowBlocker;
    OnePole mFeedbackHigh;
    OnePole mFeedbackLowCut;
    OnePole mFeedbackLowpass;
    Biquad mInputLowpass;
    ThirdOrder mReconstruction1;
    ThirdOrder mReconstruction2;
    std::array<Channel, 2> mChannels;
    std::array<SmootherSRL, 2> mVoltageSmoothers { SmootherSRL(0.01f), SmootherSRL(0.01f) };
    SmootherInterpLPF mDryWetSmoother { 0.01 };
    SmootherSRL mStereoMixSmoother { 0.01f };
    // The dry/wet buffers hold the settled gains throughout, not a ramp from an earlier block.
    bool mGainsFlat = false;
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
};

} // namespace Orvessa::dsp
