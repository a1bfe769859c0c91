#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include "wrapperlib/src/Params/InstrumentParamDescArray.h"

namespace Orvessa::WrapperLib {

std::string GetInstrumentName(uint32_t instrumentId)
{
    return instrumentId == kTarsynInstrumentId ? std::string(kTarsynInstrumentName) : std::string();
}

uint32_t GetInstrumentIdFromName(std::string_view name)
{
    return !name.empty() && name == kTarsynInstrumentName ? kTarsynInstrumentId : 0;
}

} // namespace Orvessa::WrapperLib
