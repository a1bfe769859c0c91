#pragma once
// A generator that exposes its phase, trigger and cycle buffers as outputs, and a rig that renders
// it block by block with a host transport, collecting every computed sample.

#include "engine/modulation/IGenerator.h"
#include "support/ModuleHarness.h"
#include "support/ScriptedTransport.h"

#include <cstdint>
#include <vector>

namespace Orvessa::Test {

class PhaseProbe : public dsp::IGenerator
{
public:
    explicit PhaseProbe(std::vector<std::string> extraNames = {})
        : IGenerator("Probe", 1, 3, extraNames)
    {
    }

    void Generate(BlockSpec& block) override
    {
        mGeneratedFrames = block.frameCount;
        for (uint32_t i = 0; i < block.frameCount; ++i)
        {
            block.outputs[0][i] = PhaseBuffer()[i];
            block.outputs[1][i] = TriggerBuffer()[i];
            block.outputs[2][i] = CycleBuffer()[i];
        }
    }

    using IGenerator::mCycleCounter;
    uint32_t mGeneratedFrames = 0;
};

struct GeneratorRig : ScriptedTransport
{
    static constexpr uint32_t kFrames = 64;

    GeneratorRig(dsp::IGenerator& generator, float sampleRate) : mGenerator(generator), mSampleRate(sampleRate)
    {
        mGenerator.SetSampleRate(kFrames, sampleRate);
    }

    // Renders blocks and appends every computed sample (one per block under control rate).
    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            BlockSpec& block = mHarness.Block(kFrames);
            Stamp(block);
            mHarness.Render(mGenerator, kFrames);
            const uint32_t computed = mGenerator.IsControlRate() ? 1u : kFrames;
            for (uint32_t i = 0; i < computed; ++i)
            {
                mPhase.push_back(mHarness.Output(0)[i]);
                mTrigger.push_back(mHarness.Output(1)[i]);
                mCycle.push_back(mHarness.Output(2)[i]);
            }
            Advance(kFrames, mSampleRate);
        }
    }

    void RunSeconds(double seconds) { Run(static_cast<uint32_t>(seconds * mSampleRate / kFrames)); }

    // Sample indices at which a trigger was written.
    std::vector<size_t> Triggers() const
    {
        std::vector<size_t> at;
        for (size_t i = 0; i < mTrigger.size(); ++i)
            if (mTrigger[i] > 0.5f)
                at.push_back(i);
        return at;
    }

    std::vector<double> TriggerIntervals() const
    {
        const std::vector<size_t> at = Triggers();
        std::vector<double> intervals;
        for (size_t i = 1; i < at.size(); ++i)
            intervals.push_back(static_cast<double>(at[i] - at[i - 1]));
        return intervals;
    }

    dsp::IGenerator& mGenerator;
    float mSampleRate;
    ModuleHarness mHarness { 1, 3, kFrames };
    std::vector<float> mPhase;
    std::vector<float> mTrigger;
    std::vector<float> mCycle;
};

} // namespace Orvessa::Test
