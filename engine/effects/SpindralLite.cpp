#include "engine/effects/SpindralLite.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvessa::dsp {

namespace {

constexpr float kSpindralTwoPi = 6.2831855f;
constexpr float kSpindralPi = 3.1415927f;
// The tape sees the input this much hotter than "ConfInGainCompensated" says, and the echo
// returns as much quieter.
constexpr float kSpindralTapeHeadroomDb = 20.0f;
constexpr float kSpindralFeedbackScale = 0.915f;
// Filters stay below this share of the sample rate, where the cookbook forms stay stable.
constexpr float kSpindralHighestShare = 0.49f;
constexpr float kSpindralMeterThreshold = 0.4f;
// Below this the head bump's input counts as silence.
constexpr float kSpindralQuiet = 1e-9f;

enum ESpindralBuffer : uint32_t
{
    kSpeedErrorRamp = 0,
    kPingPongWidth,
    kWetGain,
    kDryGain,
    kInputVolumeRamp,
    kMeterSource,
    kMeterOutput,
    kGainedLeft,
    kGainedRight,
    kSpindralBufferCount
};

const std::vector<std::string>& SpindralNames()
{
    static const std::vector<std::string> names { "InputVolume", "DelayTime", "DelayTimeFine", "Intensity", "DryWet",
        "DelayTimeType", "DelayTimeSynced", "DelayType", "StereoWidth", "StereoWidthPP", "LPFreq", "HPFreq", "PeakMeter",
        "ConfInGainCompensated" };
    return names;
}

// The playback filters against tape speed: one entry per millisecond of delay from 60 to 163,
// linear between the measured points.
struct SpeedPoint
{
    float ms, f1, q1, f2, q2;
};
constexpr SpeedPoint kSpeedPoints[] = {
    { 60, 16000.00f, 0.800000f, 16100.00f, 0.490000f },
    { 61, 16000.00f, 0.800000f, 15790.65f, 0.489346f },
    { 71, 16000.00f, 0.800000f, 12800.00f, 0.480000f },
    { 83, 16000.00f, 0.800000f, 10068.29f, 0.480000f },
    { 84, 16000.00f, 0.800000f, 9919.23f, 0.478385f },
    { 96, 16000.00f, 0.800000f, 8534.62f, 0.450692f },
    { 97, 16000.00f, 0.800000f, 8423.36f, 0.450000f },
    { 110, 16000.00f, 0.800000f, 7000.00f, 0.450000f },
    { 124, 15619.05f, 0.780952f, 6238.10f, 0.450000f },
    { 125, 15591.18f, 0.779559f, 6188.97f, 0.449779f },
    { 138, 15208.82f, 0.760441f, 5711.03f, 0.440221f },
    { 139, 15188.03f, 0.759402f, 5676.07f, 0.439402f },
    { 150, 15000.00f, 0.750000f, 5300.00f, 0.430000f },
    { 162, 14500.00f, 0.750000f, 5000.00f, 0.400000f },
    { 163, 14500.00f, 0.750000f, 5000.00f, 0.400000f },
};
constexpr int32_t kSpeedFirstMs = 60;
constexpr int32_t kSpeedEntries = 104;

struct SpeedEntry
{
    float f1, q1, f2, q2;
};

const std::array<SpeedEntry, kSpeedEntries>& SpeedTable()
{
    static const std::array<SpeedEntry, kSpeedEntries> table = [] {
        std::array<SpeedEntry, kSpeedEntries> t {};
        size_t segment = 0;
        for (int32_t j = 0; j < kSpeedEntries; ++j)
        {
            const float ms = static_cast<float>(kSpeedFirstMs + j);
            while (segment + 2 < std::size(kSpeedPoints) && kSpeedPoints[segment + 1].ms <= ms)
                ++segment;
            const SpeedPoint& a = kSpeedPoints[segment];
            const SpeedPoint& b = kSpeedPoints[segment + 1];
            const float f = (ms - a.ms) / (b.ms - a.ms);
            t[static_cast<size_t>(j)] = { a.f1 + (b.f1 - a.f1) * f, a.q1 + (b.q1 - a.q1) * f, a.f2 + (b.f2 - a.f2) * f,
                a.q2 + (b.q2 - a.q2) * f };
        }
        return t;
    }();
    return table;
}

constexpr float kBankAAmplitudes[] = { 50.0f, 1.4199417f, 0.48487377f, 0.22622521f, 0.12523609f, 0.07725013f, 0.05134407f,
    0.036042217f, 0.026378939f, 0.019952621f, 0.0154992f };
constexpr float kBankBAmplitudes[] = { 8.3725004f, 3.6645572f, 0.0f, 1.8968937f, 0.0f, 1.2904949f, 0.0f, 0.98189378f, 0.0f };

// A parabolic sine over [0, 2 pi).
float SpindralFastSin(float x)
{
    if (x > kSpindralPi)
        x -= kSpindralTwoPi;
    const float y = x * (1.2732395f - 0.40528473f * std::fabs(x));
    return y + 0.225f * (y * std::fabs(y) - y);
}

float WrapPhase(float phase)
{
    if (phase >= kSpindralTwoPi)
        phase -= kSpindralTwoPi * std::floor(phase / kSpindralTwoPi);
    return phase < 0.0f || phase >= kSpindralTwoPi ? 0.0f : phase;
}

float TapeSaturation(float tape)
{
    const float u = 1.08f * tape;
    const float u2 = u * u;
    return std::clamp(u * (u2 + 27.0f) / (9.0f * u2 + 27.0f), -1.0f, 1.0f);
}

} // namespace

