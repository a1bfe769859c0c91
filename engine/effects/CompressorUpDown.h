#pragma once
// The multiband compressor's band processor: a gain that compresses or expands levels above an
// upper threshold and raises or lowers levels below a lower one, with one soft knee, a peak or RMS
// detector, a level floor that bounds the upward gain, and a gate on a key signal that holds the
// upward gain back while the key is far below that floor. "Amount" blends everything toward unity
// and "Time" scales every time constant. It computes gains only; the skeleton applies them.

#include "engine/effects/DynamicsModuleInterface.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class CompressorUpDown : public DynamicsModuleInterface<DynamicsTools::SmootherFixed, DynamicsTools::SmootherFixed,
                             DynamicsTools::SmootherAR, DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
public:
    enum EParam : uint32_t
    {
        kInputGain = kBaseParamCount,
        kOutputGain,
        kAttackGR,
        kReleaseGR,
        kEnvFollowerAttack,
        kEnvFollowerRelease,
        kThresholdBelow,
        kThresholdAbove,
        kRatioBelow,
        kRatioAbove,
        kKneeWidth,
        kStereoMode,
        kRMS,
        kAmount,
        kTime,
        kOutInputLevelL,
        kOutInputLevelR,
        kOutOutputLevelL,
        kOutOutputLevelR,
        kLinkedInputGains,
        kAttack,
        kRelease,
        kBelowEnabled,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kKeyLeftInput,
        kKeyRightInput,
        kOutputGainInput,
        kInputCount
    };

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }
    // 10^(dB / 20) is 2^(dB x kDecibelToLog2); dB scaled by a percentage use kPercentDecibelToLog2.
    static constexpr float kDecibelToLog2 = 0.1660964f;
    static constexpr float kPercentDecibelToLog2 = 0.001660964f;

    explicit CompressorUpDown(std::string name = "CompressorUpDown");

    // The level floor's polynomial in the below slope s: Tb + c0 + c1 s + c2 s^2, at least -100 dB.
    void SetFloorCoefficients(float c0, float c1, float c2);

    // The fast conversions every gain and level goes through.
    static float Pow2Fast(float p);
    static float Pow2FastRounded(float p);
    static float DecibelsFast(float x);
    // A time in ms (clamped to 0.1..5000) as a per-sample one-pole coefficient.
    static float TimeCoefficient(float ms, float sampleRate);

protected:
    void PrepareDynamics(uint32_t blockSize, float sampleRate) override;
    void ResetDynamics() override;
    bool UpdateDynamics(BlockSpec& block) override;
    void ComputeDynamics(BlockSpec& block) override;
    void FinishDynamics(BlockSpec& block) override;

private:
    enum ESmoother : std::size_t
    {
        kMeterSmoother = 0,
        kKeySmoother,
        kEnvelope,
        kGateSmoother,
        kGainSmoother
    };

    enum EBuffer : uint32_t
    {
        kAmountBuffer = 0,
        kBelowSlopeBuffer,
        kLevelBuffer,
        kFloorBuffer,
        kKeyBuffer,
        kGainBuffer,
        kOutputGainBuffer,
        kMainLeftBuffer,
        kMainRightBuffer,
        kKeyLeftBuffer,
        kKeyRightBuffer,
        kBufferCount
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    float Normalized(uint32_t index) { return mParams[index].GetNormalizedValue(); }
    bool Dirty(uint32_t index) const { return mDirty[index] != 0; }
    float* Buffer(uint32_t index) { return mWork.data() + index * mStride; }
    float TimeScale(uint32_t factor, uint32_t base) { return Plain(kTime) * 0.01f * Plain(factor) * Plain(base); }
    void RunPass(uint32_t c, uint32_t n, bool linkedStereo, float thresholdBelow, float thresholdAbove, float invRB,
        float invRA, float ratioBelow, float inputGain, float* const* outs);
    void WriteMeters(uint32_t passes, bool mono);

    float mSampleRate = 48000.0f;
    std::array<float, 3> mFloorCoefficients {};
    bool mLinked = false;
    bool mRms = false;
    float mKneeWidth = 0.0f;
    bool mHardKnee = false;
    bool mLinkedInputGains = true;
    float mBelowAmount = 0.0f;
    AlignedFloatVector mWork;
    std::size_t mStride = 0;
    SmootherLPF mInputGainSmoother { 0.05 };
    SmootherLPF mOutputGainSmoother { 0.05 };
    SmootherLPF mRatioBelowSmoother { 0.05 };
    SmootherLPF mRatioAboveSmoother { 0.05 };
    SmootherLPF mThresholdBelowSmoother { 0.05 };
    SmootherLPF mThresholdAboveSmoother { 0.05 };
    SmootherInterpLPF mAmountSmoother { 0.05 };
    uint32_t mBlockSize = 0;
    bool mMono = false;
};

} // namespace Orvessa::dsp
