#pragma once
// Stand-in for the modulation mixer bank until the real one is merged: the bank's final 70
// parameters under their final names ("ModMixer_Combinate_..." and "ModMixer_Operator"), its 27
// inputs and 9 outputs, and a copy that computes only the product operation
// (J x in1 + 1 - J) x in0, limited to -1..1. Drop this file pair when the real bank arrives.

#include "engine/framework/ModuleCloner.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>

namespace Orvessa::Processor {

class StandInModMixer : public dsp::UnitModule
{
public:
    static constexpr uint32_t kOperation = 66;
    static constexpr uint32_t kAmount = 67;
    static constexpr uint32_t kBipolarRemap = 68;
    static constexpr uint32_t kParamCount = 69;

    StandInModMixer();

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    // Reads the first value of inputs 0 and 1, writes the first value of output 0.
    bool ProcessBlock(BlockSpec& block) override;
};

class StandInModMixers : public engine::ModuleCloner<StandInModMixer, 8, engine::ClonerMode::MonoOrPoly, 0>
{
public:
    static constexpr uint32_t kOperator = 69;
    static constexpr uint32_t kParamCount = 70;

    explicit StandInModMixers(std::string name = "ModMixer");
};

} // namespace Orvessa::Processor
