#pragma once
// Random seeds for the instrument's noise and sample-and-hold generators: the clock, mixed with a
// per-process count so that instances built within one clock tick still differ.

#include "engine/framework/XorShift32.h"

#include <atomic>
#include <cstdint>

namespace Orvessa::Processor {

inline uint32_t NextInstanceSeed()
{
    static std::atomic<uint32_t> instances { 0 };
    const uint32_t count = instances.fetch_add(1, std::memory_order_relaxed) + 1;
    return dsp::XorShift32::ClockSeed() ^ (count * 0x9E3779B9u);
}

} // namespace Orvessa::Processor
