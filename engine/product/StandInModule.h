#pragma once
// Holds the module parameter numbers of the instrument until its real modules take them over:
// a silent unit module with as many linear parameters as those modules will have, so that every
// parameter id keeps its final position.

#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class StandInModule : public dsp::UnitModule
{
public:
    // Parameters 0 .. 7101 of the instrument.
    static constexpr uint32_t kModuleParameterCount = 7102;

    StandInModule();

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;
};

} // namespace Orvessa::Processor