void SpindralSmootherDouble::SetTarget(double target)
{
    if (target == mTarget)
        return;
    mTarget = target;
    const double next = std::fabs(mCurrent - target) >= mThreshold ? mCurrent + (target - mCurrent) * mCoefficient : target;
    mThreshold = std::max(std::fabs(next - mCurrent), 1e-6);
}

void SpindralSmootherDouble::Process()
{
    if (std::fabs(mCurrent - mTarget) >= mThreshold)
        mCurrent += (mTarget - mCurrent) * mCoefficient;
    else
        mCurrent = mTarget;
}

void SpindralSmootherLPFDouble::UpdateCoefficient()
{
    mCoefficient = 1.0 - std::exp(static_cast<double>(mSteps) / (mTime * -0.2 * mSampleRate));
}

const std::vector<float>& SpindralLite::SyncedTimes()
{
    static const std::vector<float> times { 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };
    return times;
}

SpindralLite::SpindralLite(std::string name)
    : UnitModule(std::move(name), kInputCount, 2, SpindralNames())
    , mRandom(XorShift32::ClockSeed())
{
    using namespace MappingTools;
    SetParameterContinuous(kInputVolume, kCodeLinear, false, -12.0f, 12.0f, 1.0f, 0.5f);
    SetParameterContinuous(kDelayTime, kCodeX, false, 10.0f, 1000.0f, 3.0f, 0.5f);
    SetParameterContinuous(kDelayTimeFine, kCodeBipolarX, false, -50.0f, 50.0f, 3.0f, 0.5f);
    SetParameterContinuous(kIntensity, kCodeLinear, false, 0.0f, 1.2f, 1.0f, 0.5f);
    SetParameterContinuous(kDryWet, kCodeBipolarExp, false, 0.0f, 1.0f, -2.0f, 0.5f);
    SetParameterStepped(kDelayTimeType, 4, 0.0f, 1.0f);
    SetParameterStepped(kDelayTimeSynced, static_cast<uint32_t>(SyncedTimes().size()), 0.0f, 1.0f);
    SetParameterStepped(kDelayType, 2, 0.0f, 1.0f);
    SetParameterContinuous(kStereoWidth, kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParameterContinuous(kStereoWidthPP, kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParameterContinuous(kLPFreq, kCodeExp, false, 250.0f, 20000.0f, 6.0f, 0.5f);
    SetParameterContinuous(kHPFreq, kCodeExp, false, 20.0f, 10000.0f, 6.0f, 0.5f);
    SetParameterContinuous(kPeakMeter, kCodeLinear, false, 0.0f, 1.0f, 1.0f, 0.5f);
    SetParameterContinuous(kConfInGainCompensated, kCodeLinear, false, -36.0f, 36.0f, 1.0f, 0.5f);
    SetParameterValue(kHPFreq, 0.0f);
    SetParameterValue(kLPFreq, 1.0f);
    mFollower.SetParameterPlainValue(EnvFollower::kAttack, 0.001f);
    mFollower.SetParameterPlainValue(EnvFollower::kRelease, 0.5f);
    mFollower.SetParameterValue(EnvFollower::kStereoInput, 0.0f);
    SetParameterPlainValue(kConfInGainCompensated, 0.0f);

    mFeedbackSmoother.mTime = mSmootherTimes[2];
    mPingPongWidthSmoother.mTime = mSmootherTimes[2];
    mVolumeSmoother.mTime = mSmootherTimes[2];
    mDryWetSmoother.mTime = mSmootherTimes[3];
    mWidthSmoother.mTime = mSmootherTimes[4];
}

SpindralLite::Biquad SpindralLite::Lowpass(float hertz, float alpha) const
{
    const float w0 = kSpindralTwoPi * std::min(hertz, kSpindralHighestShare * mSampleRate) / mSampleRate;
    const float cs = std::cos(w0);
    const float a0 = 1.0f + alpha;
    return { (1.0f - cs) * 0.5f / a0, (1.0f - cs) / a0, (1.0f - cs) * 0.5f / a0, -2.0f * cs / a0, (1.0f - alpha) / a0 };
}

namespace {

float SpindralW0(float hertz, float sampleRate)
{
    return kSpindralTwoPi * std::min(hertz, kSpindralHighestShare * sampleRate) / sampleRate;
}

template <typename Biquad>
Biquad SpindralHighpass(float w0, float alpha)
{
    const float cs = std::cos(w0);
    const float a0 = 1.0f + alpha;
    // The middle tap is exactly -2 b0, so the taps of a constant input cancel to exact zero and a
    // tail's offset never lingers.
    const float b0 = (1.0f + cs) * 0.5f / a0;
    return { b0, -2.0f * b0, b0, -2.0f * cs / a0, (1.0f - alpha) / a0 };
}

template <typename Biquad>
Biquad SpindralHighShelf(float w0, float gain)
{
    const float cs = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * 0.65f);
    const float s = 2.0f * std::sqrt(gain) * alpha;
    const float a0 = (gain + 1.0f) - (gain - 1.0f) * cs + s;
    return { gain * ((gain + 1.0f) + (gain - 1.0f) * cs + s) / a0, -2.0f * gain * ((gain - 1.0f) + (gain + 1.0f) * cs) / a0,
        gain * ((gain + 1.0f) + (gain - 1.0f) * cs - s) / a0, 2.0f * ((gain - 1.0f) - (gain + 1.0f) * cs) / a0,
        ((gain + 1.0f) - (gain - 1.0f) * cs - s) / a0 };
}

} // namespace

void SpindralLite::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    const float fs = mSampleRate;
    mRateRatio = fs / 48000.0f;
    mBlockSize = maxBlockSize;
    mLongest = static_cast<int32_t>(std::ceil(kLongestSeconds * fs));
    for (auto* lines : { &mTapeLines, &mModulationLines })
        for (DelayLineBase<float>& line : *lines)
            line.Resize(mLongest + 5);
    for (DelayLineBase<float>& line : mBumpLines)
        line.Resize(static_cast<int32_t>(std::ceil(0.162f * fs)) + 105);
    mStride = maxBlockSize == 0 ? 0 : ((maxBlockSize + 3u) & ~3u);
    const size_t previous = mScratch.size();
    mScratch.Resize(static_cast<size_t>(kSpindralBufferCount) * mStride);
    if (mScratch.size() < previous)
        mScratch.ShrinkToFit();

    for (SmootherInterpLPF* smoother :
        { &mFeedbackSmoother, &mWidthSmoother, &mPingPongWidthSmoother, &mVolumeSmoother, &mDryWetSmoother })
    {
        smoother->mSampleRate = fs;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(std::max(maxBlockSize, 1u));
        smoother->UpdateCoefficients();
    }
    for (uint32_t c = 0; c < 2; ++c)
    {
        mUpSmoothers[c].mTime = mSmootherTimes[0] * 0.2f;
        mDownSmoothers[c].mTime = mSmootherTimes[1] * 0.2f;
        for (SpindralSmootherDouble* smoother : { static_cast<SpindralSmootherDouble*>(&mUpSmoothers[c]),
                 static_cast<SpindralSmootherDouble*>(&mDownSmoothers[c]) })
        {
            smoother->mSampleRate = fs;
            smoother->UpdateCoefficient();
        }
    }
    mFollower.SetSampleRate(maxBlockSize, fs);
    for (SmootherSRL* smoother : { &mLowpassFrequency, &mHighpassFrequency })
    {
        smoother->mSampleRate = fs;
        smoother->mSamplesPerUpdate = std::max(maxBlockSize, 1u);
    }
    mLowpassFrequency.mRange = mParams[kLPFreq].mHigh - mParams[kLPFreq].mLow;
    mHighpassFrequency.mRange = mParams[kHPFreq].mHigh - mParams[kHPFreq].mLow;
    mLowpassFrequency.UpdateCoefficients();
    mHighpassFrequency.UpdateCoefficients();
    mHighpassInUse = mLowpassInUse = -1.0f;

    mHeadHighpass = SpindralHighpass<Biquad>(SpindralW0(100.0f, fs), std::sin(SpindralW0(100.0f, fs)));
    const float noiseW0 = 16.461945f / fs;
    mNoiseFilter = Lowpass(2.62f, std::sin(noiseW0) * 0.70710355f);
    mPreEmphasis = SpindralHighShelf<Biquad>(SpindralW0(2800.0f, fs), 1.4125376f);
    mDeEmphasis = SpindralHighShelf<Biquad>(SpindralW0(2800.0f, fs), 0.70794576f);
    const float denominator = 1.0f + 0.03099442f * fs;
    mDcB0 = 0.030054422f * fs / denominator;
    mDcA1 = (1.0f - 0.03099442f * fs) / denominator;
    mDelays = {};
}

