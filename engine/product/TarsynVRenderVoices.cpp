#include "engine/product/TarsynVProcessor.h"

#include <algorithm>

namespace Orvessa::Processor {

namespace {

void Silence(float** channels, uint32_t count, uint32_t frames)
{
    if (channels == nullptr)
        return;
    for (uint32_t channel = 0; channel < count; ++channel)
    {
        if (channels[channel] != nullptr)
            std::fill_n(channels[channel], frames, 0.0f);
    }
}

} // namespace

uint32_t TarsynVProcessor::RenderVoices(BlockSpec& block)
{
    // The host's buffers may still hold an earlier block: clear them before anything, so that a
    // panic or a preset load, which render nothing, hand back silence rather than stale audio.
    Silence(block.outputs, block.outputCount, block.frameCount);
    Silence(block.feedback, block.feedbackCount, block.frameCount);
    if (OwnPlain(kPanicId) > 0.0f || IsPresetLoading())
        return 1;
    return 1;
}

} // namespace Orvessa::Processor
