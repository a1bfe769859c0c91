#include "engine/product/TarsynVProcessor.h"

#include <algorithm>
#include <string>

namespace Orvessa::Processor {

namespace {

// The own parameters whose names are settled, in registration order; the rest of the 165 keep
// their places under stand-in names.
constexpr const char* kNamedOwnParameters[] = { "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff",
    "VST3_CtrlAllNotesOff", "VST3_AfterTouch", "Panic", "PresetLoading", "GUI Visible", "Synth_Master_Volume",
    "MPE_Enabled", "MPE_PitchRange", "MPE_SlideMode", "MPE_GlobalBrightness", "MTS_HasMaster", "MTS_Retuning_Mode",
    "VU_LevelLeft", "VU_LevelRight", "FX_Routing", "FX_Enable", "__FX_InGainCompensated" };

} // namespace

TarsynVProcessor::TarsynVProcessor()
{
    constexpr uint32_t named = static_cast<uint32_t>(std::size(kNamedOwnParameters));
    static_assert(named <= kOwnParameterCount);
    for (uint32_t j = 0; j < kOwnParameterCount; ++j)
    {
        std::string name = j < named ? kNamedOwnParameters[j] : "StandIn_Own" + std::to_string(j);
        AddParameter(dsp::ModuleParam::InitLinear(std::move(name)));
    }
}

void TarsynVProcessor::OnPrepareToPlay(uint32_t, float)
{
}

void TarsynVProcessor::OnResetState(bool)
{
}

uint32_t TarsynVProcessor::RenderVoices(BlockSpec& block)
{
    if (block.outputs == nullptr)
        return 0;
    for (uint32_t channel = 0; channel < block.outputCount; ++channel)
    {
        if (block.outputs[channel] != nullptr)
            std::fill_n(block.outputs[channel], block.frameCount, 0.0f);
    }
    return 0;
}

bool TarsynVProcessor::UpdateControls(BlockSpec&)
{
    return true;
}

bool TarsynVProcessor::ProductQueryA()
{
    return true;
}

} // namespace Orvessa::Processor
