#include "engine/product/StandInModule.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <utility>

namespace Orvessa::Processor {

using dsp::ModuleParam;

StandInModule::StandInModule(StandInLayout layout)
    : UnitModule(std::move(layout.name), layout.inputs, layout.outputs, std::move(layout.parameters))
{
}

StandInModule::StandInModule(std::string name, uint32_t inputs, uint32_t outputs, const std::vector<std::string>& names)
    : UnitModule(std::move(name), inputs, outputs, names)
{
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

bool StandInModule::ProcessBlock(BlockSpec& block)
{
    if (block.outputs == nullptr)
        return true;
    for (uint32_t channel = 0; channel < block.outputCount; ++channel)
    {
        if (block.outputs[channel] != nullptr)
            std::fill_n(block.outputs[channel], block.frameCount, 0.0f);
    }
    return true;
}

namespace StandIns {

namespace {

using Records = std::vector<ModuleParam>;

ModuleParam Raw(std::string name, float normalized = 0.0f)
{
    ModuleParam record = ModuleParam::InitLinear(std::move(name));
    record.SetBothValues(normalized, normalized);
    return record;
}

ModuleParam Stepped(std::string name, uint32_t count, float first = 0.0f)
{
    return ModuleParam::InitStepped(std::move(name), count, first, 1.0f);
}

ModuleParam Mapped(std::string name, int32_t code, float min, float max, float curve = 1.0f)
{
    return ModuleParam::InitContinuous(std::move(name), code, false, min, max, curve, 0.5f);
}

ModuleParam Linear(std::string name, float min, float max)
{
    return Mapped(std::move(name), MappingTools::kCodeLinear, min, max);
}

// The record then holds plain as its newer value; the normalised one follows on the next read.
ModuleParam WithPlain(ModuleParam record, float plain)
{
    record.SetPlainValue(plain);
    return record;
}

} // namespace

StandInLayout DispersedEnvelope()
{
    Records out;
    out.push_back(Raw("Attack"));
    out.push_back(Linear("AttackCurve", -20.0f, 20.0f));
    out.push_back(Raw("Decay"));
    out.push_back(Linear("DecayCurve", -20.0f, 20.0f));
    out.push_back(Raw("Sustain"));
    out.push_back(Raw("Release"));
    out.push_back(WithPlain(Linear("ReleaseCurve", -20.0f, 20.0f), -5.0f));
    out.push_back(Stepped("ReleaseLink", 2));
    out.push_back(Raw("ADRMode"));
    out.push_back(Raw("HardRetrig", 1.0f));
    out.push_back(Raw("GateIn"));
    out.push_back(Raw("ControlRate"));
    out.push_back(Stepped("OutState", 5));
    out.push_back(Raw("OutStatePhase"));
    for (const char* spread : { "_DispersionAttack", "_DispersionDecay", "_DispersionRelease" })
        out.push_back(Linear(spread, -1.0f, 1.0f));
    out.push_back(Raw("DispersionAmount"));
    return { "ADSRDisp", 7, 1, std::move(out) };
}

} // namespace StandIns

} // namespace Orvessa::Processor
