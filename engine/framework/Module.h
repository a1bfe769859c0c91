#pragma once
// The shape every sound-processing element of the engine shares: a name, channel counts,
// parameters addressed by index and exchanged as normalised values, preparation for the sample
// rate, a reset, and a two-step render per block (PrepareBlock, then ProcessBlock).

#include "engine/framework/BlockSpec.h"
#include "engine/framework/ParamNameWriter.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

class Module
{
public:
    Module(std::string name, uint32_t numInputs, uint32_t numOutputs);
    virtual ~Module();

    // PrepareToPlay, then ResetState(true), then marks the module just reset.
    virtual void SetSampleRate(uint32_t maxBlockSize, float sampleRate);
    virtual void Reset();
    // ResetState(flag), then marks the module just reset.
    virtual void SetActive(bool flag);
    virtual bool SetParameterValue(uint32_t index, float normalized) = 0;
    virtual float GetParameterValue(uint32_t index) = 0;
    // Appends the parameter's full name (module names joined by "_", then its own name).
    virtual void GetParameterName(uint32_t index, ParamNameWriter& out) const = 0;
    // Everything that depends on the sample rate and the largest block length.
    virtual void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) = 0;
    // Clears the running state (phases, filter memories, delay lines).
    virtual void ResetState(bool flag) = 0;
    // Reads changed parameters and updates coefficients; false = do not render this block.
    virtual bool PrepareBlock(BlockSpec& block) = 0;
    virtual void SetDirty(bool flag);
    // Renders block.frameCount frames from block.inputs into block.outputs.
    virtual bool ProcessBlock(BlockSpec& block) = 0;

    std::string mName;
    uint32_t mNumInputs;
    uint32_t mNumOutputs;
    // Set by construction, SetSampleRate and SetActive; the owner clears it after each rendered
    // block. While set, PrepareBlock takes parameter values without gliding to them.
    bool mJustReset;

protected:
    Module(const Module&) = default;
    Module(Module&&) = default;
    Module& operator=(const Module&) = default;
    Module& operator=(Module&&) = default;
};

} // namespace Orvessa::dsp
