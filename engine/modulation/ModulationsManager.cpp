#include "engine/modulation/ModulationsManager.h"

#include <algorithm>

namespace Orvessa::Processor {

ModulationsManager::ModulationsManager(std::string name) : PolyModulations(std::move(name))
{
    for (uint32_t d : ModulationPolicy::kInvertedDestinations)
    {
        for (uint32_t s = 0; s < kSourceCount; ++s)
        {
            const uint32_t route = RouteIndex(s, d);
            MappingTools::PotardMappingValue& mapping = mAmountMappings[route];
            mapping.mFlipped = true;
            const float lowest = std::min(mapping.mMin, mapping.mMax);
            const float highest = std::max(mapping.mMin, mapping.mMax);
            StoreAmount(route, std::clamp(mAmounts[route], lowest, highest));
        }
    }
}

ModulationsManager::~ModulationsManager() = default;

bool ModulationsManager::IsInvertedDestination(uint32_t destination)
{
    return std::find(ModulationPolicy::kInvertedDestinations.begin(), ModulationPolicy::kInvertedDestinations.end(),
               destination)
        != ModulationPolicy::kInvertedDestinations.end();
}

} // namespace Orvessa::Processor
