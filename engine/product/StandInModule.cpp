#include "engine/product/StandInModule.h"

namespace Orvessa::Processor {

StandInModule::StandInModule() : UnitModule("StandIn", 0, 0, kModuleParameterCount)
{
    for (uint32_t i = 0; i < kModuleParameterCount; ++i)
        AddParameter(dsp::ModuleParam::InitLinear("P" + std::to_string(i)));
}

void StandInModule::PrepareToPlay(uint32_t, float)
{
}

void StandInModule::ResetState(bool)
{
}

bool StandInModule::PrepareBlock(BlockSpec&)
{
    return true;
}

bool StandInModule::ProcessBlock(BlockSpec&)
{
    return true;
}

} // namespace Orvessa::Processor
