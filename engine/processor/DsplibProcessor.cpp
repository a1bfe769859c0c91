#include "engine/processor/DsplibProcessor.h"

namespace Orvessa::Processor {

uint32_t EngineBlockSize(float clampedSampleRate) noexcept
{
    // Single precision on purpose: the bundle computes the same block size from the same factor.
    constexpr float kSamplesPerQuarterPerHz = 11.0f / 44100.0f;
    const long quarters = std::lround(clampedSampleRate * kSamplesPerQuarterPerHz);
    const long size = 4 * quarters;
    return size >= 8 ? static_cast<uint32_t>(size) : 4u;
}

} // namespace Orvessa::Processor
