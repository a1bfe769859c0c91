#include "engine/modulation/StandInModMixers.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Orvessa::Processor {

namespace {

constexpr uint32_t kPoints = 12;

std::vector<dsp::ModuleParam> MixerParameters()
{
    using dsp::ModuleParam;
    const std::string curve = "MapFunction_";
    std::vector<ModuleParam> params;
    params.push_back(ModuleParam::InitStepped(curve + "LastActivePointIndex", kPoints, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear(curve + "RandomAmount"));
    params.push_back(ModuleParam::InitStepped(curve + "Bipolar", 2, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitContinuous(curve + "Scale", MappingTools::kCodeLinear, false, -1.0f, 1.0f, 0.0f, 0.0f));
    params.push_back(ModuleParam::InitStepped(curve + "FeedbackNextPoint", kPoints, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear(curve + "FeedbackPositionInSegment"));
    params.push_back(ModuleParam::InitStepped(curve + "TensionMode", 2, 0.0f, 1.0f));
    for (uint32_t k = 1; k <= kPoints; ++k)
        params.push_back(ModuleParam::InitLinear(curve + "PointX" + std::to_string(k)));
    for (uint32_t k = 1; k <= kPoints; ++k)
        params.push_back(ModuleParam::InitLinear(curve + "PointY" + std::to_string(k)));
    for (uint32_t k = 1; k < kPoints; ++k)
        params.push_back(ModuleParam::InitContinuous(curve + "Tension" + std::to_string(k), MappingTools::kCodeLinear,
            false, -1000.0f, 1000.0f, 0.0f, 0.0f));
    for (uint32_t k = 1; k <= kPoints; ++k)
        params.push_back(ModuleParam::InitLinear(curve + "RandomX" + std::to_string(k)));
    for (uint32_t k = 1; k <= kPoints; ++k)
        params.push_back(ModuleParam::InitLinear(curve + "RandomY" + std::to_string(k)));
    params.push_back(ModuleParam::InitStepped("Operation", 9, 0.0f, 1.0f));
    params.push_back(ModuleParam::InitLinear("Amount"));
    params.push_back(ModuleParam::InitStepped("BipolarRemap", 2, 0.0f, 1.0f));
    return params;
}

float FirstValue(const BlockSpec& block, uint32_t input)
{
    if (input >= block.inputCount || block.inputs == nullptr || block.inputs[input] == nullptr)
        return 0.0f;
    return block.inputs[input][0];
}

} // namespace

StandInModMixer::StandInModMixer() : UnitModule("Combinate", 3, 1, MixerParameters()) {}

void StandInModMixer::PrepareToPlay(uint32_t, float) {}

void StandInModMixer::ResetState(bool) {}

bool StandInModMixer::PrepareBlock(BlockSpec&)
{
    return true;
}

bool StandInModMixer::ProcessBlock(BlockSpec& block)
{
    if (block.outputCount < 1 || block.outputs == nullptr || block.outputs[0] == nullptr)
        return false;
    const float amount = GetParameterPlainValue(kAmount);
    const float combined = (amount * FirstValue(block, 1) + 1.0f - amount) * FirstValue(block, 0);
    block.outputs[0][0] = std::isfinite(combined) ? std::clamp(combined, -1.0f, 1.0f) : 0.0f;
    return true;
}

StandInModMixers::StandInModMixers(std::string name)
    : ModuleCloner(std::move(name), {}, [] {
        std::vector<dsp::ModuleParam> extra;
        extra.push_back(dsp::ModuleParam::InitStepped("Operator", 7, 0.0f, 1.0f));
        return extra;
    }())
{
}

} // namespace Orvessa::Processor
