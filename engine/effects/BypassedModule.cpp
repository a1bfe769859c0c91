#include "engine/effects/BypassedModule.h"

#include "engine/effects/PassInput.h"

namespace Orvessa::Processor {

BypassedModule::BypassedModule(std::string name)
    : UnitModule(std::move(name), 3, 2, std::vector<std::string> { "BypassUselessParam" })
{
}

void BypassedModule::PrepareToPlay(uint32_t, float) {}

void BypassedModule::ResetState(bool) {}

bool BypassedModule::PrepareBlock(BlockSpec&)
{
    return true;
}

bool BypassedModule::ProcessBlock(BlockSpec& block)
{
    dsp::PassInput(block, 2);
    return true;
}

} // namespace Orvessa::Processor
