#pragma once
// The plain value of a module's parameter record, read through the same lookup the engine uses,
// or -1 where the module has no record at that index.

#include "engine/framework/ModuleForwarding.h"

#include <cstdint>

namespace TestSupport {

template <typename Module>
float PlainOf(Module& module, uint32_t index)
{
    Orvessa::dsp::ModuleParam* record = Orvessa::dsp::ParameterRecordOf(module, index);
    return record != nullptr ? record->GetPlainValue() : -1.0f;
}

} // namespace TestSupport
