#include "engine/effects/StereoPan.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Float4.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/ScopedDenormalFlush.h"
#include "engine/framework/SinCos4.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvessa::dsp {

namespace {

enum EPanBuffer : uint32_t
{
    kPanLfoLeft = 0,
    kPanLfoRight,
    kPanUnused,
    kPanDepth,
    kPanPosition,
    kPanSplitFirst,
    kPanBufferCount = kPanSplitFirst + 6 // the splitter's outputs
};

static_assert(kPanBufferCount - kPanSplitFirst == static_cast<uint32_t>(MultibandSplitter::kOutputCount));

constexpr float kPanQuarterPi = 0.78539816f;

} // namespace

StereoPan::StereoPan(std::string name)
    : ModuleContainer(std::move(name), kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("LFO", 0u),
          std::forward_as_tuple("MultibandSplitter"))
{
    const int32_t linear = MappingTools::kCodeLinear;
    AddParameter(ModuleParam::InitLinear("Amount"));
    AddParameter(ModuleParam::InitLinear("LoMono"));
    AddParameter(ModuleParam::InitContinuous("LoMonoCutoff", linear, false, 50.0f, 200.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("Pan", linear, false, -1.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("PanMode", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Invert"));

    LFO& lfo = GetLfo();
    lfo.SetParameterPlainValue(LFO::kWaveform, 0.0f);
    lfo.SetParameterValue(LFO::kControlRate, 1.0f);
    lfo.SetParameterValue(LFO::kStereo, 1.0f);
    lfo.SetParameterValue(LFO::kStereoSpread, 0.5f);
    lfo.SetParameterPlainValue(LFO::kPhaseInit, 0.0f);
    MultibandSplitter& splitter = GetSplitter();
    splitter.SetParameterValue(MultibandSplitter::kLowMidCrossover, 0.0f);
    splitter.SetParameterValue(MultibandSplitter::kMidHighCrossover, 0.0f);
    splitter.SetParameterValue(MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterValue(MultibandSplitter::kHighOnOff, 0.0f);
    splitter.SetParameterValue(MultibandSplitter::kStereo, 1.0f);

    SetParameterValue(kLoMono, 0.0f);
    SetParameterPlainValue(kLoMonoCutoff, 150.0f);
    SetParameterPlainValue(kPan, 0.0f);
    SetParameterPlainValue(kPanMode, 0.0f);
    SetParameterValue(kInvert, 0.0f);
}

void StereoPan::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const uint32_t block = std::max(maxBlockSize, 1u);
    mStride = ((block + 3u) / 4u) * 4u;
    mScratch.AssignZeros(static_cast<size_t>(kPanBufferCount) * mStride);
    for (SmootherInterpLPF* smoother : { &mLfoLeft, &mLfoRight, &mDepth, &mPanPosition })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(block);
        smoother->UpdateCoefficients();
    }
    mCutoff.mSampleRate = sampleRate;
    mCutoff.mSamplesPerUpdate = block;
    mCutoff.UpdateCoefficients();
}

void StereoPan::ResetState(bool)
{
    mLfoLeft.SetValue(0.0f);
    mLfoRight.SetValue(0.0f);
    mCutoff.SetValue(Own(kLoMonoCutoff).GetPlainValue());
}

bool StereoPan::PrepareBlock(BlockSpec& block)
{
    if (mJustReset)
    {
        mDepth.SetValue(Own(kAmount).GetModulatedValue(block, kAmountInput));
        mPanPosition.SetValue(Own(kPan).GetModulatedValue(block, kPanInput));
    }
    if (!mAnyDirty)
        return true;
    if (Changed(kLoMono))
        mLowMono = Own(kLoMono).GetNormalizedValue() > 0.5f;
    if (Changed(kLoMonoCutoff))
        mCutoff.SetTarget(Own(kLoMonoCutoff).GetPlainValue());
    if (Changed(kPanMode))
        mPanLaw = Own(kPanMode).GetPlainValue() > 0.5f ? kSineLaw : kLinearLaw;
    if (Changed(kInvert))
        mInvert = Own(kInvert).GetNormalizedValue() > 0.5f;
    return true;
}

void StereoPan::RunLfo(BlockSpec& block)
{
    float* lfoInputs[2] = { const_cast<float*>(InputChannel(block, kLfoRateInput)), nullptr };
    float* lfoOutputs[2] = { Buffer(kPanLfoLeft), Buffer(kPanLfoRight) };
    BlockSpec own = block;
    own.inputs = lfoInputs;
    own.inputCount = 2;
    own.outputs = lfoOutputs;
    own.outputCount = 2;
    if (!RunChild(GetLfo(), own).ran)
    {
        // Nothing moves rather than last block's values.
        lfoOutputs[0][0] = 0.0f;
        lfoOutputs[1][0] = 0.0f;
    }
}

bool StereoPan::ProcessBlock(BlockSpec& block)
{
    const StereoInputs inputs = StereoInputsOrPassOn(block, mStride);
    if (inputs.left == nullptr)
        return false;
    const ScopedDenormalFlush flushDenormals;
    const uint32_t frames = block.frameCount;

    float* depth = Buffer(kPanDepth);
    mDepth.SetTarget(Own(kAmount).GetModulatedValue(block, kAmountInput));
    mDepth.FillBlock(depth, frames);

    RunLfo(block);
    float* lfoLeft = Buffer(kPanLfoLeft);
    float* lfoRight = Buffer(kPanLfoRight);
    mLfoLeft.SetTarget(lfoLeft[0]);
    mLfoRight.SetTarget(lfoRight[0]);
    mLfoLeft.FillBlock(lfoLeft, frames);
    mLfoRight.FillBlock(lfoRight, frames);

    const float cutoff = mCutoff.Next();
    const float* sources[2] = { inputs.left, inputs.right };
    const float* lowLeft = Buffer(kPanSplitFirst + static_cast<uint32_t>(MultibandSplitter::kLowLeft));
    const float* lowRight = Buffer(kPanSplitFirst + static_cast<uint32_t>(MultibandSplitter::kLowRight));
    if (mLowMono)
    {
        MultibandSplitter& splitter = GetSplitter();
        splitter.SetParameterPlainValue(MultibandSplitter::kLowMidCrossover, cutoff);
        float* splitInputs[2] = { const_cast<float*>(inputs.left), const_cast<float*>(inputs.right) };
        float* splitOutputs[MultibandSplitter::kOutputCount];
        for (uint32_t o = 0; o < MultibandSplitter::kOutputCount; ++o)
            splitOutputs[o] = Buffer(kPanSplitFirst + o);
        BlockSpec own = block;
        own.inputs = splitInputs;
        own.inputCount = 2;
        own.outputs = splitOutputs;
        own.outputCount = MultibandSplitter::kOutputCount;
        if (RunChild(splitter, own).ran)
        {
            sources[0] = Buffer(kPanSplitFirst + static_cast<uint32_t>(MultibandSplitter::kMidLeft));
            sources[1] = Buffer(kPanSplitFirst + static_cast<uint32_t>(MultibandSplitter::kMidRight));
        }
        else
        {
            std::fill(Buffer(kPanSplitFirst), Buffer(kPanSplitFirst) + 2 * mStride, 0.0f);
        }
    }

    float* position = Buffer(kPanPosition);
    mPanPosition.SetTarget(Own(kPan).GetModulatedValue(block, kPanInput));
    const bool panModulated = block.inputCount >= kInputCount && InputChannel(block, kPanInput) != nullptr
        && InputChannel(block, kPanInput)[-1] != 0.0f;
    // At rest in the centre the factor is 1: the loop is skipped.
    const bool limit = mPanPosition.mCurrent != 0.0 || mPanPosition.mCurrent != mPanPosition.mTarget || panModulated;
    mPanPosition.FillBlock(position, frames);
    if (limit)
        for (uint32_t i = 0; i < frames; ++i)
            depth[i] *= std::min(1.0f + position[i], 1.0f - position[i]);

    float* outLeft = OutputChannel(block, 0);
    float* outRight = OutputChannel(block, 1);
    const Float4 one = Splat4(1.0f);
    const Float4 quarterPi = Splat4(kPanQuarterPi);
    const Float4 flip = Splat4(mInvert ? -1.0f : 1.0f);
    for (uint32_t i = 0; i < frames; i += 4)
    {
        const Float4 a = Load4(depth + i);
        const Float4 p = Load4(position + i);
        const Float4 left = a * Load4(lfoLeft + i) * flip - p;
        const Float4 right = a * Load4(lfoRight + i) * flip + p;
        Float4 gainLeft = one + left;
        Float4 gainRight = one + right;
        if (mPanLaw == kSineLaw)
        {
            const Float4 norm = one / SinCos4((one + a + Abs4(p)) * quarterPi).sin;
            gainLeft = SinCos4(gainLeft * quarterPi).sin * norm;
            gainRight = SinCos4(gainRight * quarterPi).sin * norm;
        }
        Float4 wetLeft = gainLeft * Load4(sources[0] + i);
        Float4 wetRight = gainRight * Load4(sources[1] + i);
        if (mLowMono)
        {
            const Float4 mono = (Load4(lowLeft + i) + Load4(lowRight + i)) * Splat4(0.5f);
            wetLeft += mono;
            wetRight += mono;
        }
        if (outLeft != nullptr)
            Store4(outLeft + i, wetLeft);
        if (outRight != nullptr)
            Store4(outRight + i, wetRight);
    }
    return true;
}

} // namespace Orvessa::dsp
