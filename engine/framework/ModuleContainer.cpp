#include "engine/framework/ModuleContainer.h"

#include "basictools/logging/CLog.h"

namespace Orvessa::dsp::detail {

void LogParameterNameOutOfBounds(uint32_t index, uint32_t additional, uint32_t ownCount)
{
    CLog::GetInstance()->LogMessage("audio_engine", CLog::kError, "ModuleContainer::GetParameterName: paramId ", index,
        " out of bounds. ", "Accessing ", additional, " additional parameters but only ", ownCount,
        " ModuleParam are initialized");
}

} // namespace Orvessa::dsp::detail
