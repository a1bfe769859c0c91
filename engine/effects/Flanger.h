#pragma once
// The rack's flanger: the chorus re-ranged for short delays and bipolar feedback, its sweep set
// from a minimum delay and a depth, so that it runs from the minimum to the minimum plus twice
// the depth.

#include "engine/effects/Chorus.h"
#include "engine/framework/ModuleContainer.h"

#include <cstdint>

namespace Orvessa::dsp {

class Flanger : public ModuleContainer<Chorus>
{
public:
    // Container indices: the chorus's sixteen, then the flanger's own two.
    static constexpr uint32_t kMinDelay = Chorus::kParamCount;
    static constexpr uint32_t kDepthFlanger = Chorus::kParamCount + 1;
    static constexpr uint32_t kParamCount = Chorus::kParamCount + 2;

    Flanger();

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    Chorus& GetChorus() { return GetChild<0>(); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    void ApplySweep();
};

} // namespace Orvessa::dsp
