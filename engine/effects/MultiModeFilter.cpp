#include "engine/effects/MultiModeFilter.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Orvessa::dsp {

namespace {

constexpr float kMmfPi = 3.1415927f;
constexpr float kQBreakpoints[6] = { 0.5f, 1.25f, 2.5f, 5.0f, 10.0f, 15.0f };
// Make-up in dB at the breakpoints, per section count.
constexpr float kPassCompensation[3][6] = {
    { 0.0f, -1.0f, -2.0f, -3.0f, -5.0f, -6.0f },
    { 0.0f, -1.5f, -3.0f, -11.0f, -22.0f, -28.0f },
    { 0.0f, -3.0f, -10.0f, -22.0f, -36.0f, -48.0f },
};
constexpr float kBandCompensation[3][6] = {
    { 6.0f, 4.0f, 2.0f, -2.0f, -6.0f, -8.0f },
    { 12.0f, 6.0f, 0.0f, -12.0f, -22.0f, -24.0f },
    { 20.0f, 10.0f, -3.0f, -18.0f, -36.0f, -48.0f },
};
// Indexed by 2 Q - 1.
constexpr float kBassCompensation[31] = { -31.0f, -23.72727f, -16.45455f, -14.02865f, -12.81447f, -11.60029f,
    -10.38611f, -9.67724f, -9.20398f, -8.73071f, -8.25745f, -7.86912f, -7.58209f, -7.29506f, -7.00804f, -6.72101f,
    -6.43398f, -6.14696f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f, -6.0f };

bool SaturatingType(int32_t type)
{
    return (type >= 1 && type <= 3) || (type >= 5 && type <= 7) || (type >= 9 && type <= 11) || type > 18;
}

float DriveOf(int32_t type)
{
    switch (type)
    {
    case MultiModeFilter::kBandPass12:
        return 2.0f;
    case MultiModeFilter::kBandPass24:
        return 4.0f;
    case MultiModeFilter::kBandPass36:
        return 10.0f;
    default:
        return 1.0f;
    }
}

ModuleParam MmfExponential(const char* name, float min, float max, float curve)
{
    return ModuleParam::InitContinuous(name, MappingTools::kCodeExp, false, min, max, curve, 0.5f);
}

ModuleParam MmfPreset(ModuleParam record, float plain)
{
    record.SetPlainValue(plain);
    return record;
}

std::vector<ModuleParam> MultiModeFilterParameters()
{
    std::vector<ModuleParam> out;
    out.reserve(MultiModeFilter::kParamCount);
    out.push_back(ModuleParam::InitLinear("Stereo"));
    out.push_back(MmfPreset(ModuleParam::InitStepped("Mode", MultiModeFilter::kTypeCount, 0.0f, 1.0f), 1.0f));
    out.push_back(MmfPreset(MmfExponential("Freq", MultiModeFilter::kLowestFreq, MultiModeFilter::kHighestFreq, 6.0f), 20000.0f));
    out.push_back(MmfPreset(MmfExponential("CombFreq", 20.0f, 2000.0f, 6.0f), 2000.0f));
    out.push_back(MmfPreset(MmfExponential("Q", 0.5f, 15.0f, 5.0f), 0.70710677f));
    out.push_back(MmfPreset(
        ModuleParam::InitContinuous("Gain", MappingTools::kCodeLinear, false, -15.0f, 15.0f, 1.0f, 0.5f), 0.0f));
    out.push_back(ModuleParam::InitLinear("FMAmount"));
    out.push_back(ModuleParam::InitLinear("ConfBypassOnOpen"));
    out.push_back(ModuleParam::InitLinear("ConfFadeOnModeChange"));
    out.push_back(MmfPreset(ModuleParam::InitLinear("ConfGainCompensationOn"), 1.0f));
    out.push_back(ModuleParam::InitLinear("BassComp"));
    out.push_back(ModuleParam::InitStepped("ConfFMAudioRate", 2, 0.0f, 1.0f));
    return out;
}

} // namespace

MultiModeFilter::MultiModeFilter(std::string name)
    : UnitModule(std::move(name), kInputCount, 2, MultiModeFilterParameters())
{
    mModeIndex.fill(-1.0f);
}

