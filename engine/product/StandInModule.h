#pragma once
// Holds the place of an instrument module that is not built yet: a silent unit module that
// declares the real module's name, channel counts and full parameter list, so that every engine
// parameter keeps its final index and name. Each layout below stands for one module type and is
// dropped on its own when the real module arrives.

#include "engine/framework/ModuleParam.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Processor {

// What a stand-in declares: the module name, its channel counts and its parameter records.
struct StandInLayout
{
    std::string name;
    uint32_t inputs = 0;
    uint32_t outputs = 0;
    std::vector<dsp::ModuleParam> parameters;
};

class StandInModule : public dsp::UnitModule
{
public:
    explicit StandInModule(StandInLayout layout);
    // Raw parameters under the given names.
    StandInModule(std::string name, uint32_t inputs, uint32_t outputs, const std::vector<std::string>& names);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    // Writes silence to every output it is given.
    bool ProcessBlock(BlockSpec& block) override;
};

// A stand-in that builds itself with no arguments, as a bank builds its copies.
template <StandInLayout (*MakeLayout)()>
class StandInCopy : public StandInModule
{
public:
    StandInCopy() : StandInModule(MakeLayout()) {}
};

// The layouts, one per module type still to come.
namespace StandIns {

// One copy of the dispersed ADSR envelope, named "ADSRDisp".
StandInLayout DispersedEnvelope();

} // namespace StandIns

} // namespace Orvessa::Processor
