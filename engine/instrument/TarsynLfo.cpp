#include "engine/instrument/TarsynLfo.h"

#include "engine/instrument/InstanceSeed.h"

#include <cmath>

namespace Orvessa::Processor {

namespace {

constexpr float kSquareLevel = 0.85f;
constexpr float kSquareEdge = 0.495785f;
constexpr float kRampSign = -1.0f;
constexpr float kRampKnee = 0.4975f;
constexpr float kRampLowSlope = 1.8693467f;
constexpr float kRampHighOffset = -1.1293533f;
constexpr float kRampHighSlope = 2.1293533f;
constexpr float kSineGain = 12.5f;
constexpr float kSineHarmonic = 0.08f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTwoPowMinus31 = 4.656612873077393e-10f;

// The rising ramp: from -1 through -0.07 at the knee to +1.
float RampUp(float f)
{
    return f < kRampKnee ? kRampSign + kRampLowSlope * f : kRampHighOffset + kRampHighSlope * f;
}

int32_t ShapeFromPlain(float plain)
{
    // Anything that is not a listed shape renders silence rather than reading outside the shapes.
    if (!(plain > -1.0f && plain < static_cast<float>(TarsynLfo::kShapeCount)))
        return -1;
    return static_cast<int32_t>(plain);
}

} // namespace

TarsynLfo::TarsynLfo(std::string name)
    : IGenerator(std::move(name), 2, 1, std::vector<std::string> { "Waveform" })
    , mRandom(NextInstanceSeed())
{
    SetParameterStepped(kWaveform, kShapeCount, 0.0f, 1.0f);
    SetParameterPlainValue(kMode, 2.0f);
    SetParameterPlainValue(kControlRate, 1.0f);
    SetRateModulation(kRateModulationPerBlock, kRateInput);
}

void TarsynLfo::DrawHeldValue()
{
    mHeldValue = static_cast<float>(mRandom.Next()) * kTwoPowMinus31 - 1.0f;
}

void TarsynLfo::Restart()
{
    IGenerator::Restart();
    DrawHeldValue();
}

void TarsynLfo::ResetState(bool flag)
{
    IGenerator::ResetState(flag);
    DrawHeldValue();
}

bool TarsynLfo::PrepareBlock(BlockSpec& block)
{
    IGenerator::PrepareBlock(block);
    if (mDirty[kWaveform] != 0)
    {
        mWaveShape = ShapeFromPlain(GetParameterPlainValue(kWaveform));
        if (mListener != nullptr)
            mListener->WaveformChanged(mWaveShape == kInput);
    }
    return true;
}

void TarsynLfo::Generate(BlockSpec& block)
{
    if (block.outputs == nullptr || block.outputCount == 0 || block.outputs[0] == nullptr)
        return;
    float* out = block.outputs[0];
    const uint32_t frames = block.frameCount;
    const float* phase = PhaseBuffer();
    const float* trigger = TriggerBuffer();

    switch (mWaveShape)
    {
    case kSampleAndHold:
        for (uint32_t i = 0; i < frames; ++i)
        {
            if (trigger[i] > 0.5f)
                DrawHeldValue();
            out[i] = mHeldValue;
        }
        break;
    case kInput:
    {
        // An input nobody connected is silence.
        const float* in = block.inputs != nullptr && block.inputCount > kSignalInput ? block.inputs[kSignalInput] : nullptr;
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = in != nullptr ? in[i] : 0.0f;
        break;
    }
    case kSquare:
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float f = phase[i] - std::trunc(phase[i]);
            out[i] = f > kSquareEdge ? kSquareLevel : -kSquareLevel;
        }
        break;
    case kRampUp:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = RampUp(phase[i] - std::trunc(phase[i]));
        break;
    case kRampDown:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = -RampUp(phase[i] - std::trunc(phase[i]));
        break;
    case kSine:
        for (uint32_t i = 0; i < frames; ++i)
        {
            const float w = kTwoPi * (phase[i] - std::trunc(phase[i]));
            out[i] = kSineGain * std::atan(kSineHarmonic * std::sin(w) / (1.0f - kSineHarmonic * std::cos(w)));
        }
        break;
    default:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        break;
    }
}

} // namespace Orvessa::Processor