float SpindralLite::RunWowAndFlutter(uint32_t frames)
{
    const float step = kSpindralTwoPi * static_cast<float>(frames) / mSampleRate;
    float sum = 0.0f;
    for (uint32_t i = 0; i < kBankA; ++i)
    {
        mPhaseA[i] = WrapPhase(mPhaseA[i] + static_cast<float>(i + 1) * step * mRateA);
        mOutA[i] = mAmpA[i] * SpindralFastSin(mPhaseA[i]);
        sum += mOutA[i];
    }
    for (uint32_t i = 0; i < kBankB; ++i)
    {
        mPhaseB[i] = WrapPhase(mPhaseB[i] + static_cast<float>(i + 1) * step * mRateB);
        mOutB[i] = mAmpB[i] * SpindralFastSin(mPhaseB[i]);
        sum += mOutB[i];
    }
    return sum;
}

void SpindralLite::ResetState(bool flag)
{
    mFollower.SetActive(flag);
    for (Channel& channel : mChannels)
        channel = Channel {};
    mNoiseState = BiquadState {};
    for (auto* lines : { &mTapeLines, &mModulationLines, &mBumpLines })
        for (DelayLineBase<float>& line : *lines)
            line.Reset();
    constexpr float kPhaseScale = kSpindralTwoPi / 4294967296.0f;
    for (uint32_t i = 0; i < kBankA; ++i)
    {
        mPhaseA[i] = WrapPhase(static_cast<float>(mRandom.Next()) * kPhaseScale);
        mAmpA[i] = kBankAAmplitudes[i];
    }
    for (uint32_t i = 0; i < kBankB; ++i)
    {
        mPhaseB[i] = WrapPhase(static_cast<float>(mRandom.Next()) * kPhaseScale);
        mAmpB[i] = kBankBAmplitudes[i];
    }
    mOutA = {};
    mOutB = {};
    mRateA = mRateB = 0.0f;
    mPreviousSpeedError = RunWowAndFlutter(mBlockSize);
}

