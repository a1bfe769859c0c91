#pragma once
// The bank of eight modulation mixers, one per voice plus the shared group, with the panel's
// "Operator" choice, which it turns into the combining operation of every copy.

#include "engine/framework/ModuleCloner.h"
#include "engine/modulation/ModMixer.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

class ModMixers : public engine::ModuleCloner<ModMixer, 8, engine::ClonerMode::MonoOrPoly, 0>
{
public:
    using Base = engine::ModuleCloner<ModMixer, 8, engine::ClonerMode::MonoOrPoly, 0>;

    // Bank indices: the copy's 69 parameters, then the bank's own "Operator".
    enum EParam : uint32_t
    {
        kOperation = dsp::Combinate::kOperation,
        kAmount = dsp::Combinate::kAmount,
        kBipolarRemap = dsp::Combinate::kBipolarRemap,
        kOperator = dsp::Combinate::kParamCount,
        kParamCount
    };
    static constexpr uint32_t kOperatorCount = 7;

    // The owner passes "ModMixer".
    explicit ModMixers(std::string name);

    // The combining operation an "Operator" value selects (Multiply for anything unknown).
    static dsp::CombinateOperation OperationForOperator(float operatorValue);

    // Passes a changed "Operator" on to every copy's "Operation".
    bool PrepareBlock(BlockSpec& block) override;
};

} // namespace Orvessa::Processor
