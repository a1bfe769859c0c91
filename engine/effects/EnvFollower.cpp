#include "engine/effects/EnvFollower.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Decibels.h"
#include "engine/framework/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvessa::dsp {

namespace {

// Below these the running sum and the envelope are arithmetic residue.
constexpr double kFollowerSumFloor = 1e-10;
constexpr float kFollowerEnvelopeFloor = 1e-6f;

const std::vector<std::string>& FollowerNames()
{
    static const std::vector<std::string> names { "Attack", "Release", "RMSWindowDurationMs", "FixedLinearGain", "Gain",
        "StereoInput", "Threshold", "ThresholdActive", "Source", "ConfClipOutput", "EnableFeedbacks",
        "ConfCntrlRateOutput" };
    return names;
}

enum EFollowerLane : uint32_t
{
    kFollowerGainRamp = 0,
    kFollowerGainedLeft,
    kFollowerGainedRight,
    kFollowerControl,
    kFollowerLaneCount
};

float* AuxOutput(const BlockSpec& block, int32_t index)
{
    if (index < 0 || block.feedback == nullptr || static_cast<uint32_t>(index) >= block.feedbackCount)
        return nullptr;
    return block.feedback[index];
}

} // namespace

EnvFollower::EnvFollower(std::string name, int32_t auxOutputIndex)
    : UnitModule(std::move(name), kInputCount, 1, FollowerNames())
    , mAuxOutputIndex(auxOutputIndex)
{
    const int32_t linear = MappingTools::kCodeLinear;
    SetParameterContinuous(kAttack, linear, false, 0.001f, 5.0f, 1.0f, 0.5f);
    SetParameterContinuous(kRelease, linear, false, 0.001f, 5.0f, 1.0f, 0.5f);
    SetParameterContinuous(kRMSWindowDurationMs, linear, false, 0.0f, kLongestWindowMs, 1.0f, 0.5f);
    SetParameterContinuous(kFixedLinearGain, linear, false, 0.0f, 100.0f, 1.0f, 0.5f);
    SetParameterContinuous(kGain, linear, false, -24.0f, 24.0f, 1.0f, 0.5f);
    SetParameterContinuous(kThreshold, linear, false, -120.0f, 0.0f, 1.0f, 0.5f);
    SetParameterPlainValue(kAttack, 0.005f);
    SetParameterPlainValue(kRelease, 0.01f);
    SetParameterPlainValue(kRMSWindowDurationMs, 10.0f);
    SetParameterPlainValue(kFixedLinearGain, 1.4142135f);
    SetParameterPlainValue(kGain, 0.0f);
    SetParameterPlainValue(kThreshold, -120.0f);
    for (uint32_t index : { kStereoInput, kThresholdActive, kSource, kConfClipOutput, kEnableFeedbacks, kConfCntrlRateOutput })
        SetParameterValue(index, 0.0f);
}

void EnvFollower::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mStride = static_cast<uint32_t>(LaneStride(maxBlockSize));
    const size_t previous = mWork.size();
    mWork.Resize(static_cast<size_t>(kFollowerLaneCount) * mStride);
    if (mWork.size() < previous)
        mWork.ShrinkToFit();
    mGainSmoother.mSampleRate = mSampleRate;
    mGainSmoother.mSamplesPerUpdate = 1;
    mGainSmoother.UpdateCoefficients();
    mRing.length = static_cast<int32_t>(kLongestWindowMs * 0.001f * mSampleRate) + 5;
    mRing.buffer.assign(static_cast<size_t>(mRing.length), 0.0);
    mRing.data = mRing.buffer.data();
    mRing.write = 0;
}

void EnvFollower::ResetState(bool)
{
    mEnvelope = 0.0f;
    mRing.write = 0;
    std::fill(mRing.buffer.begin(), mRing.buffer.end(), 0.0);
    mRmsSum = 0.0;
}

bool EnvFollower::PrepareBlock(BlockSpec& block)
{
    const float gain = std::exp2(mParams[kGain].GetModulatedValue(block, kGainInput) * kDecibelToLog2);
    if (mJustReset)
        mGainSmoother.SetValue(gain);
    else
        mGainSmoother.SetTarget(gain);
    // 1 - e^-5 of a step is covered in the set time.
    const auto coefficient = [this](float seconds) { return 1.0f - std::exp(-5.0f / (seconds * mSampleRate)); };
    if (mDirty[kAttack])
        mCoefficients[1] = coefficient(mParams[kAttack].GetPlainValue());
    if (mDirty[kRelease])
        mCoefficients[0] = coefficient(mParams[kRelease].GetPlainValue());
    if (mDirty[kStereoInput])
        mStereo = mParams[kStereoInput].GetNormalizedValue() > 0.5f;
    if (mDirty[kRMSWindowDurationMs])
    {
        const int32_t samples = static_cast<int32_t>(mParams[kRMSWindowDurationMs].GetPlainValue() * 0.001f * mSampleRate);
        // The ring holds the longest window; a window past it (a rate the ring was not sized
        // for) reads only what the ring keeps.
        mWindow = samples < 2 ? 1 : std::min(samples, std::max(mRing.length - 1, 1));
        mInvWindow = 1.0 / mWindow;
        mRmsOn = samples > 1;
        ResetState(false);
        mJustReset = true;
    }
    if (mDirty[kFixedLinearGain])
        mFixedGain = mParams[kFixedLinearGain].GetPlainValue();
    if (mDirty[kThreshold] || mDirty[kThresholdActive])
    {
        mThresholdLinear = std::exp2(mParams[kThreshold].GetPlainValue() * kDecibelToLog2);
        mThresholdOn = mParams[kThresholdActive].GetNormalizedValue() > 0.5f && mParams[kThreshold].GetNormalizedValue() > 0.0f;
    }
    if (mDirty[kConfCntrlRateOutput])
        mControlRate = mParams[kConfCntrlRateOutput].GetNormalizedValue() > 0.5f;
    return true;
}

