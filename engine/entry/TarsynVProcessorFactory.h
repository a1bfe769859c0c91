#pragma once
// The factory this engine library hands out: names the engine and creates complete synthesizer
// instances (the adapter around the product processor).

#include "engine/interface/IProcessorFactory.h"

namespace Orvessa::Processor {

class TarsynVProcessorFactory final : public IProcessorFactory
{
public:
    static constexpr const char* kVersion = "4.3.4.6366";
    static constexpr const char* kVendor = "Orvessa";
    static constexpr const char* kName = "Tarsyn V4";

    TarsynVProcessorFactory();

    uint32_t GetInterfaceVersion() override;
    IProcessor* CreateProcessor() override;
};

} // namespace Orvessa::Processor
