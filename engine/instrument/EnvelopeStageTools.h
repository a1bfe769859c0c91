#pragma once
// Small pieces the amplifier and filter envelopes share: switch threshold, time-spread depths,
// the stage curve, modulation-channel checks and the stage read-back.

#include "engine/framework/BlockSpec.h"
#include "engine/framework/ModuleParam.h"
#include "engine/instrument/FastMath.h"

#include <cmath>
#include <cstdint>

namespace Orvessa::Processor::EnvelopeStageTools {

inline constexpr float kSwitchThreshold = 0.5f;
// How far the voice's time spread can stretch or shrink each stage.
inline constexpr float kAttackSpreadDepth = 3.6000001f;
inline constexpr float kDecayReleaseSpreadDepth = 1.8000001f;

// shape(k, n, p) = (FastExp(k p) - 1) / n
inline float Shape(float curvature, float normaliser, float phase)
{
    return (FastExp(curvature * phase) - 1.0f) / normaliser;
}

inline Float4 Shape(float curvature, float normaliser, Float4 phase)
{
    return (FastExp(curvature * phase) - 1.0f) / normaliser;
}

// The longest run of frames of one stage that an envelope evaluates four frames at a time.
inline constexpr uint32_t kStageRun = 64;

inline float FiniteOrZero(float x)
{
    return std::isfinite(x) ? x : 0.0f;
}

inline bool ChannelActive(const BlockSpec& block, uint32_t input)
{
    return input < block.inputCount && block.inputs != nullptr && block.inputs[input] != nullptr
        && block.inputs[input][-1] != 0.0f;
}

// Written as the module's own report: no changed flag, the normalized form follows on read.
inline void SetReadBack(dsp::ModuleParam& param, float plain)
{
    param.mPlain = plain;
    param.mLastSet = dsp::ModuleParam::kPlainSetLast;
}

} // namespace Orvessa::Processor::EnvelopeStageTools