float SpindralLite::DelaySamples(const BlockSpec& block)
{
    const float fine = mParams[kDelayTimeFine].GetModulatedValue(block, kDelayTimeFineInput);
    if (mTimeType == kFree)
        return (mParams[kDelayTime].GetModulatedValue(block, kDelayTimeInput) + fine) * mSampleRate * 0.001f;
    const std::vector<float>& times = SyncedTimes();
    const float item = mParams[kDelayTimeSynced].GetModulatedValue(block, kDelayTimeInput);
    const size_t index = static_cast<size_t>(std::clamp(item, 0.0f, static_cast<float>(times.size() - 1)));
    double seconds = std::clamp(static_cast<double>(times[index]) * 240.0 / mTempo, 0.01, static_cast<double>(kLongestSeconds));
    if (mTimeType == kDotted)
        seconds *= 1.5;
    else if (mTimeType == kTriplet)
        seconds *= 2.0 / 3.0;
    return static_cast<float>((seconds + fine * 0.001) * mSampleRate);
}

void SpindralLite::ComputeDelayTargets(const BlockSpec& block, float rightFactor)
{
    const float d = DelaySamples(block);
    const float low = 0.01f * mSampleRate;
    const float high = kLongestSeconds * mSampleRate;
    // A NaN takes the short end.
    const auto clampDelay = [low, high](float v) { return std::fmin(std::fmax(v, low), high); };
    mDelayTargets[0] = clampDelay(d);
    mDelayTargets[1] = clampDelay(d * rightFactor);
}

