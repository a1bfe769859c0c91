#pragma once
// The plain pass-through module: the rack's closing element and every effect slot's "no effect".

#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class BypassedModule : public dsp::UnitModule
{
public:
    // One parameter that nothing reads: the plug-in binds the slot's numbering to it.
    enum EParam : uint32_t
    {
        kBypassUselessParam = 0,
        kParamCount
    };

    explicit BypassedModule(std::string name = std::string());

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;
};

} // namespace Orvessa::Processor
