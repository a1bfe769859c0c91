#include "engine/effects/MultibandCompressor.h"

#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Orvessa::dsp {

namespace {

// The level floor every band's upward gain keeps to, as a polynomial in its below slope.
constexpr float kBandFloorC0 = -36.2f;
constexpr float kBandFloorC1 = -29.1f;
constexpr float kBandFloorC2 = -76.2f;

struct BandTimes
{
    float attackMs;
    float releaseMs;
};
// Low, mid and high: the higher the band, the faster its detector.
constexpr BandTimes kBandTimes[3] = { { 50.0f, 280.0f }, { 22.0f, 280.0f }, { 14.0f, 130.0f } };

// The own records take the kinds the bands' records take.
using Records = CompressorUpDown;

} // namespace

MultibandCompressor::MultibandCompressor()
    : ModuleContainer("MultibandCompressor", kInputCount, 2, std::piecewise_construct,
          std::forward_as_tuple("MultibandSplitter"), std::forward_as_tuple("CompressorLow"),
          std::forward_as_tuple("CompressorMid"), std::forward_as_tuple("CompressorHigh"))
{
    AddParameter(Records::Switch("LowOnOff"));
    AddParameter(Records::Switch("HighOnOff"));
    AddParameter(Records::Switch("RMS"));
    AddParameter(Records::Linear("KneeWidth", 0.0f, 30.0f));
    AddParameter(Records::Switch("StereoLinked"));
    AddParameter(Records::Linear("Output", -24.0f, 24.0f));
    AddParameter(Records::Exponential("Time", 10.0f, 1000.0f, 4.6f));
    AddParameter(Records::Linear("Amount", 0.0f, 100.0f));
    AddParameter(Records::Switch("Stereo"));
    AddParameter(Records::Exponential("Attack", 0.2f, 50.0f, 8.23f));
    AddParameter(Records::Exponential("Release", 0.1f, 20.0f, 6.1f));
    AddParameter(Records::Linear("Input", -24.0f, 24.0f));
    AddParameter(Records::Switch("Mode"));
    AddParameter(Records::Linear("ConfInGainCompensated", -36.0f, 36.0f));

    SetParameterPlainValue(kKneeWidth, 20.0f);
    SetParameterPlainValue(kOutput, 0.0f);
    SetParameterPlainValue(kTime, 100.0f);
    SetParameterPlainValue(kAmount, 100.0f);
    SetParameterValue(kStereo, 1.0f);
    SetParameterValue(kStereoLinked, 0.0f);
    SetBandsPlainValue(CompressorUpDown::kInputGain, 0.0f);
    GetSplitter().SetParameterValue(MultibandSplitter::kStereo, 1.0f);
    auto configure = [](CompressorUpDown& band, const BandTimes& times) {
        band.SetParameterPlainValue(CompressorUpDown::kEnvFollowerAttack, times.attackMs);
        band.SetParameterPlainValue(CompressorUpDown::kEnvFollowerRelease, times.releaseMs);
        band.SetFloorCoefficients(kBandFloorC0, kBandFloorC1, kBandFloorC2);
    };
    configure(GetBand<kLowBand>(), kBandTimes[0]);
    configure(GetBand<kMidBand>(), kBandTimes[1]);
    configure(GetBand<kHighBand>(), kBandTimes[2]);
    SetParameterPlainValue(kConfInGainCompensated, 0.0f);
}

void MultibandCompressor::SetBandsValue(uint32_t bandParam, float normalized)
{
    GetBand<kLowBand>().SetParameterValue(bandParam, normalized);
    GetBand<kMidBand>().SetParameterValue(bandParam, normalized);
    GetBand<kHighBand>().SetParameterValue(bandParam, normalized);
}

void MultibandCompressor::SetBandsPlainValue(uint32_t bandParam, float plain)
{
    GetBand<kLowBand>().SetParameterPlainValue(bandParam, plain);
    GetBand<kMidBand>().SetParameterPlainValue(bandParam, plain);
    GetBand<kHighBand>().SetParameterPlainValue(bandParam, plain);
}

