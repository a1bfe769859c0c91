#include "engine/modulation/Combinate.h"

#include "engine/framework/BlockChannels.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace Orvessa::dsp {

namespace {

// The amount crosses its whole range in 10 ms at most.
constexpr float kAmountSlewTime = 0.01f;
// Lag times run from 0 to 5 s on this exponential curve of the amount.
constexpr float kLagCurve = 4.3945f;
constexpr double kLagMaxTime = 5.0;
constexpr double kLagMinTime = 1e-12;
constexpr float kDivideFloor = 1e-6f;

} // namespace

Combinate::Combinate(std::string name)
    : ModuleContainer(std::move(name), 3, 1, std::piecewise_construct, std::forward_as_tuple("MapFunction"))
    , mAmountSmoother(kAmountSlewTime)
    , mLagSmoother(kLagMinTime)
    , mLagMapping(kLagCurve)
{
    AddParameter(ModuleParam::InitStepped("Operation", 9, 0.0f, 1.0f));
    AddParameter(ModuleParam::InitLinear("Amount"));
    AddParameter(ModuleParam::InitStepped("BipolarRemap", 2, 0.0f, 1.0f));
    mAmountSmoother.mRange = 1.0f;
}

void Combinate::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    mAmountSmoother.mSampleRate = sampleRate;
    mAmountSmoother.mSamplesPerUpdate = maxBlockSize;
    mAmountSmoother.UpdateCoefficients();
    mLagSmoother.mSampleRate = sampleRate;
    mLagSmoother.mSamplesPerUpdate = maxBlockSize;
    mLagSmoother.UpdateCoefficients();
    mPrepared = true;
}

void Combinate::ResetState(bool)
{
    mLastOutput = 0.0f;
    mLagSmoother.SetValue(0.0f);
}

int32_t Combinate::ReadOperation()
{
    const float value = Own(kOperation).GetPlainValue();
    // Outside int range (or NaN) the value cannot be converted; it is no operation either way.
    if (!(value > -1.0f && value < 16.0f))
        return -1;
    return static_cast<int32_t>(value);
}

float Combinate::ModulatedAmount(const BlockSpec& block)
{
    return Own(kAmount).GetModulatedValue(block, kInputAmount);
}

bool Combinate::PrepareBlock(BlockSpec& block)
{
    // The lag starts from where the mixer's output is, not from where the lag was left.
    if (OwnChanged(kOperation) && ReadOperation() == static_cast<int32_t>(CombinateOperation::Lag))
        mLagSmoother.SetValue(mLastOutput);
    if (OwnChanged(kBipolarRemap))
        mBipolarRemap = Own(kBipolarRemap).GetPlainValue() > 0.0f;
    // After a reset the amount takes its value at once instead of slewing to it.
    if (mJustReset)
        mAmountSmoother.SetValue(ModulatedAmount(block));
    return true;
}

float Combinate::Lag(float a, float amount)
{
    const float u = FunctionCurve::Clamp(amount, 0.0f, 1.0f);
    const double time = std::max(kLagMaxTime * static_cast<double>(mLagMapping.Map(u)), kLagMinTime);
    mLagSmoother.mTime = time;
    mLagSmoother.UpdateCoefficients();
    // An infinite input would leave the lag at NaN for good; it keeps gliding to the last
    // finite one instead (a NaN is never followed anyway).
    if (std::isfinite(a))
        mLagSmoother.SetTarget(a);
    return mLagSmoother.Next();
}

float Combinate::Remap(BlockSpec& block, float a, float amount)
{
    MapFunction& curve = GetMapFunction();
    BlockSpec curveBlock = block;
    curveBlock.inputs = nullptr;
    curveBlock.outputs = nullptr;
    curveBlock.inputCount = 0;
    curveBlock.outputCount = 0;
    if (curve.PrepareBlock(curveBlock))
    {
        curve.ProcessBlock(curveBlock);
        curve.mJustReset = false;
        curve.SetDirty(false);
    }

    // With the bipolar remap the curve's 0..1 stands for -1..1 on both sides.
    const float x = mBipolarRemap ? a - 0.5f * (a - 1.0f) : a;
    const float m = curve.Evaluate(x);
    const float remapped = mBipolarRemap ? 2.0f * m - 1.0f : m;
    return a + amount * (remapped - a);
}

bool Combinate::ProcessBlock(BlockSpec& block)
{
    float* out = OutputChannel(block, kOutput);
    if (!mPrepared)
    {
        if (out != nullptr)
            out[0] = 0.0f;
        return true;
    }

    mAmountSmoother.SetTarget(ModulatedAmount(block));
    const float j = mAmountSmoother.Next();
    const float a = FirstSample(block, kInputA);
    const float b = FirstSample(block, kInputB);

    float r;
    switch (ReadOperation())
    {
    case static_cast<int32_t>(CombinateOperation::Add):
        r = (a + j * b) * 0.5f;
        break;
    case static_cast<int32_t>(CombinateOperation::Subtract):
        r = (a - j * b) * 0.5f;
        break;
    case static_cast<int32_t>(CombinateOperation::Multiply):
        r = a * (j * b + (1.0f - j));
        break;
    case static_cast<int32_t>(CombinateOperation::Divide):
        r = a * 0.5f / std::max(j + b, kDivideFloor);
        break;
    case static_cast<int32_t>(CombinateOperation::Crossfade):
        r = a + j * (b - a);
        break;
    case static_cast<int32_t>(CombinateOperation::Lag):
        r = Lag(a, j);
        break;
    case static_cast<int32_t>(CombinateOperation::Maximum):
        r = std::max(j, a);
        break;
    case static_cast<int32_t>(CombinateOperation::CrossfadeToOne):
        r = (1.0f - j) * a + j;
        break;
    case static_cast<int32_t>(CombinateOperation::Remap):
        r = Remap(block, a, j);
        break;
    default:
        // An operation outside the list is silence, never what the buffer held before.
        r = 0.0f;
        break;
    }

    // Lower limit first, written so that a NaN result lands on -1.
    r = r > -1.0f ? r : -1.0f;
    r = r < 1.0f ? r : 1.0f;
    if (out != nullptr)
        out[0] = r;
    mLastOutput = r;
    return true;
}

} // namespace Orvessa::dsp
