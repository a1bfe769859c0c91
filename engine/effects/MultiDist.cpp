#include "engine/effects/MultiDist.h"

#include "basictools/math/mapping/MappingSimd.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/Decibels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Orvessa::dsp {

namespace {

enum EMultiDistView : uint32_t
{
    kDriveView = 0,
    kDrivenView,
    kOutputGainView,
    kMakeUpView,
    kViewCount
};

constexpr float kDecibelToLn = 0.115129255f;
constexpr float kExpLimit = 88.37626f;

ModuleParam MultiDistLinear(const char* name, float min, float max)
{
    return ModuleParam::InitContinuous(name, MappingTools::kCodeLinear, false, min, max, 1.0f, 0.5f);
}

uint32_t RoundUpToFour(uint32_t value)
{
    return (value + 3u) & ~3u;
}

} // namespace

MultiDist::MultiDist(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount, kParamCount)
{
    AddParameter(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("DistType", kShapeCurveCount, 0.0f, 1.0f));
    AddParameter(MultiDistLinear("Drive", 0.0f, 60.0f));
    AddParameter(MultiDistLinear("OutputGain", -24.0f, 3.0f));
    AddParameter(ModuleParam::InitStepped("AutoComp", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ConfFeedbackOn", 2, 0.0f, 1.0f));
    AddParameter(MultiDistLinear("ConfGainStagingIn", -60.0f, 60.0f));
    AddParameter(MultiDistLinear("ConfGainStagingOut", -60.0f, 60.0f));
    AddParameter(ModuleParam::InitStepped("ConfAntiAl", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("ConfUpsamp", 2, 0.0f, 1.0f));
    SetParameterValue(kStereo, 1.0f);
    SetParameterPlainValue(kDistType, 1.0f);
    SetParameterPlainValue(kDrive, 0.0f);
    SetParameterPlainValue(kOutputGain, 0.0f);
    SetParameterValue(kAutoComp, 1.0f);
    SetParameterPlainValue(kConfGainStagingIn, 0.0f);
    SetParameterPlainValue(kConfGainStagingOut, 0.0f);
    SetParameterValue(kConfUpsamp, 1.0f);
    for (Resampler& resampler : mResamplers)
        resampler.Init(kOversampling, Resampler::kRecursive, 0);
    for (SmootherInterpLPF* smoother : { &mDriveSmoother, &mOutputSmoother })
        smoother->mThreshold = 1e-12;
}

void MultiDist::SetCurveCodes(std::vector<int32_t> codes)
{
    mCurveCodes = std::move(codes);
    const auto items = static_cast<uint32_t>(mCurveCodes.empty() ? kShapeCurveCount : mCurveCodes.size());
    SetParameterStepped(kDistType, items, 0.0f, 1.0f);
}

uint32_t MultiDist::CurveCodeFor(float item) const
{
    // The item may come from a range wider than the list; the list's ends hold.
    const float last = static_cast<float>((mCurveCodes.empty() ? kShapeCurveCount : mCurveCodes.size()) - 1);
    const auto index = static_cast<uint32_t>(item >= 0.0f ? std::min(item, last) : 0.0f);
    if (mCurveCodes.empty())
        return index;
    const int32_t code = mCurveCodes[index];
    return code >= 0 ? static_cast<uint32_t>(code) : kShapeCurveCount;
}

void MultiDist::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const uint32_t frames = std::max(maxBlockSize, 1u);
    mCapacity = RoundUpToFour(frames);
    mBlockBuffers.AssignZeros(static_cast<size_t>(kViewCount) * mCapacity);
    mWork.AssignZeros(RoundUpToFour(kOversampling * frames));
    const float rate = dsp::UsableSampleRate(sampleRate);
    for (SmootherInterpLPF* smoother : { &mDriveSmoother, &mOutputSmoother })
    {
        smoother->mSampleRate = rate;
        smoother->SetInterpSteps(frames);
        smoother->UpdateCoefficients();
    }
}

void MultiDist::ResetState(bool)
{
    for (Resampler& resampler : mResamplers)
        resampler.ClearState();
    mOutputSmoother.SetValue(DecibelsToFactor(Plain(kOutputGain) + Plain(kConfGainStagingOut)));
    // F(0) is not 0 for every curve: a stored 0 would turn the first sample after a reset into a
    // spike, so the antiderivatives are those of the cleared inputs under the current curve.
    mAntiderivatives = {};
    RecomputeAntiderivatives();
}

float MultiDist::TotalDriveDb(BlockSpec& block)
{
    return mParams[kDrive].GetModulatedValue(block, kDriveInput) + mStagingInDb;
}

void MultiDist::RecomputeAntiderivatives()
{
    for (AntiderivativeState& state : mAntiderivatives)
        state.Recompute(mCurveCode);
}

bool MultiDist::PrepareBlock(BlockSpec& block)
{
    const uint32_t frames = std::min(block.frameCount, mCapacity);
    if (mAnyDirty)
    {
        if (std::all_of(mDirty.begin(), mDirty.end(), [](uint8_t flag) { return flag != 0; }))
        {
            mStagingInDb = Plain(kConfGainStagingIn);
            mCurveCode = CurveCodeFor(Plain(kDistType));
            mOutputSmoother.SetValue(DecibelsToFactor(Plain(kOutputGain) + Plain(kConfGainStagingOut)));
            const float drive = TotalDriveDb(block);
            mDriveSmoother.SetValue(drive);
            mLastMakeUp = DecibelsToFactor(CompensationGainDb(mCurveCode, drive));
            if (mAntiAliasing)
                RecomputeAntiderivatives();
        }
        if (Changed(kConfFeedbackOn))
            mFeedback = SwitchOn(kConfFeedbackOn);
        if (Changed(kConfGainStagingIn))
            mStagingInDb = Plain(kConfGainStagingIn);
        if (Changed(kConfGainStagingOut))
            mStagingOutDb = Plain(kConfGainStagingOut);
        if (Changed(kStereo))
            mChannels = mParams[kStereo].GetNormalizedValue() >= 0.5f ? 2 : 1;
        if (Changed(kConfAntiAl))
        {
            const bool wasOn = mAntiAliasing;
            mAntiAliasing = SwitchOn(kConfAntiAl);
            if (mAntiAliasing && !wasOn)
                RecomputeAntiderivatives();
        }
        if (Changed(kConfUpsamp))
            mOversampling = SwitchOn(kConfUpsamp);
        if (Changed(kDistType))
        {
            mCurveCode = CurveCodeFor(Plain(kDistType));
            if (mAntiAliasing)
                RecomputeAntiderivatives();
        }
    }
    mDriveSmoother.SetTarget(TotalDriveDb(block));
    mDriveSmoother.FillBlock(View(kDriveView), frames);
    mOutputSmoother.SetTarget(DecibelsToFactor(Plain(kOutputGain) + mStagingOutDb));
    mOutputSmoother.FillBlock(View(kOutputGainView), frames);
    if (mAnyDirty && Changed(kAutoComp))
        mMakeUpOn = SwitchOn(kAutoComp);
    return true;
}

void MultiDist::ShapeChannel(uint32_t channel, uint32_t frames)
{
    float* work = mWork.data();
    AntiderivativeState& state = mAntiderivatives[channel];
    if (mAntiAliasing)
    {
        for (uint32_t i = 0; i < frames; ++i)
            work[i] = ShapeAntiAliased(mCurveCode, work[i], state);
        return;
    }
    state.previousInput = work[frames - 1];
    ShapeCurveBlock(mCurveCode, work, frames);
}

bool MultiDist::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    const StereoInputs inputs = StereoInputsOrPassOn(block, mCapacity);
    if (inputs.left == nullptr || frames == 0)
        return inputs.left != nullptr;
    const ScopedDenormalFlush flushDenormals;
    namespace Simd = MappingTools::Simd;

    float* makeUp = View(kMakeUpView);
    if (mMakeUpOn)
    {
        const float target = DecibelsToFactor(CompensationGainDb(mCurveCode, View(kDriveView)[frames - 1]));
        const float step = (target - mLastMakeUp) / static_cast<float>(frames);
        for (uint32_t i = 0; i < frames; ++i)
            makeUp[i] = mLastMakeUp + static_cast<float>(i + 1) * step;
        mLastMakeUp = makeUp[frames - 1];
    }

    const float* drive = View(kDriveView);
    const float* outputGain = View(kOutputGainView);
    float* driven = View(kDrivenView);
    float* work = mWork.data();
    const uint32_t workFrames = mOversampling ? kOversampling * frames : frames;
    const float* sources[2] = { inputs.left, inputs.right };
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* out = OutputChannel(block, c);
        if (out == nullptr)
            continue;
        const float* in = sources[c];
        uint32_t i = 0;
        for (; i + 4 <= frames; i += 4)
        {
            const __m128 gain = Simd::Exp(_mm_mul_ps(_mm_loadu_ps(drive + i), Simd::Splat(kDecibelToLn)));
            _mm_storeu_ps(driven + i, _mm_mul_ps(_mm_loadu_ps(in + i), gain));
        }
        for (; i < frames; ++i)
            driven[i] = in[i] * std::exp(std::clamp(drive[i] * kDecibelToLn, -kExpLimit, kExpLimit));
        // A return the owner does not connect is silence.
        const float* feedbackReturn = mFeedback ? InputChannel(block, kLeftFeedbackReturn + c) : nullptr;
        if (feedbackReturn != nullptr)
            for (uint32_t i = 0; i < frames; ++i)
                driven[i] += feedbackReturn[i];

        if (mOversampling)
            mResamplers[c].Upsample(driven, frames, work);
        else
            std::memcpy(work, driven, frames * sizeof(float));
        ShapeChannel(c, workFrames);
        if (mOversampling)
            mResamplers[c].Downsample(work, frames, out);
        else
            std::memcpy(out, work, frames * sizeof(float));

        // The send carries the shaped signal before the output and make-up gains.
        float* send = mFeedback ? OutputChannel(block, kLeftFeedbackSend + c) : nullptr;
        if (send != nullptr)
            std::memcpy(send, out, frames * sizeof(float));
        for (i = 0; i + 4 <= frames; i += 4)
        {
            __m128 gain = _mm_loadu_ps(outputGain + i);
            if (mMakeUpOn)
                gain = _mm_mul_ps(gain, _mm_loadu_ps(makeUp + i));
            _mm_storeu_ps(out + i, _mm_mul_ps(_mm_loadu_ps(out + i), gain));
        }
        for (; i < frames; ++i)
            out[i] *= mMakeUpOn ? outputGain[i] * makeUp[i] : outputGain[i];
    }
    // A mono distortion is heard on both sides rather than leaving the right output stale.
    if (mChannels == 1)
    {
        const float* left = OutputChannel(block, kLeftOutput);
        float* right = OutputChannel(block, kRightOutput);
        if (left != nullptr && right != nullptr && right != left)
            std::memcpy(right, left, frames * sizeof(float));
        float* rightSend = mFeedback ? OutputChannel(block, kRightFeedbackSend) : nullptr;
        const float* leftSend = OutputChannel(block, kLeftFeedbackSend);
        if (rightSend != nullptr && leftSend != nullptr && rightSend != leftSend)
            std::memcpy(rightSend, leftSend, frames * sizeof(float));
    }
    return true;
}

} // namespace Orvessa::dsp