void MultibandCompressor::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mStride = LaneStride(maxBlockSize);
    const std::size_t previous = mWork.size();
    mWork.Resize(kBufferCount * mStride);
    if (mWork.size() < previous)
        mWork.ShrinkToFit();
    for (SmootherInterpLPF* smoother : { &mOutputGain, &mInputGain })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->SetInterpSteps(maxBlockSize);
        smoother->UpdateCoefficients();
    }
}

// The bands and the splitter reset themselves.
void MultibandCompressor::ResetState(bool) {}

bool MultibandCompressor::PrepareBlock(BlockSpec& block)
{
    const float amount = Own(kAmount).GetModulatedValue(block, kAmountInput);
    const float outputTarget
        = std::exp2(Own(kOutput).GetModulatedValue(block, kOutputInput) * amount * CompressorUpDown::kPercentDecibelToLog2);
    const float inputTarget
        = std::exp2(Own(kInput).GetModulatedValue(block, kInputInput) * amount * CompressorUpDown::kPercentDecibelToLog2);
    if (mJustReset)
    {
        mOutputGain.SetValue(outputTarget);
        mInputGain.SetValue(inputTarget);
    }
    if (Dirty(kMode))
        SetBandsValue(CompressorUpDown::kBelowEnabled, static_cast<int32_t>(Plain(kMode)) == 0 ? 1.0f : 0.0f);
    if (Dirty(kStereo))
    {
        mStereo = Plain(kStereo) > 0.5f;
        mChannels = mStereo ? 2 : 1;
        GetSplitter().SetParameterValue(MultibandSplitter::kStereo, Plain(kStereo));
    }
    if (Dirty(kStereoLinked))
        SetBandsValue(CompressorUpDown::kStereoMode, Plain(kStereoLinked));
    if (Dirty(kRMS))
        SetBandsValue(CompressorUpDown::kRMS, Plain(kRMS));
    if (Dirty(kKneeWidth))
        SetBandsPlainValue(CompressorUpDown::kKneeWidth, Plain(kKneeWidth));
    if (Dirty(kTime))
        SetBandsPlainValue(CompressorUpDown::kTime, Plain(kTime));
    if (Dirty(kLowOnOff))
    {
        mLowOn = Plain(kLowOnOff) > 0.5f;
        GetSplitter().SetParameterValue(MultibandSplitter::kLowOnOff, Plain(kLowOnOff));
        GetBand<kLowBand>().SetActive(false);
    }
    if (Dirty(kHighOnOff))
    {
        mHighOn = Plain(kHighOnOff) > 0.5f;
        GetSplitter().SetParameterValue(MultibandSplitter::kHighOnOff, Plain(kHighOnOff));
        GetBand<kHighBand>().SetActive(false);
    }
    if (Dirty(kConfInGainCompensated))
    {
        mPreGain = std::exp2(Plain(kConfInGainCompensated) * CompressorUpDown::kDecibelToLog2);
        mPostGain = 1.0f / mPreGain;
    }
    SetBandsPlainValue(CompressorUpDown::kAmount, amount);
    mOutputGain.SetTarget(outputTarget);
    mInputGain.SetTarget(inputTarget);
    const uint32_t n = std::min<uint32_t>(block.frameCount, static_cast<uint32_t>(mStride));
    mOutputGain.FillBlock(Buffer(kOutputGainBuffer), n);
    mInputGain.FillBlock(Buffer(kInputGainBuffer), n);
    SetBandsPlainValue(CompressorUpDown::kAttack, Own(kAttack).GetModulatedValue(block, kAttackInput));
    SetBandsPlainValue(CompressorUpDown::kRelease, Own(kRelease).GetModulatedValue(block, kReleaseInput));
    return true;
}

