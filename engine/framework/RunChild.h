#pragma once
// How a parent runs one child for a block: PrepareBlock, then ProcessBlock only when the child
// agreed and accepts the block's channel counts, then the child's reset and changed flags cleared.

#include "engine/framework/BlockSpec.h"
#include "engine/framework/Module.h"

namespace Orvessa::dsp {

struct ChildRun
{
    // The child's ProcessBlock was called.
    bool ran = false;
    // What it returned; false when it did not run.
    bool result = false;
};

inline ChildRun RunChild(Module& child, BlockSpec& block)
{
    if (!child.PrepareBlock(block) || block.inputCount > child.mNumInputs || block.outputCount > child.mNumOutputs)
        return {};
    const bool result = child.ProcessBlock(block);
    child.mJustReset = false;
    child.SetDirty(false);
    return { true, result };
}

} // namespace Orvessa::dsp
