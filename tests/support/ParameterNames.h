#pragma once
// A module's parameter name at an index, as the plug-in reads it: through a name writer into a
// buffer as large as a name may be.

#include "engine/framework/ParamNameWriter.h"

#include <cstdint>
#include <string>

namespace TestSupport {

template <typename Module>
std::string ParameterNameOf(Module& module, uint32_t index)
{
    char text[256];
    Orvessa::dsp::ParamNameWriter writer(text, sizeof(text));
    module.GetParameterName(index, writer);
    return text;
}

} // namespace TestSupport
