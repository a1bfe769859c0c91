#pragma once
// The instrument's modulation matrix: 22 sources to 87 destinations for 8 voices, named
// "Modulations". The routes into the sub-oscillator, ring-modulator, detune and arpeggiator
// destinations take their normalised amount inverted.

#include "engine/modulation/ModulationPolicy.h"
#include "engine/modulation/PolyModulations.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class ModulationsManager final : public dsp::PolyModulations<22, 87, 8, false, ModulationPolicy>
{
public:
    explicit ModulationsManager(std::string name = "Modulations");
    ~ModulationsManager() override;

    static bool IsInvertedDestination(uint32_t destination);
};

} // namespace Orvessa::Processor
