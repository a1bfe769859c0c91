#pragma once
// Small modules for the framework's own tests: a unit module whose parameters are plain linear
// records and which writes a recognisable signal, with an optional journal of the calls it gets.

#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::Test {

// Each output sample = parameter 0's plain value + the sum of the inputs' first samples + 1.
class ProbeUnit : public dsp::UnitModule
{
public:
    ProbeUnit(std::string name = "", std::vector<std::string> parameters = { "Level", "Shape", "Depth" },
        uint32_t numInputs = 1, uint32_t numOutputs = 1, std::vector<std::string>* journal = nullptr)
        : UnitModule(std::move(name), numInputs, numOutputs, parameters)
        , mJournal(journal)
    {
    }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override
    {
        mPreparedBlockSize = maxBlockSize;
        mPreparedRate = sampleRate;
        Note("PrepareToPlay " + std::to_string(maxBlockSize) + " " + std::to_string(static_cast<int>(sampleRate)));
    }
    void ResetState(bool flag) override
    {
        ++mResetCount;
        Note(flag ? "ResetState true" : "ResetState false");
    }
    void Reset() override { Note("Reset"); }
    bool PrepareBlock(BlockSpec&) override
    {
        ++mPrepareCount;
        return mAcceptBlocks;
    }
    bool ProcessBlock(BlockSpec& block) override
    {
        ++mProcessCount;
        float sum = 1.0f;
        for (uint32_t i = 0; i < block.inputCount; ++i)
            sum += block.inputs[i][0];
        const float value = (mParams.empty() ? 0.0f : GetParameterPlainValue(0)) + sum;
        for (uint32_t o = 0; o < block.outputCount; ++o)
            for (uint32_t f = 0; f < block.frameCount; ++f)
                block.outputs[o][f] = value;
        return true;
    }

    void Note(const std::string& what)
    {
        if (mJournal != nullptr)
            mJournal->push_back((mName.empty() ? std::string("?") : mName) + " " + what);
    }

    std::vector<std::string>* mJournal;
    uint32_t mPreparedBlockSize = 0;
    float mPreparedRate = 0.0f;
    int mResetCount = 0;
    int mPrepareCount = 0;
    int mProcessCount = 0;
    bool mAcceptBlocks = true;
};

} // namespace Orvessa::Test
