#pragma once
// The instrument's scratch buffers, in the order the processor hands them out; the wiring
// (TarsynVWiring.cpp) connects the modules through them.

#include <cstdint>

namespace Orvessa::Processor {

// The scratch buffers, in the order they are handed out; a name marks the first of a run of
// eight (one per voice) where the run is per voice.
enum EScratch : uint32_t
{
    kNoiseMain1 = 0,
    kNoiseMain2 = 1,
    kNoiseSecond1 = 2,
    kNoiseSecond2 = 3,
    kLfoVoice1 = 4,
    kLfoVoice2 = 12,
    kLfoShared1 = 20,
    kLfoShared2 = 21,
    kVcoMain1 = 22,
    kVcoMain2 = 30,
    kVcoSine1 = 38,
    kVcoSine2 = 46,
    kVcfOut1 = 54,
    kVcfOut2 = 62,
    kVcaOut0Layer1 = 70,
    kVcaOut0Layer2 = 78,
    kVcaOut1Layer1 = 86,
    kVcaOut1Layer2 = 94,
    kVcfEnvOut1 = 102,
    kVcfEnvOut2 = 110,
    kVcaEnvOut1 = 118,
    kVcaEnvOut2 = 126,
    kMixRamp = 134,
    kVoiceSumLeft = 135,
    kVoiceSumRight = 136,
    kInitialLevelOut1 = 137,
    kInitialLevelOut2 = 145,
    kInitialBrillianceOut1 = 153,
    kInitialBrillianceOut2 = 161,
    kRingModLeft = 169,
    kRingModRight = 170,
    kWahLeft = 171,
    kWahRight = 172,
    kHwOutputLeft = 173,
    kHwOutputRight = 174,
    kChorusLeft = 175,
    kChorusRight = 176,
    kEffectsLeft = 177,
    kEffectsRight = 178,
    kScratchBufferCount = 179
};

} // namespace Orvessa::Processor
