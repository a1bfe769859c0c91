#include "engine/effects/MultibandSplitter.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::dsp {

namespace {

enum ESplitterSpare : uint32_t
{
    kSpareSilence = 0,
    kSpareLow,
    kSpareMid,
    kSpareHigh,
    kSpareCount
};

} // namespace

void MultibandSplitter::Split::Design(float hertz, float sampleRate)
{
    const float omega = 6.2831855f * hertz;
    const float k = omega / std::tan(omega / (2.0f * sampleRate));
    const float q = 8.885766f * hertz * k;
    const float omega2 = omega * omega;
    const float k2 = k * k;
    const float d = 1.0f / (k2 + omega2 + q);
    const float a1 = 2.0f * d * (omega2 - k2);
    const float a2 = (k2 + omega2 - q) * d;
    const float lowB0 = omega2 * d;
    const float highB0 = k2 * d;
    for (uint32_t s = 0; s < 4; ++s)
    {
        Biquad& section = sections[s];
        const float b0 = s < 2 ? lowB0 : highB0;
        section.b0 = b0;
        section.b1 = s < 2 ? 2.0f * b0 : -2.0f * b0;
        section.b2 = b0;
        section.a1 = a1;
        section.a2 = a2;
    }
}

void MultibandSplitter::Split::ClearState()
{
    for (Biquad& section : sections)
        section.ClearState();
}

void MultibandSplitter::Split::LowPass(const float* in, float* out, uint32_t frames, uint32_t channel)
{
    sections[0].Run(in, out, frames, channel);
    sections[1].Run(out, out, frames, channel);
}

void MultibandSplitter::Split::HighPass(const float* in, float* out, uint32_t frames, uint32_t channel)
{
    sections[2].Run(in, out, frames, channel);
    sections[3].Run(out, out, frames, channel);
}

MultibandSplitter::MultibandSplitter(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount, kParamCount)
{
    AddParameter(ModuleParam::InitContinuous("LowMidCrossover", MappingTools::kCodeLinear, false, 30.0f, 3000.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitContinuous("MidHighCrossover", MappingTools::kCodeLinear, false, 300.0f, 15000.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::InitStepped("LowOnOff", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("HighOnOff", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Stereo", 2, 0.0f, 1.0f));
    SetParameterValue(kStereo, 1.0f);
    SetDirty(true);
}

void MultibandSplitter::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mSampleRate = sampleRate;
    mMaxFrames = ((std::max(maxBlockSize, 1u) + 3u) / 4u) * 4u;
    mSpare.AssignZeros(static_cast<size_t>(kSpareCount) * mMaxFrames);
}

void MultibandSplitter::ResetState(bool)
{
    mLowSplit.ClearState();
    mHighSplit.ClearState();
}

bool MultibandSplitter::PrepareBlock(BlockSpec&)
{
    if (!mAnyDirty)
        return true;
    if (mDirty[kStereo] != 0)
        mChannels = mParams[kStereo].GetPlainValue() > 0.5f ? 2 : 1;
    if (mDirty[kLowOnOff] != 0)
    {
        mLowOn = mParams[kLowOnOff].GetPlainValue() > 0.5f;
        mLowSplit.ClearState();
    }
    if (mDirty[kHighOnOff] != 0)
    {
        mHighOn = mParams[kHighOnOff].GetPlainValue() > 0.5f;
        mHighSplit.ClearState();
    }
    if (mDirty[kLowMidCrossover] != 0)
        mLowSplit.Design(mParams[kLowMidCrossover].GetPlainValue(), mSampleRate);
    if (mDirty[kMidHighCrossover] != 0)
        mHighSplit.Design(mParams[kMidHighCrossover].GetPlainValue(), mSampleRate);
    return true;
}

bool MultibandSplitter::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    if (frames > mMaxFrames)
    {
        for (uint32_t o = 0; o < kOutputCount; ++o)
            if (float* out = OutputChannel(block, o))
                std::fill(out, out + frames, 0.0f);
        return false;
    }
    const ScopedDenormalFlush flushDenormals;
    const auto spare = [this](uint32_t lane) { return mSpare.data() + static_cast<size_t>(lane) * mMaxFrames; };
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        const float* x = InputChannelOr(block, c, spare(kSpareSilence));
        float* low = OutputChannelOr(block, kLowLeft + c, spare(kSpareLow));
        float* mid = OutputChannelOr(block, kMidLeft + c, spare(kSpareMid));
        float* high = OutputChannelOr(block, kHighLeft + c, spare(kSpareHigh));
        std::fill(low, low + frames, 0.0f);
        std::fill(high, high + frames, 0.0f);
        if (mLowOn)
        {
            mLowSplit.LowPass(x, low, frames, c);
            mLowSplit.HighPass(x, mid, frames, c);
        }
        else if (mid != x)
        {
            std::copy(x, x + frames, mid);
        }
        if (mHighOn)
        {
            mHighSplit.HighPass(x, high, frames, c);
            mHighSplit.LowPass(mid, mid, frames, c);
        }
    }
    return true;
}

} // namespace Orvessa::dsp
