#pragma once
// The instrument's fixed choices for its modulation matrix: which sources carry one shared value,
// which change every block, which destinations are computed once for the instrument and which
// take their amount inverted.

#include <array>
#include <cstdint>

namespace Orvessa::Processor {

struct ModulationPolicy
{
    // Sub-oscillator, mod wheel after its curve, mod wheel.
    static constexpr std::array<uint32_t, 3> kMonoSources { 6, 7, 15 };
    // Written by generators and envelopes in every block, so their routes are summed every block.
    static constexpr std::array<uint32_t, 15> kContinuousSources { 0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 17, 18, 19, 20,
        21 };
    static constexpr std::array<uint32_t, 33> kMonoDestinations { 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 18, 22, 25,
        28, 29, 45, 66, 67, 68, 69, 70, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86 };
    static constexpr std::array<uint32_t, 12> kInvertedDestinations { 66, 67, 68, 69, 70, 1, 8, 3, 4, 5, 6, 7 };
    // Pressure sources: the values shown for the displayed voice are always the shared ones.
    static constexpr std::array<uint32_t, 2> kDisplayedAsMono { 9, 16 };
};

} // namespace Orvessa::Processor