void SpindralLite::UpdateInputFilters(const BlockSpec& block)
{
    mHighpassFrequency.SetTarget(mParams[kHPFreq].GetModulatedValue(block, kHPFreqInput));
    mLowpassFrequency.SetTarget(mParams[kLPFreq].GetModulatedValue(block, kLPFreqInput));
    if (mJustReset)
    {
        mHighpassFrequency.SetValue(mHighpassFrequency.mTarget);
        mLowpassFrequency.SetValue(mLowpassFrequency.mTarget);
    }
    else
    {
        mHighpassFrequency.Next();
        mLowpassFrequency.Next();
    }
    constexpr float kButterworthAlpha = 0.70710355f;
    if (mHighpassFrequency.mCurrent != mHighpassInUse)
    {
        mHighpassInUse = mHighpassFrequency.mCurrent;
        const float w0 = SpindralW0(mHighpassInUse, mSampleRate);
        mInputHighpass = SpindralHighpass<Biquad>(w0, std::sin(w0) * kButterworthAlpha);
    }
    if (mLowpassFrequency.mCurrent != mLowpassInUse)
    {
        mLowpassInUse = mLowpassFrequency.mCurrent;
        mInputLowpass = Lowpass(mLowpassInUse, std::sin(SpindralW0(mLowpassInUse, mSampleRate)) * kButterworthAlpha);
    }
}