void MultiModeFilter::SetAvailableModes(const std::vector<uint32_t>& types)
{
    if (mPrepared)
        return;
    std::vector<uint32_t> valid;
    valid.reserve(types.size());
    for (uint32_t type : types)
        if (type < kTypeCount)
            valid.push_back(type);
    mAvailable = std::move(valid);
    mModeIndex.fill(-1.0f);
    for (size_t i = 0; i < mAvailable.size(); ++i)
        mModeIndex[mAvailable[i]] = static_cast<float>(i);
    // With nothing to offer "Mode" keeps its shape and the filter its constructed type.
    if (!mAvailable.empty())
        SetParameterStepped(kMode, static_cast<uint32_t>(mAvailable.size()), 0.0f, 1.0f);
}

int32_t MultiModeFilter::ListedType()
{
    if (mAvailable.empty())
        return mType;
    const float plain = Plain(kMode);
    const float last = static_cast<float>(mAvailable.size() - 1);
    const float clamped = plain >= 0.0f ? std::min(plain, last) : 0.0f; // NaN reads as the first
    return static_cast<int32_t>(mAvailable[static_cast<size_t>(clamped)]);
}

void MultiModeFilter::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = dsp::UsableSampleRate(sampleRate);
    mInvSampleRate = 1.0f / mSampleRate;
    const uint32_t frames = std::max(maxBlockSize, 1u);
    mInvMaxFrames = 1.0f / static_cast<float>(frames);
    mCapacity = (frames + 3u) & ~3u;
    mScratch.AssignZeros(static_cast<size_t>(mCapacity) * 4u);
    mCombDelay = mScratch.data();
    mGainCompFactor = mCombDelay + mCapacity;
    mBassCompFactor = mGainCompFactor + mCapacity;
    mFmCutoff = mBassCompFactor + mCapacity;
    const bool combs = std::find_if(mAvailable.begin(), mAvailable.end(),
                           [](uint32_t type) { return type == kCombFeedback || type == kCombFeedForward; })
        != mAvailable.end();
    if (combs)
        for (DelayLineBase<float>& line : mCombLines)
            line.Resize(static_cast<int32_t>(mSampleRate / 20.0f) + 5);
    mFadeIncrement = 1.0f / (static_cast<float>(kFadeBlocks * frames) - 1.0f);
    for (SmootherLPF* smoother : { &mCutoffSmoother, &mGainSmoother, &mQSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = frames;
        smoother->UpdateCoefficients();
    }
    mCombDelaySmoother.mSampleRate = mSampleRate;
    mCombDelaySmoother.mSamplesPerUpdate = 1;
    mCombDelaySmoother.mRange = mSampleRate / 20.0f - mSampleRate / 2000.0f;
    mCombDelaySmoother.UpdateCoefficients();
    for (SmootherInterpLPF* smoother : { &mGainCompSmoother, &mBassCompSmoother })
    {
        smoother->mSampleRate = mSampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(frames);
        smoother->UpdateCoefficients();
    }
    mPrepared = true;
    mFmAudioRateRequested = Plain(kConfFMAudioRate) > 0.5f;
}

void MultiModeFilter::ResetState(bool)
{
    mGainCompOn = Switch(kConfGainCompensationOn);
    mFadeState = 0;
    mFadeCounter = 0;
}

void MultiModeFilter::ResolveType()
{
    mType = ListedType();
    mBassCompOn = Switch(kBassComp);
    mSaturating = mBassCompOn && SaturatingType(mType);
    mDrive = DriveOf(mType);
    switch (mType)
    {
    case kLowPass6:
    case kHighPass6:
    case kBandPass6:
        mTopology = kOnePole;
        break;
    case kLowPass24:
    case kHighPass24:
    case kBandPass24:
    case kAllPass4:
    case kNotch2:
        mTopology = kStateVariable;
        mSections = 2;
        break;
    case kLowPass36:
    case kHighPass36:
    case kBandPass36:
    case kAllPass6:
    case kNotch3:
        mTopology = kStateVariable;
        mSections = 3;
        break;
    case kCombFeedback:
    case kCombFeedForward:
        mTopology = kComb;
        break;
    case kLowPass12:
    case kHighPass12:
    case kBandPass12:
    case kAllPass2:
    case kNotch1:
    case kBell:
        mTopology = kStateVariable;
        mSections = 1;
        break;
    default:
        break;
    }
}

