#include "engine/framework/Module.h"

#include <utility>

namespace Orvessa::dsp {

Module::Module(std::string name, uint32_t numInputs, uint32_t numOutputs)
    : mName(std::move(name))
    , mNumInputs(numInputs)
    , mNumOutputs(numOutputs)
    , mJustReset(true)
{
}

Module::~Module() = default;

void Module::SetSampleRate(uint32_t maxBlockSize, float sampleRate)
{
    PrepareToPlay(maxBlockSize, sampleRate);
    ResetState(true);
    mJustReset = true;
}

void Module::Reset()
{
}

void Module::SetActive(bool flag)
{
    ResetState(flag);
    mJustReset = true;
}

void Module::SetDirty(bool)
{
}

} // namespace Orvessa::dsp
