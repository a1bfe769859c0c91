#pragma once
// Small pieces the amplifier and filter envelopes share: switch threshold, time-spread depths,
// the stage curve, modulation-channel checks and the stage read-back.

#include "engine/framework/BlockSpec.h"
#include "engine/framework/FiniteMath.h"
#include "engine/framework/ModuleParam.h"
#include "engine/instrument/EnvelopeTimeLaw.h"
#include "engine/framework/FastMath.h"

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
    return (dsp::FastExp(curvature * phase) - 1.0f) / normaliser;
}

inline Float4 Shape(float curvature, float normaliser, Float4 phase)
{
    return (dsp::FastExp(curvature * phase) - 1.0f) / normaliser;
}

// The longest run of frames of one stage that an envelope evaluates four frames at a time.
inline constexpr uint32_t kStageRun = 64;

// Gathers the phases of up to kStageRun frames (and at most `available`) of one stage, starting at
// `phase`, which is left on the phase after them; pads them to a multiple of four with the last.
// `ended` tells that the stage finished within the run. At least one phase is always gathered.
inline uint32_t GatherStagePhases(float* phases, float& phase, float increment, bool decay, uint32_t available,
    bool& ended)
{
    uint32_t n = 0;
    ended = false;
    while (n < available && n < kStageRun)
    {
        phases[n++] = phase;
        phase = EnvelopeTimeLaw::AdvancePhase(phase, increment);
        // A NaN phase ends the decay but not the other stages.
        if (decay ? !(phase < 1.0f) : phase >= 1.0f)
        {
            ended = true;
            break;
        }
    }
    for (uint32_t k = n; k < ((n + 3u) & ~3u); ++k)
        phases[k] = phases[n - 1];
    return n;
}

using dsp::FiniteOrZero;

inline bool ChannelActive(const BlockSpec& block, uint32_t input)
{
    return input < block.inputCount && block.inputs != nullptr && block.inputs[input] != nullptr
        && block.inputs[input][-1] != 0.0f;
}

// Written as the module's own report: no changed flag, the normalized form follows on read.
inline void SetReadBack(dsp::ModuleParam& param, float plain)
{
    param.SetPlainValue(plain);
}

} // namespace Orvessa::Processor::EnvelopeStageTools
