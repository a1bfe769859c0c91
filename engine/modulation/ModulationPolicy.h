#pragma once
// The instrument's fixed choices for its modulation matrix: which sources carry one shared value,
// which change every block, which destinations are computed once for the instrument and which
// take their amount inverted.

#include "engine/modulation/MatrixSlots.h"

#include <array>
#include <cstdint>

namespace Orvessa::Processor {

struct ModulationPolicy
{
    // Sub-oscillator, mod wheel after its curve, mod wheel.
    static constexpr std::array<uint32_t, 3> kMonoSources { kSrcSubOsc, kSrcModWheelCurve, kSrcModWheel };
    // Written by generators and envelopes in every block, so their routes are summed every block.
    static constexpr std::array<uint32_t, 15> kContinuousSources { kSrcLfo1, kSrcLfo2, kSrcVcfEnv1, kSrcVcfEnv2,
        kSrcVcaEnv1, kSrcVcaEnv2, kSrcSubOsc, kSrcFunction1, kSrcFunction2, kSrcFunction3, kSrcMixer, kSrcMixerCopy2,
        kSrcMixerCopy3, kSrcMixerInput1, kSrcMixerInput2 };
    static constexpr std::array<uint32_t, 33> kMonoDestinations { kDstMix, kDstDetune, kDstRingModAttack,
        kDstRingModDecay, kDstRingModDepth, kDstRingModSpeed, kDstRingModAmount, kDstArpInput0, kDstArpInput1,
        kDstNoteGlider, kDstFeet, kDstFeet1, kDstVco1PwmDepth, kDstFeet2, kDstVco2PwmDepth, kDstBrilliance,
        kDstResonance, kDstReleaseOffset, kDstSubOscRate, kDstSubOscToPitch, kDstSubOscToFilter, kDstSubOscToLevel,
        kDstSubOscToPan, kDstMixerAmount, kDstWahPedal, kDstChorusSpeed, kDstChorusDepth, kDstEffects1, kDstEffects2,
        kDstEffects3, kDstEffects4, kDstEffects5, kDstEffects6 };
    static constexpr std::array<uint32_t, 12> kInvertedDestinations { kDstSubOscRate, kDstSubOscToPitch,
        kDstSubOscToFilter, kDstSubOscToLevel, kDstSubOscToPan, kDstDetune, kDstArpInput0, kDstRingModAttack,
        kDstRingModDecay, kDstRingModDepth, kDstRingModSpeed, kDstRingModAmount };
    // Pressure sources: the values shown for the displayed voice are always the shared ones.
    static constexpr std::array<uint32_t, 2> kDisplayedAsMono { kSrcAfterTouchCurve, kSrcAfterTouch };
};

} // namespace Orvessa::Processor