float MultiModeFilter::ModulatedCombAmount(const BlockSpec& block)
{
    return std::clamp(mParams[kQ].GetNormalizedValue() + FirstSampleIfActive(block, kQInput), 0.0f, 1.0f);
}

void MultiModeFilter::ClearFilterState(const BlockSpec& block)
{
    mOnePoleState = {};
    mOnePoleStateB = {};
    mIc1 = {};
    mIc2 = {};
    if (mTopology == kComb)
    {
        mCombDelaySmoother.SetValue(mSampleRate / Modulated(kCombFreq, block, kFreqInput));
        for (DelayLineBase<float>& line : mCombLines)
            line.Reset();
    }
}

void MultiModeFilter::ApplyType(const BlockSpec& block)
{
    ResolveType();
    mQ = Modulated(kQ, block, kQInput);
    mInvQ = 1.0f / mQ;
    mCombAmount = ModulatedCombAmount(block);
    mCutoff = Modulated(kFreq, block, kFreqInput);
    mBellGain = DecibelsToFactor(Modulated(kGain, block, kGainInput));
    ClearFilterState(block);
    ComputeCoefficients();
    // A new type starts on its own coefficients, not on a ramp from the previous type's.
    mSa1 = mSa1Target;
    mSa2 = mSa2Target;
    mSa3 = mSa3Target;
    mM1 = mM1Target;
    mSa1Step = mSa2Step = mSa3Step = mM1Step = 0.0f;
    JumpSmoothersToTargets(block);
}

void MultiModeFilter::ComputeCoefficients()
{
    // Below 40 kHz sample rate the top of the cutoff range would pass Nyquist and turn the
    // warped frequency negative.
    const float fc = std::min(mCutoff, 0.49f * mSampleRate);
    const float fs = mSampleRate;
    switch (mTopology)
    {
    case kOnePole:
    {
        const float k = fs / (kMmfPi * fc);
        if (mType == kHighPass6)
        {
            mB0 = k / (k + 1.0f);
            mB1 = -mB0;
            mA1 = 1.0f / (k + 1.0f) - mB0;
            break;
        }
        const float g = std::tan(kMmfPi * fc * mInvSampleRate);
        mB0 = mB1 = 1.0f / (1.0f / g + 1.0f);
        mA1 = mB0 * (1.0f - 1.0f / g);
        if (mType == kBandPass6)
        {
            mB0b = k / (k + 1.0f);
            mB1b = -mB0b;
            mA1b = (1.0f / (k + 1.0f) - mB0b) * 0.5f;
        }
        break;
    }
    case kStateVariable:
    {
        mSa1 = mSa1Target;
        mSa2 = mSa2Target;
        mSa3 = mSa3Target;
        mM1 = mM1Target;
        const float g = std::tan(kMmfPi * fc * mInvSampleRate);
        const float k = mInvQ;
        const float a1 = 1.0f / (1.0f + g * (g + k));
        const float a2 = g * a1;
        const float a3 = g * a2;
        float m1 = 0.0f;
        switch (mType)
        {
        case kLowPass12:
        case kLowPass24:
        case kLowPass36:
            mM0 = 0.0f, m1 = 0.0f, mM2 = 1.0f;
            break;
        case kHighPass12:
        case kHighPass24:
        case kHighPass36:
            mM0 = 1.0f, m1 = -k, mM2 = -1.0f;
            break;
        case kBandPass12:
        case kBandPass24:
        case kBandPass36:
            mM0 = 0.0f, m1 = 1.0f, mM2 = 0.0f;
            break;
        case kAllPass2:
        case kAllPass4:
        case kAllPass6:
            mM0 = 1.0f, m1 = -2.0f * k, mM2 = 0.0f;
            break;
        case kNotch1:
        case kNotch2:
        case kNotch3:
            mM0 = 1.0f, m1 = -k, mM2 = 0.0f;
            break;
        default: // bell
            mM0 = 1.0f, m1 = (mBellGain - 1.0f) * k, mM2 = 0.0f;
            break;
        }
        mSa1Step = (a1 - mSa1Target) * mInvMaxFrames;
        mSa2Step = (a2 - mSa2Target) * mInvMaxFrames;
        mSa3Step = (a3 - mSa3Target) * mInvMaxFrames;
        mM1Step = (m1 - mM1Target) * mInvMaxFrames;
        mSa1Target = a1;
        mSa2Target = a2;
        mSa3Target = a3;
        mM1Target = m1;
        break;
    }
    default:
        mCombGain = 0.99f * mCombAmount;
        break;
    }
}

