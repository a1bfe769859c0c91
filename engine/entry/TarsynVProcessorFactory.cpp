#include "engine/entry/TarsynVProcessorFactory.h"

#include "engine/entry/GuardedCreate.h"
#include "engine/processor/DsplibProcessor.h"
#include "engine/product/TarsynVProcessor.h"

#include <cstring>

namespace Orvessa::Processor {

TarsynVProcessorFactory::TarsynVProcessorFactory()
{
    // Only the text and its terminator are written: the bundle reads the fields as C strings.
    std::memcpy(version, kVersion, std::strlen(kVersion) + 1);
    std::memcpy(vendor, kVendor, std::strlen(kVendor) + 1);
    std::memcpy(name, kName, std::strlen(kName) + 1);
}

uint32_t TarsynVProcessorFactory::GetInterfaceVersion()
{
    return static_cast<uint32_t>(kInterfaceVersion);
}

IProcessor* TarsynVProcessorFactory::CreateProcessor()
{
    return CreateGuarded<DsplibProcessor<TarsynVProcessor, true>>(kName);
}

} // namespace Orvessa::Processor