void EnvFollower::RenderGainRamp(uint32_t frames)
{
    float* ramp = Lane(kFollowerGainRamp);
    if (EqualOrUnordered(mGainSmoother.mCurrent, mGainSmoother.mTarget))
    {
        std::fill(ramp, ramp + frames, static_cast<float>(mGainSmoother.mTarget));
        return;
    }
    for (uint32_t i = 0; i < frames; ++i)
        ramp[i] = mGainSmoother.Next();
}

float EnvFollower::Detect(float v)
{
    float level;
    if (mRmsOn)
    {
        const double squared = static_cast<double>(v) * v * mInvWindow;
        int32_t oldest = mRing.write - mWindow;
        if (oldest < 0)
            oldest += mRing.length;
        mRmsSum = mRmsSum - mRing.data[oldest] + squared;
        if (mRmsSum < kFollowerSumFloor)
            mRmsSum = 0.0;
        mRing.data[mRing.write] = squared;
        if (++mRing.write == mRing.length)
            mRing.write = 0;
        // The gate compares the unscaled RMS level.
        const float rms = std::sqrt(static_cast<float>(mRmsSum));
        level = mThresholdOn && !(rms > mThresholdLinear) ? 0.0f : rms * mFixedGain;
    }
    else
    {
        level = v * mFixedGain;
        if (mThresholdOn && !(level > mThresholdLinear))
            level = 0.0f;
    }
    mEnvelope += (level - mEnvelope) * mCoefficients[level >= mEnvelope ? 1 : 0];
    if (mEnvelope < kFollowerEnvelopeFloor)
        mEnvelope = 0.0f;
    return mEnvelope;
}

bool EnvFollower::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    float* output = OutputChannel(block, 0);
    if (frames > mStride || mRing.length == 0)
    {
        // Longer than prepared: the envelope holds.
        if (output != nullptr)
            std::fill(output, output + (mControlRate ? std::min(frames, 1u) : frames), mEnvelope);
        return false;
    }

    const float* left = InputChannel(block, kLeftInput);
    const float* right = InputChannel(block, kRightInput);
    if (mParams[kSource].GetPlainValue() == 1.0f && block.auxInputs != nullptr && block.auxInputCount > 0)
    {
        left = block.auxInputs[0];
        right = block.auxInputCount >= 2 ? block.auxInputs[1] : left;
    }
    if (right == nullptr)
        right = left;

    RenderGainRamp(frames);
    const float* ramp = Lane(kFollowerGainRamp);
    float* gainedLeft = Lane(kFollowerGainedLeft);
    float* gainedRight = Lane(kFollowerGainedRight);
    for (uint32_t i = 0; i < frames; ++i)
        gainedLeft[i] = left != nullptr ? ramp[i] * left[i] : 0.0f;
    if (mStereo)
        for (uint32_t i = 0; i < frames; ++i)
            gainedRight[i] = right != nullptr ? ramp[i] * right[i] : 0.0f;

    float* destination = mControlRate || output == nullptr ? Lane(kFollowerControl) : output;
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float v = mStereo ? (std::fabs(gainedRight[i]) + std::fabs(gainedLeft[i])) * 0.5f : std::fabs(gainedLeft[i]);
        destination[i] = Detect(v);
    }

    const bool clip = mParams[kConfClipOutput].GetNormalizedValue() > 0.5f;
    const bool feedbacks = mParams[kEnableFeedbacks].GetNormalizedValue() > 0.5f;
    float* auxSignal = feedbacks ? AuxOutput(block, mAuxOutputIndex) : nullptr;
    float* auxEnvelope = feedbacks ? AuxOutput(block, mAuxOutputIndex + 1) : nullptr;
    if (auxSignal != nullptr)
        std::copy(gainedLeft, gainedLeft + frames, auxSignal);
    if (mControlRate)
    {
        float u = destination[0];
        if (clip)
            destination[0] = u = std::clamp(u, 0.0f, 1.0f);
        if (output != nullptr && frames > 0)
            output[0] = u;
        if (auxEnvelope != nullptr)
            std::fill(auxEnvelope, auxEnvelope + frames, u);
        return true;
    }
    if (clip)
        for (uint32_t i = 0; i < frames; ++i)
            destination[i] = std::clamp(destination[i], 0.0f, 1.0f);
    if (auxEnvelope != nullptr)
        std::copy(destination, destination + frames, auxEnvelope);
    return true;
}

} // namespace Orvessa::dsp
