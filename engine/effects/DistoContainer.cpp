#include "engine/effects/DistoContainer.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/effects/PassInput.h"
#include "engine/framework/BlockChannels.h"
#include "engine/framework/Decibels.h"
#include "engine/framework/RunChild.h"
#include "engine/framework/SampleRate.h"
#include "engine/framework/ScopedDenormalFlush.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace Orvessa::Processor {

using dsp::ModuleParam;
using dsp::MultiModeFilter;

namespace {

// Filter types by response (rows) and slope 12, 24, 36 dB/oct (columns).
constexpr int32_t kFilterTypes[3][3] = {
    { MultiModeFilter::kLowPass12, MultiModeFilter::kLowPass24, MultiModeFilter::kLowPass36 },
    { MultiModeFilter::kHighPass12, MultiModeFilter::kHighPass24, MultiModeFilter::kHighPass36 },
    { MultiModeFilter::kBandPass12, MultiModeFilter::kBandPass24, MultiModeFilter::kBandPass36 },
};

// 2π · 6000, as the coefficients have always been computed.
constexpr float kDarkOmegaTimesRate = 37699.113f;

} // namespace

template <typename FilterModes>
DistoContainer<FilterModes>::DistoContainer(std::string name)
    : ModuleContainer(std::move(name), kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("", true),
          std::forward_as_tuple("Filter"))
{
    AddParameter(ModuleParam::InitLinear("DryWet"));
    AddParameter(ModuleParam::InitStepped("Type", DistoVariant::kTypeCount, 0.0f, 1.0f),
        { DistoVariant::kOwnFirst + DistoVariant::kInternalDistoType });
    AddParameter(ModuleParam::InitStepped("Filter_Routing", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Filter_OnOff", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Filter_Type", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Filter_Slope", 3, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitStepped("Filter_DarkOn", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitContinuous("__InGainCompensated", MappingTools::kCodeLinear, false, -40.0f, 40.0f,
        1.0f, 0.5f));
    SetParameterValue(kFilterDarkOn, 0.0f);
    SetParameterPlainValue(kInGainCompensated, 0.0f);
    MultiModeFilter& filter = GetFilter();
    filter.SetParameterValue(MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterValue(MultiModeFilter::kFMAmount, 0.0f);
    filter.SetAvailableModes(std::vector<uint32_t>(FilterModes::kModes.begin(), FilterModes::kModes.end()));
}

template <typename FilterModes>
int32_t DistoContainer<FilterModes>::FilterTypeFor(int32_t response, int32_t slope)
{
    if (response < kLowPass || response > kBandPass || slope < 0 || slope > 2)
        return -1;
    return kFilterTypes[response][slope];
}

template <typename FilterModes>
double DistoContainer<FilterModes>::WetSeconds(uint32_t type)
{
    if (type == 0 || type == 9)
        return 0.05;
    if (type == 3)
        return 0.002;
    return 0.005;
}

template <typename FilterModes>
void DistoContainer<FilterModes>::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mStride = LaneStride(maxBlockSize);
    mScratch.AssignZeros(kBufferCount * mStride);

    const float rate = dsp::UsableSampleRate(sampleRate);
    const float w = kDarkOmegaTimesRate / rate;
    const float alpha = std::sin(w) * 0.5f;
    const float k = 1.0f / (1.0f + alpha);
    const float cosine = std::cos(w);
    mB0 = 0.5f * (1.0f - cosine) * k;
    mB2 = mB0;
    mB1 = (1.0f - cosine) * k;
    mA1 = -2.0f * cosine * k;
    mA2 = (1.0f - alpha) * k;

    mWetSmoother.mSampleRate = rate;
    mWetSmoother.mSamplesPerUpdate = 1;
    mWetSmoother.SetInterpSteps(std::max(maxBlockSize, 1u));
    mWetSmoother.UpdateCoefficients();
}

template <typename FilterModes>
void DistoContainer<FilterModes>::ResetState(bool)
{
    mDarkState = {};
    mWetSmoother.SetValue(Own(kDryWet).GetPlainValue());
}

