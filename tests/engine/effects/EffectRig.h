#pragma once
// Renders a stereo effect block by block from whole signals, with a scripted host transport,
// collecting both outputs.

#include "engine/framework/BlockSpec.h"
#include "support/ModuleHarness.h"
#include "support/ScriptedTransport.h"

#include <cstdint>
#include <vector>

namespace Orvessa::Test {

template <typename Effect>
struct EffectRig : ScriptedTransport
{
    static constexpr float kRate = 48000.0f;
    static constexpr uint32_t kBlock = 64;

    void Start() { effect.SetSampleRate(kBlock, kRate); }

    // A right signal shorter than the left repeats the left; inputCount 1 leaves the right
    // input out of the block.
    void Run(const std::vector<float>& leftIn, const std::vector<float>& rightIn, uint32_t inputCount = Effect::kInputCount)
    {
        for (size_t start = 0; start < leftIn.size(); start += kBlock)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const size_t n = start + i;
                harness.Input(0)[i] = n < leftIn.size() ? leftIn[n] : 0.0f;
                harness.Input(1)[i] = n < rightIn.size() ? rightIn[n] : harness.Input(0)[i];
            }
            BlockSpec& block = harness.Block(kBlock);
            block.inputCount = inputCount;
            Stamp(block);
            harness.Render(effect, kBlock);
            left.insert(left.end(), harness.Output(0), harness.Output(0) + kBlock);
            right.insert(right.end(), harness.Output(1), harness.Output(1) + kBlock);
            Advance(kBlock, kRate);
        }
    }
    void Run(const std::vector<float>& mono) { Run(mono, mono); }

    Effect effect;
    ModuleHarness harness { Effect::kInputCount, 2, kBlock };
    std::vector<float> left;
    std::vector<float> right;
};

} // namespace Orvessa::Test