bool SpindralLite::PrepareBlock(BlockSpec& block)
{
    // A host without a tempo keeps the last one.
    if (block.tempo > 0.0f && std::isfinite(block.tempo))
        mTempo = block.tempo;
    if (mDirty[kConfInGainCompensated])
    {
        const float decibels = Plain(kConfInGainCompensated) + kSpindralTapeHeadroomDb;
        mInputGain = std::exp2(kDecibelToLog2 * decibels);
        mOutputGain = std::exp2(-kDecibelToLog2 * decibels);
    }
    if (mDirty[kDelayType] || mDirty[kDelayTimeType])
    {
        mDelayType = static_cast<int32_t>(Plain(kDelayType));
        mTimeType = std::clamp(static_cast<int32_t>(Plain(kDelayTimeType)), 0, static_cast<int32_t>(kDotted));
    }
    UpdateInputFilters(block);

    const float feedback = kSpindralFeedbackScale * mParams[kIntensity].GetModulatedValue(block, kIntensityInput);
    const float dryWet = 2.0f * mParams[kDryWet].GetModulatedValue(block, kDryWetInput);
    const float volume = std::exp2(mParams[kInputVolume].GetModulatedValue(block, kInputVolumeInput) * kDecibelToLog2);
    const bool pingPong = mDelayType == 1;
    const float width = mParams[kStereoWidth].GetModulatedValue(block, kStereoWidthInput);
    const float pingPongWidth = mParams[kStereoWidthPP].GetModulatedValue(block, kStereoWidthInput);
    if (mJustReset)
    {
        mFeedbackSmoother.SetValue(feedback);
        mDryWetSmoother.SetValue(dryWet);
        mVolumeSmoother.SetValue(volume);
        ComputeDelayTargets(block, pingPong ? 1.0f : 1.0f + 0.2f * Plain(kStereoWidth));
        for (uint32_t c = 0; c < 2; ++c)
        {
            mUpSmoothers[c].Jump(mDelayTargets[c]);
            mDownSmoothers[c].Jump(mDelayTargets[c]);
            mDelays[c] = mDelayTargets[c];
        }
        mPingPongWidthSmoother.SetValue(pingPong ? pingPongWidth : 0.0f);
        mWidthSmoother.SetValue(pingPong ? 0.0f : width);
    }
    else
    {
        mFeedbackSmoother.SetTarget(feedback);
        mDryWetSmoother.SetTarget(dryWet);
        mVolumeSmoother.SetTarget(volume);
        mPingPongWidthSmoother.SetTarget(pingPong ? pingPongWidth : 0.0f);
        mWidthSmoother.SetTarget(pingPong ? 0.0f : width);
    }
    return true;
}

void SpindralLite::UpdateSpeedFilters()
{
    const auto& table = SpeedTable();
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float ms = std::clamp(1000.0f * mDelays[c] / mSampleRate, 60.0f, 162.0f);
        const int32_t j = std::clamp(static_cast<int32_t>(ms - 60.0f), 0, kSpeedEntries - 2);
        const float f = (ms - 60.0f) - static_cast<float>(j);
        const SpeedEntry& a = table[static_cast<size_t>(j)];
        const SpeedEntry& b = table[static_cast<size_t>(j) + 1];
        const float f1 = a.f1 + (b.f1 - a.f1) * f;
        const float q1 = a.q1 + (b.q1 - a.q1) * f;
        const float f2 = a.f2 + (b.f2 - a.f2) * f;
        const float q2 = a.q2 + (b.q2 - a.q2) * f;
        mPlayback[c] = Lowpass(f1, std::sin(SpindralW0(f1, mSampleRate)) / (2.0f * q1));
        mLoss[c] = Lowpass(f2, std::sin(SpindralW0(f2, mSampleRate)) / (2.0f * q2));
    }
}

