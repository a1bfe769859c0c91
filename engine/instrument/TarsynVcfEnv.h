#pragma once
// The envelope of one voice's filter cutoff: a bipolar relative of the amplifier envelope that
// rests at an initial level (0 or below), rises to an attack level, decays to 0, holds the
// sustain level while "GateIn" is on and returns to the initial level on release.

#include "engine/instrument/EnvelopeCore.h"

#include <bit>
#include <cstdint>

namespace Orvessa::Processor {

class TarsynVcfEnv : public EnvelopeCore
{
public:
    enum EParam : uint32_t
    {
        kInitialLevel = 0,
        kAttackLevel,
        kAttack,
        kAttackCurve,
        kDecay,
        kDecayCurve,
        kSustain,
        kRelease,
        kReleaseOffset,
        kReleaseCurve,
        kADRMode,
        kHardRetrig,
        kGateIn,
        kControlRate,
        kOutState,
        kOutStatePhase,
        kEnvelopeMode,
        kEnvTimeDispersionAmount,
        kEnvAttackDispersion,
        kEnvDecayDispersion,
        kEnvReleaseDispersion,
        kParamCount
    };

    // Channel i modulates parameter i; 3, 5 and 8 are never read.
    static constexpr uint32_t kInitialLevelInput = kInitialLevel;
    static constexpr uint32_t kAttackLevelInput = kAttackLevel;
    static constexpr uint32_t kAttackInput = kAttack;
    static constexpr uint32_t kDecayInput = kDecay;
    static constexpr uint32_t kSustainInput = kSustain;
    static constexpr uint32_t kReleaseInput = kRelease;
    static constexpr uint32_t kInputCount = 9;

    // The stage curves, shape(k, n, p) = (FastExp(k p) - 1) / n; the normalisers are exact bit
    // patterns. The decay's curvature is held already multiplied by log2(e) (-3.8 x 1.442695).
    static constexpr float kAttackCurvature = -0.5f;
    static constexpr float kAttackNormaliser = std::bit_cast<float>(0xBEC97700u);
    static constexpr float kDecayCurvatureLog2 = -5.482241f;
    static constexpr float kDecayNormaliser = std::bit_cast<float>(0xBF7A45E8u);
    static constexpr float kReleaseCurvature = -4.2f;
    static constexpr float kReleaseNormaliser = std::bit_cast<float>(0xBF7C2945u);

    TarsynVcfEnv();

    bool ProcessBlock(BlockSpec& block) override;
};

} // namespace Orvessa::Processor
