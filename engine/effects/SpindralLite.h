#pragma once
// The rack's tape echo: a tape loop whose speed glides with inertia and wobbles (wow and
// flutter felt at both heads), with pre- and de-emphasis around a soft tape saturation, playback
// filters that follow the tape speed, a head bump, feedback through the whole chain, normal or
// ping-pong stereo, a clip indicator and a wet/dry crossfade.

#include "engine/effects/DelayLineBase.h"
#include "engine/effects/EnvFollower.h"
#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherInterpLPF.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/framework/UnitModule.h"
#include "engine/framework/XorShift32.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::dsp {

// The tape's delay smoother: an exponential glide that lands exactly on its target once the
// remaining distance is below its first step.
class SpindralSmootherDouble
{
public:
    virtual ~SpindralSmootherDouble() = default;
    virtual void Process();
    virtual void SetTarget(double target);
    virtual void UpdateCoefficient() = 0;

    // Target and value at once.
    void Jump(double value)
    {
        mTarget = mCurrent = value;
    }

    double mTarget = 0.0;
    double mCurrent = 0.0;
    double mTime = 1.0;
    uint32_t mSteps = 1;
    double mSampleRate = 48000.0;
    double mCoefficient = 0.0;
    double mThreshold = 1e-6;
};

class SpindralSmootherLPFDouble : public SpindralSmootherDouble
{
public:
    // Covers all but e^-5 of a change in mTime seconds.
    void UpdateCoefficient() override;
};

class SpindralLite : public UnitModule
{
public:
    enum EParam : uint32_t
    {
        kInputVolume = 0,
        kDelayTime,
        kDelayTimeFine,
        kIntensity,
        kDryWet,
        kDelayTimeType,
        kDelayTimeSynced,
        kDelayType,
        kStereoWidth,
        kStereoWidthPP,
        kLPFreq,
        kHPFreq,
        kPeakMeter,
        kConfInGainCompensated,
        kParamCount
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kDryWetInput,
        kDelayTimeInput,
        kDelayTimeFineInput,
        kIntensityInput,
        kInputVolumeInput,
        kStereoWidthInput,
        kHPFreqInput,
        kLPFreqInput,
        kInputCount
    };

    enum ETimeType : int32_t
    {
        kFree = 0,
        kStraight,
        kTriplet,
        kDotted
    };

    static constexpr float kLongestSeconds = 4.0f;

    explicit SpindralLite(std::string name);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

    // Note lengths in whole notes of "DelayTimeSynced".
    static const std::vector<float>& SyncedTimes();
    // Replaces the clock seed, so that a test can repeat a wobble.
    void SeedRandom(uint32_t seed) { mRandom.Seed(seed); }
    // The smoothed delay of a channel, in samples.
    float GetDelay(uint32_t channel) const { return mDelays[channel]; }
    // The delay a channel glides toward, in samples.
    float GetDelayTarget(uint32_t channel) const { return mDelayTargets[channel]; }
    // The wow and flutter banks' sum at the end of the last block.
    float GetSpeedError() const { return mPreviousSpeedError; }
    float GetWowRate() const { return mRateA; }

private:
    struct Biquad
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };
    static constexpr float kTailFloor = 1e-30f;
    struct BiquadState
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
        float Run(const Biquad& c, float x)
        {
            float y = c.b0 * x + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
            // Near the smallest floats the flushing of single terms breaks the recursion's
            // cancellation and a decay can ring on there for ever; the tail ends here instead.
            if (std::fabs(y) < kTailFloor)
                y = 0.0f;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    static constexpr uint32_t kPlaybackSections = 5;
    static constexpr uint32_t kBankA = 11;
    static constexpr uint32_t kBankB = 9;

    struct Channel
    {
        BiquadState inputHighpass, inputLowpass, deEmphasis, preEmphasis, loss, headHighpass;
        std::array<BiquadState, kPlaybackSections> playback;
        float dcX1 = 0.0f, dcY1 = 0.0f;
        float bumpSum = 0.0f;
        // Samples in a row the head bump's input has been near silent.
        int32_t quietRun = 0;
    };

    float Plain(uint32_t index) { return mParams[index].GetPlainValue(); }
    float* Buffer(uint32_t index) { return mScratch.data() + static_cast<size_t>(index) * mStride; }
    // The delay of the left channel in samples, before its clamp.
    float DelaySamples(const BlockSpec& block);
    void ComputeDelayTargets(const BlockSpec& block, float rightFactor);
    void UpdateInputFilters(const BlockSpec& block);
    float RunWowAndFlutter(uint32_t frames);
    void UpdateSpeedFilters();
    Biquad Lowpass(float hertz, float alpha) const;

    // Smoother base times: delay up, delay down (both scaled by 0.2), feedback/width/volume,
    // dry/wet, width.
    float mSmootherTimes[5] = { 10.0f, 5.0f, 0.1f, 0.2f, 0.01f };
    float mSampleRate = 48000.0f;
    float mRateRatio = 1.0f;
    int32_t mLongest = 0;
    float mDcB0 = 0.0f, mDcA1 = 0.0f;
    std::array<Biquad, 2> mPlayback {};
    std::array<Biquad, 2> mLoss {};
    Biquad mHeadHighpass, mNoiseFilter, mPreEmphasis, mDeEmphasis, mInputHighpass, mInputLowpass;
    BiquadState mNoiseState;
    std::array<Channel, 2> mChannels {};
    std::array<DelayLineBase<float>, 2> mTapeLines;
    std::array<DelayLineBase<float>, 2> mModulationLines;
    std::array<DelayLineBase<float>, 2> mBumpLines;
    int32_t mTimeType = kFree;
    float mTempo = 100.0f;
    std::array<float, 2> mDelays {};
    std::array<float, 2> mDelayTargets {};
    std::array<float, kBankA> mPhaseA {}, mAmpA {}, mOutA {};
    std::array<float, kBankB> mPhaseB {}, mAmpB {}, mOutB {};
    float mRateA = 0.0f, mRateB = 0.0f;
    XorShift32 mRandom;
    AlignedFloatVector mScratch;
    uint32_t mStride = 0;
    uint32_t mBlockSize = 0;
    float mPreviousSpeedError = 0.0f;
    int32_t mDelayType = 0;
    SmootherInterpLPF mFeedbackSmoother;
    SmootherInterpLPF mWidthSmoother;
    SmootherInterpLPF mPingPongWidthSmoother;
    // Per channel: up (delay growing), down.
    std::array<SpindralSmootherLPFDouble, 2> mUpSmoothers;
    std::array<SpindralSmootherLPFDouble, 2> mDownSmoothers;
    SmootherInterpLPF mVolumeSmoother;
    SmootherInterpLPF mDryWetSmoother;
    float mInputGain = 1.0f;
    float mOutputGain = 1.0f;
    EnvFollower mFollower { "EnvFollower", 0 };
    SmootherSRL mLowpassFrequency { 0.004f };
    SmootherSRL mHighpassFrequency { 0.004f };
    float mHighpassInUse = -1.0f;
    float mLowpassInUse = -1.0f;
};

} // namespace Orvessa::dsp
