#pragma once
// Re-shaping parameters after construction, wherever they live: a bank's record and every copy
// that carries it, a sub-container's child or own record (then its links), a single module's
// record, or the processor's own record and, through its links, the parameters it drives.
// Every re-shaped parameter stands at the low end of its new range, both values current, and
// is marked changed. Nothing here allocates or throws: it may run inside a block.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ModuleForwarding.h"

#include <cstdint>

namespace Orvessa::Processor {

// The curve of the exponential range the release offset is given.
inline constexpr float kExponentialRangeCurve = 3.1f;

// Gives parameter `index` of a bank, sub-container or single module a new mapping kind, range
// and mapping (built from kind, min, max and the two coefficients; `reversed` flips it). A
// bank's seed parameters live on the bank's record alone. False, with nothing changed, for an
// index the module does not own or a mapping the factory refuses.
template <typename ModuleType>
bool RerangeParameter(ModuleType& module, uint32_t index, int32_t kind, bool reversed, float min, float max,
    float coefficient1, float coefficient2)
{
    if (!dsp::CanBuildMapping(kind, min, max, coefficient1, coefficient2))
        return false;
    return dsp::ForwardSetContinuous(module, index, kind, reversed, min, max, coefficient1, coefficient2);
}

// Makes the parameter at `engineIndex` of the processor a two-state switch (2 steps from 0 by 1,
// value 0), then every parameter its links name. An own record keeps its mapping and reversed
// flag. False for an index nothing owns.
template <typename ProcessorType>
bool MakeSwitchParameter(ProcessorType& processor, uint32_t engineIndex)
{
    return processor.SetParameterStepped(engineIndex, 2, 0.0f, 1.0f);
}

// Gives the parameter at `engineIndex` of the processor, then every parameter its links name,
// the exponential mapping of curve 3.1 over 0..max, not reversed. False for an index nothing
// owns or a range the mapping refuses.
template <typename ProcessorType>
bool SetExponentialRange(ProcessorType& processor, uint32_t engineIndex, float max)
{
    return processor.SetParameterContinuous(engineIndex, MappingTools::kCodeExp, false, 0.0f, max,
        kExponentialRangeCurve, 0.5f);
}

} // namespace Orvessa::Processor