template <typename FilterModes>
bool DistoContainer<FilterModes>::PrepareBlock(BlockSpec&)
{
    if (OwnDirty(kFilterOnOff))
        mFilterOn = Own(kFilterOnOff).GetPlainValue() >= 0.5f;
    if (OwnDirty(kFilterRouting))
        mFilterFirst = static_cast<int32_t>(Own(kFilterRouting).GetPlainValue()) == 0;
    if (OwnDirty(kFilterType) || OwnDirty(kFilterSlope))
    {
        const int32_t type = FilterTypeFor(static_cast<int32_t>(Own(kFilterType).GetPlainValue()),
            static_cast<int32_t>(Own(kFilterSlope).GetPlainValue()));
        MultiModeFilter& filter = GetFilter();
        const float position = type >= 0 ? filter.GetModeIndex(static_cast<uint32_t>(type)) : 0.0f;
        filter.SetParameterPlainValue(MultiModeFilter::kMode, std::max(0.0f, position));
    }
    if (OwnDirty(kType))
    {
        const float type = Own(kType).GetPlainValue();
        mWetSmoother.mTime = WetSeconds(type > 0.0f ? static_cast<uint32_t>(type) : 0u);
        mWetSmoother.UpdateCoefficients();
    }
    if (OwnDirty(kFilterDarkOn))
    {
        const bool on = Own(kFilterDarkOn).GetNormalizedValue() > 0.5f;
        if (on && !mDarkOn)
            mDarkState = {};
        mDarkOn = on;
    }
    if (OwnDirty(kInGainCompensated))
    {
        mGain = dsp::DecibelsToFactor(Own(kInGainCompensated).GetPlainValue());
        mInverseGain = 1.0f / mGain;
    }
    return true;
}

template <typename FilterModes>
void DistoContainer<FilterModes>::RunDarkFilter(float* channel, uint32_t frames, uint32_t c)
{
    float s1 = mDarkState[c][0];
    float s2 = mDarkState[c][1];
    for (uint32_t i = 0; i < frames; ++i)
    {
        const float x = channel[i];
        const float y = mB0 * x + s1;
        s1 = mB1 * x + s2 - mA1 * y;
        s2 = mB2 * x - mA2 * y;
        channel[i] = y;
    }
    mDarkState[c] = { s1, s2 };
}

template <typename FilterModes>
bool DistoContainer<FilterModes>::ProcessBlock(BlockSpec& block)
{
    const dsp::StereoInputs in = dsp::StereoInputsOrPassOn(block, static_cast<uint32_t>(mStride));
    if (in.left == nullptr)
        return true;
    const dsp::ScopedDenormalFlush flushDenormals;
    const uint32_t n = block.frameCount;

    float* wet = Buffer(kWetBuffer);
    const float target = Own(kDryWet).GetModulatedValue(block, kDryWetInput);
    if (target != mWetSmoother.mTarget)
        mWetSmoother.SetTarget(target);
    mWetSmoother.FillBlock(wet, n);

    float* gained[2] = { Buffer(kGainedLeft), Buffer(kGainedRight) };
    for (uint32_t i = 0; i < n; ++i)
    {
        gained[0][i] = mGain * in.left[i];
        gained[1][i] = mGain * in.right[i];
    }

    mOutputs = { dsp::OutputChannelOr(block, 0, Buffer(kDiscard)), dsp::OutputChannelOr(block, 1, Buffer(kDiscard)) };
    mMiddle = { Buffer(kMiddleLeft), Buffer(kMiddleRight) };
    const auto input = [&](uint32_t index) { return const_cast<float*>(dsp::InputChannel(block, index)); };
    const auto runChild = [&](dsp::Module& child, float** inputs, uint32_t inputCount, float** outputs) {
        BlockSpec sub = block;
        sub.inputs = inputs;
        sub.inputCount = inputCount;
        sub.outputs = outputs;
        sub.outputCount = 2;
        dsp::RunChild(child, sub);
    };
    const auto runFilter = [&](float* left, float* right, float** outputs) {
        mFilterInputs = { left, right, nullptr, input(kFilterFreqInput), input(kFilterQInput), nullptr, nullptr };
        runChild(GetFilter(), mFilterInputs.data(), static_cast<uint32_t>(mFilterInputs.size()), outputs);
    };
    const auto runVariant = [&](float* left, float* right, float** outputs) {
        mVariantInputs = { left, right, nullptr, input(kShaperInput3), input(kShaperInput4), input(kShaperInput5),
            input(kFilterFreqInput), input(kFilterQInput) };
        runChild(GetVariant(), mVariantInputs.data(), static_cast<uint32_t>(mVariantInputs.size()), outputs);
    };
    if (mFilterOn && mFilterFirst)
    {
        runFilter(gained[0], gained[1], mMiddle.data());
        runVariant(mMiddle[0], mMiddle[1], mOutputs.data());
    }
    else if (mFilterOn)
    {
        runVariant(gained[0], gained[1], mMiddle.data());
        runFilter(mMiddle[0], mMiddle[1], mOutputs.data());
    }
    else
    {
        runVariant(gained[0], gained[1], mOutputs.data());
    }

    if (mDarkOn)
        for (uint32_t c = 0; c < 2; ++c)
            RunDarkFilter(mOutputs[c], n, c);

    // The shaped signal loses the input gain again; the dry share is the input as it came.
    for (uint32_t c = 0; c < 2; ++c)
    {
        float* out = mOutputs[c];
        const float* dry = gained[c];
        for (uint32_t i = 0; i < n; ++i)
            out[i] = ((out[i] - dry[i]) * wet[i] + dry[i]) * mInverseGain;
    }
    return true;
}

template class DistoContainer<DistoDefaultFilterModes>;

} // namespace Orvessa::Processor