float MultiModeFilter::GainCompensation(uint32_t type, float q, float combGain, bool compensationOn, bool bassCompOn)
{
    if (!compensationOn)
        return 1.0f;
    if (type == kCombFeedback)
    {
        const float c = combGain;
        return 1.00086f - 0.5438554f * c + 1.296221f * c * c - 1.560468f * c * c * c;
    }
    if (bassCompOn)
        return 1.0f;
    const bool pass = (type >= kLowPass12 && type <= kLowPass36) || (type >= kHighPass12 && type <= kHighPass36);
    const bool band = type >= kBandPass12 && type <= kBandPass36;
    if (!pass && !band)
        return 1.0f;
    const uint32_t sections = pass ? (type >= kHighPass12 ? type - kHighPass12 : type - kLowPass12) : type - kBandPass12;
    const float* row = pass ? kPassCompensation[sections] : kBandCompensation[sections];
    uint32_t s = 5;
    if (q <= 1.25f)
        s = 1;
    else if (q <= 2.5f)
        s = 2;
    else if (q <= 5.0f)
        s = 3;
    else if (q <= 10.0f)
        s = 4;
    const float q0 = kQBreakpoints[s - 1];
    const float q1 = kQBreakpoints[s];
    return DecibelsToFactor(row[s - 1] + (q - q0) * (row[s] - row[s - 1]) / (q1 - q0));
}

float MultiModeFilter::GainCompensationTarget() const
{
    if (mTopology == kOnePole)
        return 1.0f;
    return GainCompensation(static_cast<uint32_t>(mType), mQ, mCombGain, mGainCompOn, mBassCompOn);
}

float MultiModeFilter::BassCompensationTarget() const
{
    const float x = std::clamp(2.0f * mQ - 1.0f, 0.0f, 30.0f);
    const int32_t i = std::min(static_cast<int32_t>(x), 29);
    const float db = kBassCompensation[i] + (kBassCompensation[i + 1] - kBassCompensation[i]) * (x - static_cast<float>(i));
    return DecibelsToFactor(db);
}

void MultiModeFilter::JumpSmoothersToTargets(const BlockSpec& block)
{
    mQSmoother.SetValue(mQ);
    mCutoffSmoother.SetValue(mCutoff);
    mGainSmoother.SetValue(Modulated(kGain, block, kGainInput));
    mCombDelaySmoother.SetValue(mSampleRate / Modulated(kCombFreq, block, kFreqInput));
    mGainCompSmoother.SetValue(GainCompensationTarget());
    if (mSaturating)
        mBassCompSmoother.SetValue(BassCompensationTarget());
}

float MultiModeFilter::Saturate(float x)
{
    const float a = std::fabs(x);
    if (a <= 1.0f)
        return x - 0.13519187f * x * a - 0.10321397f * x * a * a;
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    if (a <= 2.0f)
        return sign * (((0.08575832f * a - 0.5605742f) * a + 1.2838478f) * a - 0.04743774f);
    return sign * (a - 1.5091578f) / (a - 1.4908422f);
}

