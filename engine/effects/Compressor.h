#pragma once
// The rack's feed-forward peak compressor: a static curve in dB (threshold, ratio or infinite
// ratio, quadratic soft knee) on the peak level of each channel or of the louder one, the gain
// reduction smoothed with attack and release, an optional floor on it, an optional look-ahead that
// ramps the gain down before an onset arrives, automatic make-up gain, a side-chain detector, a
// wet amount, and a gain-reduction meter written back into "OutGainReduction".

#include "engine/effects/DelayLineBase.h"
#include "engine/effects/DynamicsModuleInterface.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherLPF.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class Compressor : public DynamicsModuleInterface<DynamicsTools::SmootherAR, DynamicsTools::SmootherAR>
{
public:
    enum EParam : uint32_t
    {
        kWet = kBaseParamCount,
        kInGainCompensated,
        kInputGain,
        kOutputGain,
        kAttack,
        kRelease,
        kThreshold,
        kRatio,
        kRatioInfinite,
        kKneeWidth,
        kMakeup,
        kStereoMode,
        kOutGainReduction,
        kLevelMeasureSmoothAR,
        kLevelMeasureAtMs,
        kLevelMeasureReMs,
        kLookaheadEnable,
        kLookaheadTimeMs,
        kConfStereo,
        kSideChain,
        kGRLimitEnable,
        kGRLimit,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kWetInput,
        kReleaseInput,
        kThresholdInput,
        kRatioInput,
        kSideChainLeftInput,
        kSideChainRightInput,
        kInputCount
    };

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    explicit Compressor(std::string name = "Compressor");

    // The static curve's gain in dB (at most 0) for a level L dB against threshold T dB, with
    // slope s above it (1 / ratio, 0 for an infinite ratio) and knee width W dB (0 = hard).
    static float StaticCurveGain(float levelDb, float thresholdDb, float slope, float kneeWidth);
    // The meter's law: gain reduction in dB to the 0..1 reading of "OutGainReduction".
    static float MeterReading(float reductionDb);

    int32_t GetLookahead() const { return mLookahead; }
    float GetMakeupGain() const { return mMakeupGain; }

protected:
    void PrepareDynamics(uint32_t blockSize, float sampleRate) override;
    void ResetDynamics() override;
    bool UpdateDynamics(BlockSpec& block) override;
    void ComputeDynamics(BlockSpec& block) override;

private:
    enum ESmoother : std::size_t
    {
        kLevelSmoother = 0,
        kGainSmoother
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    float Normalized(uint32_t index) { return mParams[index].GetNormalizedValue(); }
    bool Dirty(uint32_t index) const { return mDirty[index] != 0; }
    void ResetDelayLines();
    // The gain pushed for detector channel p, read n_la frames late, with the recent gains pulled
    // down to a ramp when it falls.
    float DelayGain(uint32_t p, float gain);
    void WriteMeter(float reductionDb);

    float mSampleRate = 0.0f;
    std::array<DelayLineBase<float>, 2> mAudioDelay;
    std::array<DelayLineBase<float>, 2> mGainDelay;
    int32_t mLookahead = 0;
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    bool mLinked = false;
    uint32_t mDetectorChannels = 1;
    float mKneeWidth = 0.0f;
    bool mHardKnee = false;
    float mMakeupGain = 1.0f;
    bool mMakeupOn = false;
    bool mLevelSmoothing = false;
    bool mRatioInfinite = false;
    SmootherLPF mInputGainSmoother { 0.05 };
    SmootherLPF mOutputGainSmoother { 0.05 };
    SmootherLPF mRatioSmoother { 0.05 };
    SmootherLPF mThresholdSmoother { 0.05 };
    SmootherInterpLPF mWetSmoother { 0.01 };
    AlignedFloatVector mWetBuffer;
    bool mStereoEnabled = true;
    bool mSideChainOn = false;
    bool mLimitOn = false;
    float mLimit = -140.0f;
};

} // namespace Orvessa::dsp
