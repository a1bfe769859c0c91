#pragma once
// The product's instrument as far as it stands today: the synth base over the module parameter
// numbers and the instrument's own parameters in their final order, rendering silence until the
// voice, modulation and effect modules arrive.

#include "engine/processor/SynthProcessor.h"
#include "engine/product/StandInModule.h"

#include <cstdint>

namespace Orvessa::Processor {

class TarsynVProcessor final : public SynthProcessor<64, 64, true, StandInModule>
{
public:
    // The instrument's own parameters follow the module parameters.
    static constexpr uint32_t kFirstOwnId = StandInModule::kModuleParameterCount;
    static constexpr uint32_t kOwnParameterCount = 165;

    TarsynVProcessor();

    void OnPrepareToPlay(uint32_t blockSize, float sampleRate) override;
    void OnResetState(bool flag) override;
    uint32_t RenderVoices(BlockSpec& block) override;
    bool UpdateControls(BlockSpec& block) override;
    bool ProductQueryA() override;
};

} // namespace Orvessa::Processor
