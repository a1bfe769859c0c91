#include "engine/instrument/TarsynLfo.h"

#include "engine/framework/FiniteMath.h"
#include "engine/framework/Float4.h"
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

// The rising ramp: from -1 through -0.07 at the knee to +1.
float RampUp(float f)
{
    return f < kRampKnee ? kRampSign + kRampLowSlope * f : kRampHighOffset + kRampHighSlope * f;
}

// The truncation of std::trunc, lane by lane: floats of 2^23 and beyond are whole already.
inline Float4 Trunc4(Float4 x) noexcept
{
    const Float4 whole = __builtin_convertvector(__builtin_convertvector(x, Mask4), Float4);
    const Float4 magnitude = Select4(x < Splat4(0.0f), -x, x);
    return Select4(magnitude < Splat4(8388608.0f), whole, x);
}

// The sine shape over four phases, in cycles: the tilted sine 12.5 atan(0.08 sin w /
// (1 - 0.08 cos w)). The sine and cosine come from series on a quarter cycle around the nearest
// quadrant, and as the arctangent's argument stays within 0.087, five terms of its series are
// exact to single precision.
inline Float4 SineShape4(Float4 phase) noexcept
{
    const Float4 fraction = phase - Trunc4(phase);
    // Nearest quarter cycle q (-4..4) and the remainder within +-1/8 cycle.
    const Float4 quarters = 4.0f * fraction;
    const Float4 nearest = Trunc4(quarters + 16.5f) - 16.0f;
    const Mask4 q = __builtin_convertvector(nearest, Mask4);
    const Float4 x = dsp::kTwoPi * (fraction - 0.25f * nearest);
    const Float4 x2 = x * x;
    const Float4 sine = x * (1.0f + x2 * (-1.0f / 6.0f + x2 * (1.0f / 120.0f + x2 * (-1.0f / 5040.0f + x2 * (1.0f / 362880.0f)))));
    const Float4 cosine = 1.0f + x2 * (-0.5f + x2 * (1.0f / 24.0f + x2 * (-1.0f / 720.0f + x2 * (1.0f / 40320.0f + x2 * (-1.0f / 3628800.0f)))));
    const Mask4 quadrant = q & 3;
    const Mask4 odd = (quadrant & 1) != 0;
    const Mask4 negateSine = quadrant >= 2;
    const Mask4 negateCosine = (quadrant == 1) | (quadrant == 2);
    Float4 s = Select4(odd, cosine, sine);
    Float4 c = Select4(odd, sine, cosine);
    s = Select4(negateSine, -s, s);
    c = Select4(negateCosine, -c, c);
    const Float4 z = kSineHarmonic * s / (1.0f - kSineHarmonic * c);
    const Float4 z2 = z * z;
    return kSineGain * (z * (1.0f + z2 * (-1.0f / 3.0f + z2 * (1.0f / 5.0f + z2 * (-1.0f / 7.0f + z2 * (1.0f / 9.0f))))));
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
    mHeldValue = static_cast<float>(mRandom.Next()) * dsp::kTwoPowMinus31 - 1.0f;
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
    {
        uint32_t i = 0;
        for (; i + 4 <= frames; i += 4)
            Store4(out + i, SineShape4(Load4(phase + i)));
        if (i < frames)
        {
            alignas(16) float tail[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
            for (uint32_t k = i; k < frames; ++k)
                tail[k - i] = phase[k];
            Store4(tail, SineShape4(Load4(tail)));
            for (uint32_t k = i; k < frames; ++k)
                out[k] = tail[k - i];
        }
        break;
    }
    default:
        for (uint32_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        break;
    }
}

} // namespace Orvessa::Processor