bool MultiModeFilter::PrepareBlock(BlockSpec& block)
{
    if (Dirty(kConfBypassOnOpen))
        mBypassOnOpen = Switch(kConfBypassOnOpen);
    if (Dirty(kConfGainCompensationOn))
        mGainCompOn = Switch(kConfGainCompensationOn);
    if (Dirty(kConfFadeOnModeChange))
        mFadeOnModeChange = Switch(kConfFadeOnModeChange);
    if (Dirty(kStereo))
        mStereo = Switch(kStereo);

    if (mJustReset)
    {
        ApplyType(block);
    }
    else
    {
        bool apply = false;
        if (!mFadeOnModeChange)
            apply = Dirty(kMode);
        else if (mFadeState == 2)
            apply = mFadeCounter == 0;
        else if (mFadeState == 0 && (Dirty(kMode) || (mFadeCounter == 0 && mType != ListedType())))
            mFadeState = 1;
        if (mFadeState == 2)
            apply = apply || mFadeCounter == 0;
        else if (mFadeState == 0 && (Dirty(kBassComp) || (mFadeCounter == 0 && mBassCompOn != Switch(kBassComp))))
            mFadeState = 1;
        if (apply)
            ApplyType(block);
    }

    if (Dirty(kConfFMAudioRate))
        mFmAudioRateRequested = Plain(kConfFMAudioRate) > 0.5f;

    const uint32_t frames = std::min(block.frameCount, mCapacity);
    if (mTopology == kComb)
    {
        mCombDelaySmoother.SetTarget(mSampleRate / Modulated(kCombFreq, block, kFreqInput));
        mCombDelaySmoother.FillBlock(mCombDelay, frames);
        mCombAmount = ModulatedCombAmount(block);
    }
    else
    {
        mFmAmount = Modulated(kFMAmount, block, kFMAmountInput);
        float target = Modulated(kFreq, block, kFreqInput);
        if (!mFmAudioRateRequested && mFmAmount > 0.0f)
            target = std::clamp(std::exp2(10.0f * mFmAmount * FirstSample(block, kFMInput)) * target, kLowestFreq, kHighestFreq);
        mCutoffSmoother.SetTarget(target);
        mCutoff = mCutoffSmoother.Next();
        if (mTopology == kStateVariable)
        {
            mQSmoother.SetTarget(Modulated(kQ, block, kQInput));
            mQ = mQSmoother.Next();
            mInvQ = 1.0f / mQ;
            if (mType == kBell)
            {
                mGainSmoother.SetTarget(Modulated(kGain, block, kGainInput));
                mBellGain = DecibelsToFactor(mGainSmoother.Next());
            }
        }
    }

    mFmAudioRateActive = mFmAmount > 0.0f && mFmAudioRateRequested && mTopology != kComb;
    if (mFmAudioRateActive)
    {
        // A missing FM input is silence: the cutoff stays where it is.
        const float* fm = InputChannel(block, kFMInput);
        const float depth = 10.0f * mFmAmount;
        for (uint32_t i = 0; i < frames; ++i)
            mFmCutoff[i] = std::clamp(std::exp2((fm != nullptr ? fm[i] : 0.0f) * depth) * mCutoff, kLowestFreq, kHighestFreq);
    }
    else
    {
        ComputeCoefficients();
    }

    mGainCompSmoother.SetTarget(GainCompensationTarget());
    mGainCompSmoother.FillBlock(mGainCompFactor, frames);

    if (mBypassOnOpen)
    {
        const float* freqInput = InputChannel(block, kFreqInput);
        const bool modulated = freqInput != nullptr && freqInput[-1] != 0.0f;
        const bool open = !modulated
            && ((mCutoff == kHighestFreq && mType < int32_t { kHighPass6 })
                || (mCutoff == kLowestFreq && mType >= int32_t { kHighPass6 } && mType <= int32_t { kHighPass36 }));
        if (!open && mBypassed)
            ClearFilterState(block);
        mBypassed = open;
    }
    else
    {
        mBypassed = false;
    }

    if (mSaturating)
    {
        mBassCompSmoother.SetTarget(BassCompensationTarget());
        mBassCompSmoother.FillBlock(mBassCompFactor, frames);
    }
    return true;
}

void MultiModeFilter::RenderOnePole(const float* const* in, float* const* out, uint32_t channels, uint32_t frames)
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        float s = mOnePoleState.v[c];
        const float* x = in[c];
        float* y = out[c];
        for (uint32_t i = 0; i < frames; ++i)
        {
            if (mFmAudioRateActive)
            {
                mCutoff = mFmCutoff[i];
                ComputeCoefficients();
            }
            const float v = x[i];
            const float r = mB0 * v + s;
            s = mB1 * v - mA1 * r;
            y[i] = r;
        }
        mOnePoleState.v[c] = s;
        if (mType == kBandPass6)
        {
            float sb = mOnePoleStateB.v[c];
            for (uint32_t i = 0; i < frames; ++i)
            {
                if (mFmAudioRateActive)
                {
                    mCutoff = mFmCutoff[i];
                    ComputeCoefficients();
                }
                const float v = 2.0f * y[i];
                const float r = mB0b * v + sb;
                sb = mB1b * v - mA1b * r;
                y[i] = r;
            }
            mOnePoleStateB.v[c] = sb;
        }
    }
}