bool SpindralLite::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr || mLongest == 0)
        return false;
    const ScopedDenormalFlush flushDenormals;
    const float fs = mSampleRate;
    const bool pingPong = mDelayType == 1;

    // Slow on purpose: one step per block of a per-sample smoother.
    const float width = mWidthSmoother.Next();
    ComputeDelayTargets(block, 1.0f + 0.2f * width);

    float* pingPongWidth = Buffer(kPingPongWidth);
    float* volume = Buffer(kInputVolumeRamp);
    float* wetGain = Buffer(kWetGain);
    float* dryGain = Buffer(kDryGain);
    mPingPongWidthSmoother.FillBlock(pingPongWidth, frames);
    mVolumeSmoother.FillBlock(volume, frames);
    mDryWetSmoother.FillBlock(wetGain, frames);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float v = wetGain[i];
        dryGain[i] = std::clamp(2.0f - v, 0.0f, 1.0f);
        wetGain[i] = std::clamp(v, 0.0f, 1.0f);
    }

    const float ms0 = std::clamp(1000.0f * std::max(mDelays[0], mDelays[1]) / fs, 60.0f, 1000.0f);
    mRateA = ms0 <= 174.0f ? std::max(11.22f - 0.05973f * ms0, 1e-4f) : std::max(1.0108747f - 0.001010775f * ms0, 0.001f);
    mRateA = std::min(mRateA, 100.0f);
    mRateB = mRateA * 0.14285715f;
    const float wow = RunWowAndFlutter(frames);
    float* ramp = Buffer(kSpeedErrorRamp);
    const float rampStep = (wow - mPreviousSpeedError) / static_cast<float>(std::max(frames, 1u));
    for (uint32_t i = 0; i < frames; ++i)
        ramp[i] = mPreviousSpeedError + static_cast<float>(i + 1) * rampStep;
    mPreviousSpeedError = wow;

    float* gained[2] = { Buffer(kGainedLeft), Buffer(kGainedRight) };
    const float* in[2] = { inputs.left, inputs.right };
    for (uint32_t c = 0; c < 2; ++c)
        for (uint32_t i = 0; i < frames; ++i)
            gained[c][i] = mInputGain * in[c][i] * volume[i];

    UpdateSpeedFilters();
    float cA = 1.25f, cB = 0.00275f;
    if (ms0 <= 134.0f)
        cA = -0.262f, cB = 0.0077f;
    else if (ms0 <= 174.0f)
        cA = -1.68f, cB = 0.0183f;
    else if (ms0 <= 200.0f)
        cA = -0.508f, cB = 0.0115f;

    const float longest = static_cast<float>(mLongest);
    const float bumpScale = 0.09130434f * fs;
    const float errorScale = 0.1f * fs / 48000.0f;
    float* meterSource = Buffer(kMeterSource);
    float* out[2] = { OutputChannel(block, 0), OutputChannel(block, 1) };
    // Outputs before the mix land in the gained buffers, whose sample is read before it is written.
    float* wetOut[2] = { gained[0], gained[1] };
    for (uint32_t i = 0; i < frames; ++i)
    {
        float f[2];
        for (uint32_t c = 0; c < 2; ++c)
            f[c] = mChannels[c].inputLowpass.Run(mInputLowpass, mChannels[c].inputHighpass.Run(mInputHighpass, gained[c][i]));

        const float noise = static_cast<float>(mRandom.Next()) * 9.3132257e-10f - 2.0f;
        const float noiseLow = mNoiseState.Run(mNoiseFilter, noise);

        float offset[2];
        float bumpWeight[2];
        for (uint32_t c = 0; c < 2; ++c)
        {
            // Speeding the tape up (a shorter delay) glides with the faster smoother.
            const bool growing = mDelayTargets[c] > mDelays[c];
            SpindralSmootherLPFDouble& mover = growing ? mUpSmoothers[c] : mDownSmoothers[c];
            SpindralSmootherLPFDouble& follower = growing ? mDownSmoothers[c] : mUpSmoothers[c];
            mover.SetTarget(mDelayTargets[c]);
            mover.Process();
            follower.Jump(mover.mCurrent);
            mDelays[c] = static_cast<float>(mover.mCurrent);
            const float t = std::clamp(mDelays[c], 0.06f * fs, 0.162f * fs) / fs;
            offset[c] = bumpScale * t;
            bumpWeight[c] = (288.96f - 1257.6f * t) / fs;
        }
        if (pingPong)
            offset[1] = 0.0f;

        const float ms = std::clamp(1000.0f * std::max(mDelays[0], mDelays[1]) / fs, 60.0f, 1000.0f);
        const float e = ((cA + cB * ms) * 0.8f * ramp[i] + 561.01245f * noiseLow) * errorScale;

        float tape[2], bump[2], y[2];
        for (uint32_t c = 0; c < 2; ++c)
        {
            const float at = std::clamp(std::floor(mDelays[c] - offset[c]), 1.0f, longest);
            const float error = 0.9f * mModulationLines[c].Read(static_cast<int32_t>(at)) + e;
            // The interpolator needs a neighbour on each side of the read.
            const float p = std::clamp(mDelays[c] + error - offset[c], 2.0f, longest);
            const float whole = std::floor(p);
            tape[c] = mTapeLines[c].ReadInterpolated(static_cast<int32_t>(whole), p - whole);
        }
        for (uint32_t c = 0; c < 2; ++c)
            mModulationLines[c].Push(e);
        for (uint32_t c = 0; c < 2; ++c)
        {
            Channel& ch = mChannels[c];
            float v = ch.deEmphasis.Run(mDeEmphasis, TapeSaturation(tape[c]));
            for (BiquadState& section : ch.playback)
                v = section.Run(mPlayback[c], v);
            v = ch.loss.Run(mLoss[c], v);
            const float played = ch.headHighpass.Run(mHeadHighpass, v);

            DelayLineBase<float>& line = mBumpLines[c];
            if (c == 1 && pingPong)
            {
                bump[c] = played;
                line.Push(played);
            }
            else
            {
                const float far = 2.0f * offset[c];
                const float farWhole = std::floor(far);
                const float a = line.ReadInterpolated(static_cast<int32_t>(farWhole), far - farWhole);
                ch.bumpSum = ch.bumpSum - a + played;
                // A window of near silence sums to nothing: the running sum's rounding residue
                // goes with it, or it would circulate in the loop for ever.
                ch.quietRun = std::fabs(played) < kSpindralQuiet ? ch.quietRun + 1 : 0;
                if (static_cast<float>(ch.quietRun) > far + 4.0f)
                    ch.bumpSum = 0.0f;
                const float nearWhole = std::floor(offset[c]);
                const float b = line.ReadInterpolated(static_cast<int32_t>(nearWhole), offset[c] - nearWhole);
                line.Push(played);
                bump[c] = bumpWeight[c] * ch.bumpSum + (1.00052f - bumpWeight[c]) * b;
            }
            y[c] = mDcB0 * (bump[c] - ch.dcX1) - mDcA1 * ch.dcY1;
            if (std::fabs(y[c]) < kTailFloor)
                y[c] = 0.0f;
            ch.dcX1 = bump[c];
            ch.dcY1 = y[c];
        }

        float pre[2];
        for (uint32_t c = 0; c < 2; ++c)
            pre[c] = mChannels[c].preEmphasis.Run(mPreEmphasis, f[c]);
        const float fb = mFeedbackSmoother.Next();
        if (!pingPong)
        {
            mTapeLines[0].Push(pre[0] + fb * bump[0]);
            mTapeLines[1].Push(pre[1] + fb * bump[1]);
            wetOut[0][i] = y[0];
            wetOut[1][i] = y[1];
            meterSource[i] = std::max(bump[0] + f[0], bump[1] + f[1]);
        }
        else
        {
            mTapeLines[1].Push(bump[0]);
            mTapeLines[0].Push((pre[0] + pre[1]) * 0.5f + fb * tape[1]);
            const float m = (y[0] + y[1]) * 0.5f;
            wetOut[0][i] = m + (y[0] - m) * pingPongWidth[i];
            wetOut[1][i] = m + (y[1] - m) * pingPongWidth[i];
            meterSource[i] = std::max(fb * tape[1] + (f[0] + f[1]) * 0.5f, bump[0]);
        }
    }

    // Both sides per frame: an output may share its buffer with either input.
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float wet = wetGain[i] * mOutputGain;
        const float left = wet * wetOut[0][i] + dryGain[i] * in[0][i];
        const float right = wet * wetOut[1][i] + dryGain[i] * in[1][i];
        if (out[0] != nullptr)
            out[0][i] = left;
        if (out[1] != nullptr)
            out[1][i] = right;
    }

    float* meterIn[1] = { meterSource };
    float* meterOut[1] = { Buffer(kMeterOutput) };
    BlockSpec meterBlock = block;
    meterBlock.inputs = meterIn;
    meterBlock.inputCount = 1;
    meterBlock.outputs = meterOut;
    meterBlock.outputCount = 1;
    meterBlock.auxInputs = nullptr;
    meterBlock.auxInputCount = 0;
    meterBlock.feedback = nullptr;
    meterBlock.feedbackCount = 0;
    const bool measured = RunChild(mFollower, meterBlock).ran;
    SetParameterValue(kPeakMeter, measured && std::fabs(meterOut[0][0]) > kSpindralMeterThreshold ? 1.0f : 0.0f);
    return true;
}

} // namespace Orvessa::dsp
