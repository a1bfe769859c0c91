#pragma once
// Holds the place of a slot effect that is not built yet: a unit module that declares the
// effect's module name, its input channels and its full parameter list, so that every parameter
// of the rack keeps its index and name, and that passes its audio pair through unchanged. Each
// layout below is dropped on its own when its effect arrives.

#include "engine/framework/ModuleParam.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Processor {

// What a stand-in declares: the module name, its input channel count and its parameter records.
struct EffectLayout
{
    std::string name;
    uint32_t inputs = 2;
    std::vector<dsp::ModuleParam> parameters;
};

class EffectStandIn : public dsp::UnitModule
{
public:
    explicit EffectStandIn(EffectLayout layout);

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    // Copies the audio pair to the outputs (silence for a missing input).
    bool ProcessBlock(BlockSpec& block) override;
};

// A stand-in that builds itself with no arguments, as a slot builds its alternatives.
template <EffectLayout (*MakeLayout)()>
class EffectStandInCopy : public EffectStandIn
{
public:
    EffectStandInCopy() : EffectStandIn(MakeLayout()) {}
};

// The layouts, one per effect still to come, each with its parameters in the effect's order.
namespace EffectStandIns {

EffectLayout TapeEcho();
EffectLayout OctaverDelay();
EffectLayout BrennicChorus();
EffectLayout Compressor();
EffectLayout MultibandCompressor();
EffectLayout StereoPan();
EffectLayout Distortion();

} // namespace EffectStandIns

} // namespace Orvessa::Processor
