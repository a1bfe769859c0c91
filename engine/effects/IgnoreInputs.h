#pragma once
// Runs a module with one input channel of its owner's block left out: the module sees the
// channels before Dropped as they come and the ones after it moved down by one, so it declares
// one input more than the module it wraps.

#include "engine/framework/BlockSpec.h"

#include <array>
#include <cstdint>
#include <utility>

namespace Orvessa::dsp {

template <typename M, uint32_t Dropped>
class IgnoreInputs : public M
{
public:
    IgnoreInputs() { this->mNumInputs = M::kInputCount + 1; }
    template <typename First, typename... Rest>
    explicit IgnoreInputs(First&& first, Rest&&... rest) : M(std::forward<First>(first), std::forward<Rest>(rest)...)
    {
        this->mNumInputs = M::kInputCount + 1;
    }

    bool PrepareBlock(BlockSpec& block) override { return M::PrepareBlock(Narrow(block)); }
    bool ProcessBlock(BlockSpec& block) override { return M::ProcessBlock(Narrow(block)); }

private:
    BlockSpec& Narrow(const BlockSpec& block)
    {
        mInputs.fill(nullptr);
        uint32_t count = 0;
        for (uint32_t i = 0; block.inputs != nullptr && i < block.inputCount && count < mInputs.size(); ++i)
            if (i != Dropped)
                mInputs[count++] = block.inputs[i];
        mBlock = block;
        mBlock.inputs = mInputs.data();
        mBlock.inputCount = count;
        return mBlock;
    }

    std::array<float*, M::kInputCount> mInputs {};
    BlockSpec mBlock;
};

} // namespace Orvessa::dsp
