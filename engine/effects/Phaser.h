#pragma once
// The rack's phaser: per channel a cascade of 2 to 12 first-order all-pass stages whose break
// frequency an LFO sweeps, with feedback from the last stage to the input and the wet sum
// normalised by the wet amount.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/modulation/LFO.h"

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

class Phaser : public ModuleContainer<LFO>
{
public:
    // Container indices: the LFO's twenty-five, then the phaser's own.
    enum EParam : uint32_t
    {
        kGain = LFO::kParamCount,
        kFreq,
        kNPoles,
        kFeedback,
        kLFOAmount,
        kStereo,
        kLFOWaveform,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kGainInput,
        kLfoInput,
        kFeedbackInput,
        kFreqInput,
        kInputCount
    };

    static constexpr uint32_t kMaxStages = 12;

    Phaser();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    LFO& GetLfo() { return GetChild<0>(); }
    uint32_t GetStageCount() const { return mStages; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    struct Cascade
    {
        float previousInput = 0.0f;
        std::array<float, kMaxStages> previousOutput {};
    };

    float Own(uint32_t index) { return mParams[index - kGain].GetPlainValue(); }
    float CoefficientFor(float hertz) const;
    void ClearCascades();
    void ComputeSweepTargets(BlockSpec& block);
    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }

    float mSampleRate = 48000.0f;
    float mTwiceSampleRate = 96000.0f;
    float mStaticCoefficient = 0.0f;
    uint32_t mStages = 2;
    float mLfoDepth = 0.0f;
    bool mLfoActive = false;
    uint32_t mWaveform = 0;
    std::array<Cascade, 2> mCascades;
    SmootherInterpLPF mFeedbackSmoother { 0.01 };
    SmootherInterpLPF mGainSmoother { 0.01 };
    std::array<SmootherSRL, 2> mCoefficientSmoothers { SmootherSRL(0.01f), SmootherSRL(0.01f) };
    AlignedFloatVector mWork;
    uint32_t mStride = 0;
};

} // namespace Orvessa::dsp
