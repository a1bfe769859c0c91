// The engine library's only exported symbol.

#include "engine/entry/TarsynVProcessorFactory.h"

extern "C" __attribute__((visibility("default"))) Orvessa::Processor::IProcessorFactory* GetProcessorFactory()
{
    return new Orvessa::Processor::TarsynVProcessorFactory();
}
