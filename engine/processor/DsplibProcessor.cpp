#include "engine/processor/DsplibProcessor.h"

namespace Orvessa::Processor {

uint32_t EngineBlockSize(float clampedSampleRate) noexcept
{
    // Single precision on purpose: rates near a rounding boundary keep the sizes they always had.
    constexpr float kGroupsPerHz = 11.0f / 44100.0f;
    const long size = 4 * std::lround(clampedSampleRate * kGroupsPerHz);
    return size >= 8 ? static_cast<uint32_t>(size) : 4u;
}

} // namespace Orvessa::Processor
