#pragma once
// Runs a module with fewer channels than its owner hands it: the first In inputs and Out outputs
// of the block, the module's further declared outputs absent.

#include "engine/framework/BlockSpec.h"

#include <array>
#include <cstdint>

namespace Orvessa::dsp {

template <typename M, uint32_t In, uint32_t Out>
class IOSubset : public M
{
public:
    using M::M;

    bool PrepareBlock(BlockSpec& block) override { return M::PrepareBlock(Narrow(block)); }
    bool ProcessBlock(BlockSpec& block) override { return M::ProcessBlock(Narrow(block)); }

private:
    BlockSpec& Narrow(const BlockSpec& block)
    {
        mInputs.fill(nullptr);
        mOutputs.fill(nullptr);
        for (uint32_t i = 0; i < In && block.inputs != nullptr && i < block.inputCount; ++i)
            mInputs[i] = block.inputs[i];
        for (uint32_t i = 0; i < Out && block.outputs != nullptr && i < block.outputCount; ++i)
            mOutputs[i] = block.outputs[i];
        mBlock = block;
        mBlock.inputs = mInputs.data();
        mBlock.inputCount = In;
        mBlock.outputs = mOutputs.data();
        mBlock.outputCount = static_cast<uint32_t>(mOutputs.size());
        return mBlock;
    }

    std::array<float*, In> mInputs {};
    // As many entries as the module declares outputs; those past Out stay absent.
    std::array<float*, (M::kOutputCount > Out ? M::kOutputCount : Out)> mOutputs {};
    BlockSpec mBlock;
};

} // namespace Orvessa::dsp