void MultibandCompressor::RunBand(CompressorUpDown& band, bool on, uint32_t bandBuffer, uint32_t resultBuffer,
    uint32_t modulation, const BlockSpec& block)
{
    const uint32_t n = block.frameCount;
    bool ran = false;
    if (on)
    {
        float* inputs[CompressorUpDown::kInputCount] = { Buffer(bandBuffer), mStereo ? Buffer(bandBuffer + 1) : nullptr,
            Buffer(kScaledInputBuffer), Buffer(kScaledInputBuffer + 1),
            const_cast<float*>(InputChannel(block, modulation)) };
        float* outputs[2] = { Buffer(resultBuffer), Buffer(resultBuffer + 1) };
        BlockSpec context = block;
        context.inputs = inputs;
        context.inputCount = CompressorUpDown::kInputCount;
        context.outputs = outputs;
        context.outputCount = 2;
        ran = RunChild(band, context).ran;
    }
    if (!ran)
        for (uint32_t c = 0; c < mChannels; ++c)
            std::fill(Buffer(resultBuffer + c), Buffer(resultBuffer + c) + n, 0.0f);
}

bool MultibandCompressor::ProcessBlock(BlockSpec& block)
{
    // The crossovers' tails would otherwise ring down through denormals.
    const ScopedDenormalFlush flushDenormals;
    const uint32_t n = block.frameCount;
    const float* left = InputChannel(block, kLeftInput);
    float* outs[2] = { OutputChannel(block, 0), OutputChannel(block, 1) };
    if (n > mStride || left == nullptr || outs[0] == nullptr)
    {
        PassInput(block, 2);
        return true;
    }
    // A right input the block does not carry is silence.
    const float* ins[2] = { left, InputChannel(block, kRightInput) };
    const float* inputGain = Buffer(kInputGainBuffer);
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        float* scaled = Buffer(kScaledInputBuffer + c);
        if (ins[c] == nullptr)
            std::fill(scaled, scaled + n, 0.0f);
        else
            for (uint32_t k = 0; k < n; ++k)
                scaled[k] = ins[c][k] * inputGain[k] * mPreGain;
    }

    float* splitterInputs[2] = { Buffer(kScaledInputBuffer), Buffer(kScaledInputBuffer + 1) };
    float* splitterOutputs[MultibandSplitter::kOutputCount];
    for (uint32_t i = 0; i < MultibandSplitter::kOutputCount; ++i)
        splitterOutputs[i] = Buffer(kLowBuffer + i);
    BlockSpec split = block;
    split.inputs = splitterInputs;
    split.inputCount = MultibandSplitter::kInputCount;
    split.outputs = splitterOutputs;
    split.outputCount = MultibandSplitter::kOutputCount;
    if (!RunChild(GetSplitter(), split).ran)
    {
        // Nothing split: the whole signal goes through the mid band.
        for (uint32_t c = 0; c < mChannels; ++c)
            std::copy(Buffer(kScaledInputBuffer + c), Buffer(kScaledInputBuffer + c) + n, Buffer(kMidBuffer + c));
    }

    RunBand(GetBand<kLowBand>(), mLowOn, kLowBuffer, kLowResultBuffer, kLowOutputGainInput, block);
    RunBand(GetBand<kMidBand>(), true, kMidBuffer, kMidResultBuffer, kMidOutputGainInput, block);
    RunBand(GetBand<kHighBand>(), mHighOn, kHighBuffer, kHighResultBuffer, kHighOutputGainInput, block);

    const float* outputGain = Buffer(kOutputGainBuffer);
    for (uint32_t c = 0; c < mChannels; ++c)
    {
        if (outs[c] == nullptr)
            continue;
        const float* low = Buffer(kLowResultBuffer + c);
        const float* mid = Buffer(kMidResultBuffer + c);
        const float* high = Buffer(kHighResultBuffer + c);
        for (uint32_t k = 0; k < n; ++k)
            outs[c][k] = (mid[k] + low[k] + high[k]) * outputGain[k] * mPostGain;
    }
    // One channel: the right output mirrors the left rather than keeping what it held.
    if (mChannels == 1 && outs[1] != nullptr && outs[1] != outs[0])
        std::copy(outs[0], outs[0] + n, outs[1]);
    return true;
}

} // namespace Orvessa::dsp