void MultiModeFilter::RenderStateVariable(const float* const* in, float* const* out, uint32_t channels, uint32_t frames)
{
    const uint32_t sections = static_cast<uint32_t>(std::clamp(mSections, 1, static_cast<int32_t>(kMaxSections)));
    for (uint32_t i = 0; i < frames; ++i)
    {
        if (mFmAudioRateActive)
        {
            mCutoff = mFmCutoff[i];
            ComputeCoefficients();
        }
        mSa1 += mSa1Step;
        mSa2 += mSa2Step;
        mSa3 += mSa3Step;
        mM1 += mM1Step;
        float outGain = mGainCompFactor[i];
        float inGain = 1.0f;
        if (mSaturating)
        {
            inGain = mDrive * mBassCompFactor[i];
            outGain = mGainCompFactor[i] / mBassCompFactor[i];
        }
        for (uint32_t c = 0; c < channels; ++c)
        {
            float x = in[c][i] * inGain;
            for (uint32_t s = 0; s < sections; ++s)
            {
                float& ic1 = mIc1[s].v[c];
                float& ic2 = mIc2[s].v[c];
                const float d = x - ic2;
                const float bp = mSa1 * ic1 + mSa2 * d;
                const float lp = ic2 + mSa2 * ic1 + mSa3 * d;
                if (mSaturating)
                {
                    ic1 = Saturate(2.0f * bp - ic1);
                    ic2 = Saturate(2.0f * lp - ic2);
                }
                else
                {
                    ic1 = 2.0f * bp - ic1;
                    ic2 = 2.0f * lp - ic2;
                }
                x = mM0 * x + mM1 * bp + mM2 * lp;
            }
            out[c][i] = x * outGain;
        }
    }
    // A block shorter than the ramp leaves the rest of it to the next one's reset to the target.
}

void MultiModeFilter::RenderComb(const float* const* in, float* const* out, uint32_t channels, uint32_t frames)
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        DelayLineBase<float>& line = mCombLines[c];
        const int32_t longest = line.GetLength();
        if (longest <= 0)
        {
            // Combs were not offered when the lines were sized: pass the input on.
            if (out[c] != in[c])
                std::copy(in[c], in[c] + frames, out[c]);
            continue;
        }
        for (uint32_t i = 0; i < frames; ++i)
        {
            const int32_t distance = std::clamp(static_cast<int32_t>(mCombDelay[i]), 1, longest);
            const float x = in[c][i];
            const float y = x + mCombGain * line.Read(distance);
            if (mType == kCombFeedback)
            {
                line.Push(y);
                out[c][i] = y * mGainCompFactor[i];
            }
            else
            {
                line.Push(x);
                out[c][i] = y;
            }
        }
    }
}

void MultiModeFilter::ApplyFade(float* const* out, uint32_t channels, uint32_t frames)
{
    if (mFadeState == 0)
    {
        mFadeCounter = 1;
        return;
    }
    const float start = static_cast<float>(mFadeCounter * frames);
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float rise = (start + static_cast<float>(i)) * mFadeIncrement;
            out[c][i] *= mFadeState == 1 ? 1.0f - rise : rise;
        }
    if (++mFadeCounter == kFadeBlocks)
    {
        mFadeCounter = 0;
        mFadeState = mFadeState == 1 ? 2 : 0;
    }
}

bool MultiModeFilter::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mCapacity);
    if (inputs.left == nullptr)
        return true;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;
    float* const left = block.outputs[0];
    float* const right = OutputChannel(block, 1);
    if (left == nullptr)
        return true;
    const uint32_t channels = mStereo && right != nullptr ? 2u : 1u;
    const float* in[2] = { inputs.left, inputs.right };
    float* out[2] = { left, right };

    if (mBypassed)
    {
        for (uint32_t c = 0; c < channels; ++c)
            if (out[c] != in[c])
                std::copy(in[c], in[c] + frames, out[c]);
        return true;
    }
    switch (mTopology)
    {
    case kOnePole:
        RenderOnePole(in, out, channels, frames);
        break;
    case kStateVariable:
        RenderStateVariable(in, out, channels, frames);
        break;
    default:
        RenderComb(in, out, channels, frames);
        break;
    }
    ApplyFade(out, channels, frames);
    return true;
}

} // namespace Orvessa::dsp
