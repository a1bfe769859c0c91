#pragma once
// The amplitude envelope of one voice: a five-stage generator (idle, attack, decay, sustain,
// release) that turns the "GateIn" gate into a 0..1 control signal for the voice amplifier.

#include "engine/instrument/EnvelopeCore.h"

#include <cstdint>

namespace Orvessa::Processor {

class TarsynVcaEnv : public EnvelopeCore
{
public:
    enum EParam : uint32_t
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kRelease,
        kReleaseOffset,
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

    // Input channels that modulate a parameter; 1, 3 and 6 are never read.
    static constexpr uint32_t kAttackInput = 0;
    static constexpr uint32_t kDecayInput = 2;
    static constexpr uint32_t kSustainInput = 4;
    static constexpr uint32_t kReleaseInput = 5;
    static constexpr uint32_t kInputCount = 7;

    // Curvatures and normalisers of the stage curves, shape(k, n, p) = (FastExp(k p) - 1) / n.
    static constexpr float kAttackCurvature = -0.5f;
    static constexpr float kAttackNormaliser = -0.39348602f;
    static constexpr float kFastDecayCurvature = -6.2f;
    static constexpr float kFastDecayNormaliser = -0.99797064f;
    static constexpr float kSlowDecayCurvature = -3.3f;
    static constexpr float kSlowDecayNormaliser = -0.9631183f;
    static constexpr float kSlowDecayWeight = 0.8f;
    static constexpr float kFastReleaseCurvature = -4.3f;
    static constexpr float kFastReleaseNormaliser = -0.98643196f;
    static constexpr float kSlowReleaseCurvature = -2.1f;
    static constexpr float kSlowReleaseNormaliser = -0.87754488f;
    static constexpr float kSlowReleaseWeight = 0.87f;

    TarsynVcaEnv();

    bool ProcessBlock(BlockSpec& block) override;
};

} // namespace Orvessa::Processor
