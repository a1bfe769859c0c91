#include "engine/entry/TarsynVProcessorFactory.h"

#include "engine/processor/DsplibProcessor.h"
#include "engine/product/TarsynVProcessor.h"

#include <cstring>
#include <new>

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
    // Null when the aligned allocation fails; a throwing constructor releases it and propagates.
    return new (std::nothrow) DsplibProcessor<TarsynVProcessor, true>();
}

} // namespace Orvessa::Processor
