#include "engine/instrument/TarsynStereoRingMod.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/Smoother.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

namespace Orvessa::Processor {

namespace {

namespace Mapping = MappingTools;

constexpr float kCarrierRateMin = 0.25f;
constexpr float kCarrierRateMax = 2900.0f;
constexpr float kSpeedMin = 0.25f;
constexpr float kSpeedMax = 205.0f;
constexpr float kSpeedCurve = 7.8f;
constexpr float kAttackMin = 0.003f;
constexpr float kAttackMax = 3.0f;
constexpr float kAttackCurve = 7.0f;
constexpr float kDecayMin = 0.007f;
constexpr float kDecayMax = 4.5f;
constexpr float kDecayCurve = 8.0f;

// Exponent of the sweep span over the speed position, and the span at the slowest speed.
constexpr float kSpanCurve = 4.2f;
constexpr float kSpanFloor = 6.32f;
constexpr float kDepthCurve = 2.0f;

// The plain value clamped into low..high; NaN gives low. A plain value written directly may lie
// anywhere, and the carrier law must stay finite.
float Limit(float value, float low, float high)
{
    if (!(value >= low))
        return low;
    return value < high ? value : high;
}

} // namespace

TarsynStereoRingMod::TarsynStereoRingMod(std::string name)
    : ModuleContainer(std::move(name), kInputCount, 2, std::piecewise_construct, std::forward_as_tuple("RingModLeft"),
          std::forward_as_tuple("RingModRight"), std::forward_as_tuple("Lfo"), std::tuple<>(),
          std::forward_as_tuple("DCBlockerL"), std::forward_as_tuple("DCBlockerR"))
{
    AddParameter(dsp::ModuleParam::InitContinuous("Depth", Mapping::kCodeReverse, false, 0.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(dsp::ModuleParam::InitContinuous("Amount", Mapping::kCodeReverse, false, 0.0f, 1.0f, 0.0f, 0.0f));
    AddParameter(
        dsp::ModuleParam::InitContinuous("Speed", Mapping::kCodeExp, true, kSpeedMin, kSpeedMax, kSpeedCurve, 0.0f));

    // The carrier's rate is written in hertz every block.
    TarsynLfo& lfo = Carrier();
    lfo.SetParameterContinuous(TarsynLfo::kRateUnSynced, Mapping::kCodeReverse, false, kCarrierRateMin,
        kCarrierRateMax, 0.0f, 0.0f);
    lfo.SetParameterPlainValue(TarsynLfo::kWaveform, static_cast<float>(TarsynLfo::kSine));
    lfo.SetParameterValue(TarsynLfo::kGateIn, 1.0f);
    lfo.SetParameterValue(TarsynLfo::kControlRate, 0.0f);
    lfo.SetParameterPlainValue(TarsynLfo::kMode, 2.0f);

    // The sweep rises and falls back to 0 while the key is held; envelope mode 2 keeps these ranges.
    TarsynVcaEnv& envelope = SweepEnvelope();
    envelope.SetParameterPlainValue(TarsynVcaEnv::kSustain, 0.0f);
    envelope.SetParameterContinuous(TarsynVcaEnv::kAttack, Mapping::kCodeExp, true, kAttackMin, kAttackMax,
        kAttackCurve, 0.0f);
    envelope.SetParameterContinuous(TarsynVcaEnv::kDecay, Mapping::kCodeExp, true, kDecayMin, kDecayMax,
        kDecayCurve, 0.0f);
    envelope.SetParameterValue(TarsynVcaEnv::kControlRate, 1.0f);
    envelope.SetParameterPlainValue(TarsynVcaEnv::kEnvelopeMode, 2.0f);
}

void TarsynStereoRingMod::PrepareToPlay(uint32_t maxBlockSize, float sampleRate)
{
    const bool usable = maxBlockSize > 0 && sampleRate > 0.0f && std::isfinite(sampleRate);
    if (!usable)
    {
        // Nothing to render with: ProcessBlock writes silence.
        mWork.Resize(0);
        mWork.ShrinkToFit();
        mBufferStride = 0;
        mCarrierBuffer = mEnvelopeBuffer = mCrossfadeBuffer = nullptr;
        return;
    }
    const uint64_t stride = (static_cast<uint64_t>(maxBlockSize) + 3u) & ~uint64_t { 3u };
    mWork.Resize(static_cast<size_t>(stride * 3u));
    std::fill(mWork.begin(), mWork.end(), 0.0f);
    mBufferStride = static_cast<uint32_t>(stride);
    mCarrierBuffer = mWork.data();
    mEnvelopeBuffer = mWork.data() + stride;
    mCrossfadeBuffer = mWork.data() + 2 * stride;

    for (dsp::SmootherLPF* smoother : { &mDepthSmoother, &mSpeedSmoother, &mSpeedPositionSmoother, &mAmountSmoother })
    {
        smoother->mSampleRate = sampleRate;
        smoother->mSamplesPerUpdate = 1;
        smoother->UpdateCoefficients();
    }
}

float* TarsynStereoRingMod::InputChannel(const BlockSpec& block, uint32_t input)
{
    return block.inputs != nullptr && input < block.inputCount ? block.inputs[input] : nullptr;
}

float* TarsynStereoRingMod::OutputChannel(const BlockSpec& block, uint32_t output)
{
    return block.outputs != nullptr && output < block.outputCount ? block.outputs[output] : nullptr;
}

float TarsynStereoRingMod::DepthValue(const BlockSpec* block)
{
    dsp::ModuleParam& depth = mParams[kOwnDepth];
    return Limit(block != nullptr ? depth.GetModulatedValue(*block, kDepthInput) : depth.GetPlainValue(), 0.0f, 1.0f);
}

float TarsynStereoRingMod::SpeedValue(const BlockSpec* block)
{
    dsp::ModuleParam& speed = mParams[kOwnSpeed];
    return Limit(block != nullptr ? speed.GetModulatedValue(*block, kSpeedInput) : speed.GetPlainValue(), kSpeedMin,
        kSpeedMax);
}

float TarsynStereoRingMod::AmountValue(const BlockSpec* block)
{
    dsp::ModuleParam& amount = mParams[kOwnAmount];
    return Limit(block != nullptr ? amount.GetModulatedValue(*block, kAmountInput) : amount.GetPlainValue(), 0.0f,
        1.0f);
}

float TarsynStereoRingMod::SpeedPosition(const BlockSpec* block)
{
    float position = mParams[kOwnSpeed].GetNormalizedValue();
    if (block != nullptr && block->inputCount > kSpeedInput)
    {
        const float* modulation = InputChannel(*block, kSpeedInput);
        if (modulation != nullptr && modulation[-1] != 0.0f)
            position += modulation[0];
    }
    return Limit(position, 0.0f, 1.0f);
}

void TarsynStereoRingMod::ResetState(bool)
{
    mDepthSmoother.SetValue(DepthValue(nullptr));
    mSpeedSmoother.SetValue(SpeedValue(nullptr));
    mSpeedPositionSmoother.SetValue(SpeedPosition(nullptr));
    mAmountSmoother.SetValue(AmountValue(nullptr));
}

bool TarsynStereoRingMod::PrepareBlock(BlockSpec& block)
{
    if (mJustReset)
        ResetState(true);
    mDepthSmoother.SetTarget(DepthValue(&block));
    mSpeedSmoother.SetTarget(SpeedValue(&block));
    mSpeedPositionSmoother.SetTarget(SpeedPosition(&block));
    mAmountSmoother.SetTarget(AmountValue(&block));
    return true;
}

template <typename Child>
void TarsynStereoRingMod::RunChild(Child& child, const BlockSpec& block, float** inputs, uint32_t inputCount,
    float** outputs, uint32_t outputCount)
{
    BlockSpec childBlock = block;
    childBlock.inputs = inputs;
    childBlock.inputCount = inputCount;
    childBlock.outputs = outputs;
    childBlock.outputCount = outputCount;
    if (child.PrepareBlock(childBlock) && inputCount <= child.mNumInputs && outputCount <= child.mNumOutputs)
    {
        child.ProcessBlock(childBlock);
        child.mJustReset = false;
        child.SetDirty(false);
    }
}

void TarsynStereoRingMod::WriteSilence(BlockSpec& block)
{
    for (uint32_t o = 0; o < block.outputCount; ++o)
        if (float* out = OutputChannel(block, o))
            std::fill(out, out + block.frameCount, 0.0f);
}

bool TarsynStereoRingMod::ProcessBlock(BlockSpec& block)
{
    const uint32_t frames = block.frameCount;
    if (mWork.empty() || frames == 0 || frames > mBufferStride)
    {
        WriteSilence(block);
        return true;
    }

    // 1: the sweep envelope, one value per block at control rate.
    {
        float* inputs[TarsynVcaEnv::kInputCount] = { InputChannel(block, kAttackInput), nullptr,
            InputChannel(block, kDecayInput), nullptr, nullptr, nullptr, nullptr };
        float* outputs[1] = { mEnvelopeBuffer };
        mEnvelopeBuffer[0] = 0.0f;
        RunChild(SweepEnvelope(), block, inputs, TarsynVcaEnv::kInputCount, outputs, 1);
    }

    // 2, 3: the carrier frequency, in single precision.
    const float depth = mDepthSmoother.Next();
    const float speed = mSpeedSmoother.Next();
    const float position = mSpeedPositionSmoother.Next();
    const float span = (std::exp(kSpanCurve - kSpanCurve * position) - 1.0f) * kSpanScale * kSpanNormaliser
        + kSpanFloor;
    const float envelope = mEnvelopeBuffer[0];
    const float sweep = std::min((std::exp(kDepthCurve * depth) - 1.0f) * envelope * kDepthNormaliser * span,
        kMaxCarrier);
    mCarrierFrequency = Limit(speed + sweep, kMinCarrier, kMaxCarrier);
    Carrier().SetParameterPlainValue(TarsynLfo::kRateUnSynced, mCarrierFrequency);

    // 4: the carrier; one value at control rate holds over the block.
    {
        float* outputs[1] = { mCarrierBuffer };
        RunChild(Carrier(), block, mLfoInputs, 2, outputs, 1);
        if (Carrier().IsControlRate())
            std::fill(mCarrierBuffer + 1, mCarrierBuffer + frames, mCarrierBuffer[0]);
    }

    float* outLeft = OutputChannel(block, 0);
    float* outRight = OutputChannel(block, 1);

    // Settled fully dry, the crossfade weights the multipliers' output by zero: they rest, which
    // is most of the module's cost, and start again from rest when the mix opens.
    if (mAmountSmoother.mCurrent == 0.0 && mAmountSmoother.mTarget == 0.0)
    {
        MixOutputs(block, outLeft, outRight, nullptr);
        mWetResting = true;
        return true;
    }
    if (mWetResting)
    {
        for (dsp::Module* child : std::initializer_list<dsp::Module*> { &LeftMultiplier(), &RightMultiplier(),
                 &LeftBlocker(), &RightBlocker() })
            child->ResetState(true);
        mWetResting = false;
    }

    // 5-8: each channel through its multiplier and, in place, its DC blocker.
    if (outLeft != nullptr)
    {
        float* inputs[2] = { InputChannel(block, kLeftInput), mCarrierBuffer };
        float* outputs[1] = { outLeft };
        RunChild(LeftMultiplier(), block, inputs, 2, outputs, 1);
        RunChild(LeftBlocker(), block, outputs, 1, outputs, 1);
    }
    if (outRight != nullptr)
    {
        float* inputs[2] = { InputChannel(block, kRightInput), mCarrierBuffer };
        float* outputs[1] = { outRight };
        RunChild(RightMultiplier(), block, inputs, 2, outputs, 1);
        RunChild(RightBlocker(), block, outputs, 1, outputs, 1);
    }

    // 9: the crossfade, smoothed per frame.
    if (mAmountSmoother.mCurrent == mAmountSmoother.mTarget)
    {
        std::fill(mCrossfadeBuffer, mCrossfadeBuffer + frames, static_cast<float>(mAmountSmoother.mTarget));
    }
    else
    {
        for (uint32_t i = 0; i < frames; ++i)
            mCrossfadeBuffer[i] = mAmountSmoother.Next();
    }

    // 10: dry to ring-modulated, times 4.
    MixOutputs(block, outLeft, outRight, mCrossfadeBuffer);
    return true;
}

void TarsynStereoRingMod::MixOutputs(const BlockSpec& block, float* outLeft, float* outRight, const float* mix)
{
    for (uint32_t ch = 0; ch < 2; ++ch)
    {
        float* out = ch == 0 ? outLeft : outRight;
        if (out == nullptr)
            continue;
        const float* dry = InputChannel(block, ch == 0 ? kLeftInput : kRightInput);
        for (uint32_t k = 0; k < block.frameCount; ++k)
        {
            const float x = dry != nullptr ? dry[k] : 0.0f;
            out[k] = dsp::FlushDenormal(kOutputGain * (mix != nullptr ? x + (out[k] - x) * mix[k] : x));
        }
    }
}

} // namespace Orvessa::Processor
