#pragma once
// The rack's reverb: the stereo input band-limited and summed to mono into the plate core, the
// core's two outputs narrowed toward mono, and an equal-power wet/dry crossfade before a smoothed
// output gain.

#include "engine/effects/DattorroCore.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class Reverb : public ModuleContainer<DattorroCore>
{
public:
    // Container indices: the core's thirteen, then the reverb's own five.
    enum EParam : uint32_t
    {
        kLPBandWith = DattorroCore::kParamCount,
        kHPBandWith,
        kWet,
        kOutputGain,
        kMSMix,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kLowPassInput,
        kHighPassInput,
        kDecayInput,
        kSizeInput,
        kPredelayInput,
        kDampingInput,
        kSizeOffsetInput,
        kMSMixInput,
        kInputCount
    };

    // 0.6 × 10^(-7/20): the wet path's level against the dry.
    static constexpr float kWetScale = 0.26801017f;

    explicit Reverb(std::string name = "Reverb");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    DattorroCore& GetCore() { return GetChild<0>(); }
    float GetGain() const { return mGain; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    enum EBuffer : uint32_t
    {
        kWetAngleBuffer = 0,
        kMonoBuffer,
        kFilteredLeftBuffer,
        kFilteredRightBuffer,
        kCore0Buffer,
        kCore1Buffer,
        kMidSideBuffer,
        kBufferCount
    };

    ModuleParam& Own(uint32_t index) { return mParams[index - kLPBandWith]; }
    bool OwnDirty(uint32_t index) const { return mDirty[index - kLPBandWith] != 0; }
    float* Buffer(uint32_t index) { return mScratch.data() + index * mStride; }
    void UpdateLowPass();
    void UpdateHighPass();

    float mLpB0 = 0.0f, mLpB1 = 0.0f, mLpA1 = 0.0f;
    std::array<float, 2> mLpState {};
    float mHpB0 = 0.0f, mHpB1 = 0.0f, mHpA1 = 0.0f;
    std::array<float, 2> mHpState {};
    float mLpCutoff = 0.0f;
    float mHpCutoff = 0.0f;
    bool mLpModulated = true;
    bool mHpModulated = true;
    float mSampleRate = DattorroCore::kDesignRate;
    AlignedFloatVector mScratch;
    uint32_t mStride = 0;
    SmootherInterpLPF mWetSmoother { 0.002 };
    SmootherInterpLPF mMidSideSmoother { 0.002 };
    SmootherLPF mGainSmoother { 0.002 };
    float mGain = 1.0f;
    std::array<float*, DattorroCore::kInputCount> mCoreInputs {};
    std::array<float*, 2> mCoreOutputs {};
};

} // namespace Orvessa::dsp
